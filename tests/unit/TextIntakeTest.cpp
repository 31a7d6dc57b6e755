// A clipboard text taken in piece by piece for the text capture file: compared with the
// remembered text without keeping a long one, sent on to the file while it arrives when it is
// known to be new, and leaving the file as it was whenever it does not end up captured.
#include "capture/TextIntake.h"

#include "host/posix/PosixFiles.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Remembered.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

constexpr qsizetype kPiece = 64 << 10;
constexpr qsizetype kLong = 3 << 20;

// A long text whose every piece differs from the others.
QByteArray longText(char salt = 'a', qsizetype size = kLong) {
    QByteArray text(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        text[i] = char('a' + (i / 7 + salt) % 26);
    return text;
}

qint64 sizeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_size : -1;
}

class TextIntakeTest : public ::testing::Test {
protected:
    // Hands `text` to the intake in pieces, noting how much of the file was there when the
    // last piece came, and whether the intake asked for the file at all.
    void takeIn(TextIntake& intake, const QByteArray& text, qsizetype announced = -1) {
        intake.expect(announced < 0 ? text.size() : announced);
        for (qsizetype at = 0; at < text.size(); at += kPiece) {
            if (at + kPiece >= text.size())
                inFileBeforeTheEnd = sizeOf(file);
            intake.receive(text.constData() + at, std::min(kPiece, text.size() - at));
        }
    }
    // An intake into no file yet, with `text` remembered.
    TextIntake intakeAfter(const QByteArray& text) {
        QFile::remove(file);
        appendsStarted = 0;
        rememberText(remembered, text);
        return intake();
    }
    TextIntake intake() {
        return TextIntake(remembered, [this](std::int64_t expected) {
            ++appendsStarted;
            lastExpected = expected;
            return files.startAppend(file, expected);
        });
    }

    TempDir dir;
    QString file = dir.file(QStringLiteral("screen.TXT"));
    host::PosixFiles files;
    RememberedText remembered;
    int appendsStarted = 0;
    std::int64_t lastExpected = 0;
    qint64 inFileBeforeTheEnd = -1;
};

struct IntakeCase {
    const char* name;
    QByteArray remembered;
    QByteArray text;
    qsizetype announced; // -1: the text's length
    bool same;
    bool inFileBeforeTheEnd; // the text went on to the file while it arrived
};

const IntakeCase kIntakeCases[] = {
    {"a short new text waits for its end", "Text1", "a new text", -1, false, false},
    {"the remembered short text", "a text", "a text", -1, true, false},
    {"a short text that differs at its end", "a text", "a texT", -1, false, false},
    {"a long text after a short one goes on to the file at once", "Text1", longText(), -1, false,
     true},
    {"a text short enough to be remembered whole goes on to the file at once all the same", "Text1",
     longText('c', 512 << 10), -1, false, true},
    {"the remembered long text is neither kept nor written", longText(), longText(), -1, true,
     false},
    {"a long text as long as the remembered one, differing in its last byte", longText(),
     longText().chopped(1) + "!", -1, false, false},
    {"a long text as long as the remembered one, differing in its first block, goes on to "
     "the file once that block is in",
     longText(), longText('b'), -1, false, true},
    {"a long text announced as longer than the remembered one", longText(), longText('b'),
     kLong + 1, false, true},
    {"a long text beginning like a shorter remembered one", longText('a', 1 << 20), longText('a'),
     -1, false, true},
};

