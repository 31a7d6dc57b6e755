// The burst's score: what a capture sequence says about the texts copied, in order.
#include "bench/support/BurstScore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    const char* name;
    std::vector<const char*> captures;
    int captured, doubled, outOfOrder, foreign;
};

QList<QByteArray> bytes(const std::vector<const char*>& v) {
    QList<QByteArray> out;
    for (const char* s : v)
        out.push_back(s);
    return out;
}

TEST(BurstScoreTest, CountsCapturedDoubledOutOfOrderAndForeign) {
    const QList<QByteArray> texts = bytes({"t1", "t2", "t3", "t4"});
    const std::vector<Case> cases{
        {"all, in order, once", {"t1", "t2", "t3", "t4"}, 4, 0, 0, 0},
        {"nothing", {}, 0, 0, 0, 0},
        {"some missed, in order", {"t1", "t3"}, 2, 0, 0, 0},
        {"the last only", {"t4"}, 1, 0, 0, 0},
        {"one twice in a row", {"t1", "t2", "t2", "t3"}, 3, 1, 0, 0},
        {"an earlier one again later", {"t1", "t2", "t1"}, 2, 1, 0, 0},
        {"two swapped", {"t2", "t1", "t3", "t4"}, 4, 0, 1, 0},
        {"reversed", {"t4", "t3", "t2", "t1"}, 4, 0, 3, 0},
        // After t3, t2 is late; t4 after it is in order again.
        {"one late", {"t1", "t3", "t2", "t4"}, 4, 0, 1, 0},
        {"a line of something else", {"t1", "stray", "t2"}, 2, 0, 0, 1},
        // A text cut short is not the text.
        {"a text cut short", {"t", "t2"}, 1, 0, 0, 1},
        {"an empty line", {"t1", "", "t2"}, 2, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bench::BurstScore s = bench::scoreBurst(texts, bytes(c.captures));
        EXPECT_EQ(s.captured, c.captured);
        EXPECT_EQ(s.doubled, c.doubled);
        EXPECT_EQ(s.outOfOrder, c.outOfOrder);
        EXPECT_EQ(s.foreign, c.foreign);
        EXPECT_EQ(s.disorder(), c.doubled + c.outOfOrder + c.foreign);
    }
}

TEST(BurstScoreTest, ReadsTheLinesOfATextFileAsWritten) {
    struct FileCase {
        const char* name;
        QByteArray content;
        std::vector<const char*> lines;
    };
    const std::vector<FileCase> cases{
        {"empty file", "", {}},
        {"captures each with CR LF", "t1\r\nt2\r\n", {"t1", "t2"}},
        // A capture torn before its CR LF still counts as what it holds.
        {"last capture without its line break", "t1\r\nt2", {"t1", "t2"}},
        {"an empty capture", "t1\r\n\r\nt2\r\n", {"t1", "", "t2"}},
        {"a bare LF", "t1\nt2\r\n", {"t1", "t2"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bench::captureLines(c.content), bytes(c.lines));
    }
}

} // namespace
