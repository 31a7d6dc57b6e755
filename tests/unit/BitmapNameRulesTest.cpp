// The naming rules of the bitmap command: the stem counted after the last separator, the
// extension taken off counted in characters.
#include "utilities/BitmapNameRules.h"

#include <gtest/gtest.h>

namespace {

TEST(BitmapNameRules, CountsTheStemAfterTheLastSeparator) {
    using bitmap_name::Verdict;
    struct Case {
        const char* name;
        Verdict verdict;
    };
    const Case cases[] = {
        {"/a/sixsix", Verdict::Passed},
        {"/a/sevenss", Verdict::TooLong},
        {"/a/b/c", Verdict::Passed},
        {"/a.b.c/x.y", Verdict::Passed},
        {"", Verdict::Passed},
        {"9", Verdict::EndsInDigit},
        {"/dir9/x", Verdict::Passed},
        {"/a/verylongname", Verdict::TooLong},
        // whole characters, not code units: four emoji are four characters
        {"/a/\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", Verdict::Passed},
        {"/a/\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E"
         "abc",
         Verdict::Passed},
        {"/a/\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E"
         "abcd",
         Verdict::TooLong},
        // no folder: seven characters pass, eight do not
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
         "abc",
         Verdict::Passed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitmap_name::check(QString::fromUtf8(c.name)).verdict, c.verdict) << c.name;
}

TEST(BitmapNameRules, TakesOffAThreeCharacterExtensionCountedInCharacters) {
    struct Case {
        const char* name;
        const char* candidate;
    };
    const Case cases[] = {
        {"/p/abc.bmp", "/p/abc"},
        {"/p/ab.\xF0\x9D\x84\x9E"
         "c",
         "/p/ab.\xF0\x9D\x84\x9E"
         "c"}, // ".", then two
        {"/p/a.\xF0\x9D\x84\x9E"
         "bc",
         "/p/a"}, // ".", then three
        {"/p/x.\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "/p/x"},
        {".abc", ""},
        {"abc", "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitmap_name::check(QString::fromUtf8(c.name)).candidate,
                  QString::fromUtf8(c.candidate))
            << c.name;
}

} // namespace