TEST_F(TextIntakeTest, ComparesWithTheRememberedTextAndWritesOnlyANewOne) {
    for (const IntakeCase& c : kIntakeCases) {
        SCOPED_TRACE(c.name);
        TextIntake in = intakeAfter(c.remembered);
        takeIn(in, c.text, c.announced);
        EXPECT_EQ(in.sameAsRemembered(), c.same);
        EXPECT_EQ(inFileBeforeTheEnd > 0, c.inFileBeforeTheEnd);
        if (c.same) {
            EXPECT_EQ(appendsStarted, 0);
            continue;
        }
        in.finish();
        EXPECT_EQ(appendsStarted, 1);
        EXPECT_TRUE(TempDir::readAll(file) == c.text + "\r\n");
        // The history knows the text by this: the same as the clipboard's text read whole.
        EXPECT_EQ(in.hash(), TextHash::of(c.text.constData(), c.text.size()));
        in.rememberIn(remembered);
        EXPECT_TRUE(remembers(remembered, c.text));
        EXPECT_EQ(remembered.exact(), c.text.size() <= RememberedText::kExactUpTo);
        if (!remembered.exact()) {
            EXPECT_TRUE(remembered.bytes().isEmpty()) << "a long text was kept";
            EXPECT_FALSE(remembers(remembered, c.text.chopped(1) + "?"));
        }
    }
}

// Pieces handed on as they came from the clipboard, of a text that is all there: a large first
// one is kept where it is (remembered without a copy), whatever follows it joins it, and the
// append is told the line's length from its start.
TEST_F(TextIntakeTest, PiecesAsTheyCameAreWrittenAndRememberedWhole) {
    struct Case {
        const char* name;
        QByteArray remembered;
        std::vector<qsizetype> pieces;
        bool same;
        bool keptAsItCame; // the remembered bytes are the first piece's own
        qsizetype size = 1000000;
    };
    const QByteArray million = longText('d', 1000000);
    const Case cases[] = {
        {"a new text in one large piece", "Text1", {1000000}, false, true},
        {"a large piece and more", "Text1", {100000, 900000}, false, false},
        {"small pieces", "Text1", {1000, 999000}, false, false},
        {"the remembered text in one piece", million, {1000000}, true, false},
        {"the remembered text, differing in its last piece",
         million.chopped(1) + "!",
         {500000, 500000},
         false,
         false},
        {"a text too long to be remembered whole, in one piece",
         "Text1",
         {kLong},
         false,
         false,
         kLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = longText('d', c.size);
        TextIntake in = intakeAfter(c.remembered);
        in.expectExactly(text.size());
        std::vector<QByteArray> pieces;
        qsizetype at = 0;
        for (const qsizetype size : c.pieces) {
            pieces.emplace_back(text.mid(at, size));
            in.receivePiece(pieces.back());
            at += size;
        }
        ASSERT_EQ(at, text.size());
        EXPECT_EQ(in.sameAsRemembered(), c.same);
        if (c.same) {
            EXPECT_EQ(appendsStarted, 0);
            continue;
        }
        in.finish();
        EXPECT_EQ(lastExpected, text.size() + 2);
        EXPECT_TRUE(TempDir::readAll(file) == text + "\r\n");
        EXPECT_EQ(in.hash(), TextHash::of(text.constData(), text.size()));
        in.rememberIn(remembered);
        EXPECT_TRUE(remembers(remembered, text));
        EXPECT_EQ(remembered.bytes().constData() == pieces.front().constData(), c.keptAsItCame);
    }
}

TEST_F(TextIntakeTest, AWriteThatFailsOnTheWayIsToldAtTheEndAndLeavesTheFileAsItWas) {
    TempDir::write(file, "old\r\n");
    TextIntake in = intake();
    {
        const FileSizeLimit limit(2 << 20);
        takeIn(in, longText());
    }
    EXPECT_FALSE(in.sameAsRemembered());
    try {
        in.finish();
        ADD_FAILURE() << "the failed write was not told";
    } catch (const host::HostError& error) {
        EXPECT_EQ(error.number(), host::ErrorNumber::FileTooLarge);
    }
    EXPECT_TRUE(TempDir::readAll(file) == "old\r\n");
}

TEST_F(TextIntakeTest, ATransferThatBreaksOffLeavesTheFileAsItWas) {
    TempDir::write(file, "old\r\n");
    {
        TextIntake in = intake();
        takeIn(in, longText().left(2 << 20));
        ASSERT_GT(sizeOf(file), 5) << "nothing went on to the file";
    }
    EXPECT_TRUE(TempDir::readAll(file) == "old\r\n");
}

} // namespace
