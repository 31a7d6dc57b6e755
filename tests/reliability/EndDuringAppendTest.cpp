// The captorix executable ended in the middle of appending a large text. Killed (SIGKILL),
// it leaves a torn piece that the next start takes back, so that the file holds exactly the
// captures that completed and the next one starts on a line of its own. Asked to end
// (SIGTERM, SIGINT, SIGHUP), it finishes the append first and leaves at once with status 0:
// the text is in the file whole, or not at all.
#include "tests/kit/ProgramRun.h"
#include "tests/reliability/Reliability.h"

#include "host/posix/AppendRecord.h"
#include "tests/kit/Xclip.h"
#include "tests/support/TempDir.h"

#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstring>

namespace {

using namespace reliability;

constexpr qsizetype kLargeText = 300 << 20;
const QByteArray kFirst = "the first capture\r\n";

// A large text whose bytes tell where they belong: no shifted or doubled piece of it reads
// as the text itself.
QByteArray largeText() {
    const QByteArray period = "large capture text, one period of 61 bytes: 0123456789ABCDEF\n";
    QByteArray text;
    text.reserve(kLargeText);
    while (text.size() + period.size() <= kLargeText)
        text.append(period);
    text.append(period.left(kLargeText - text.size()));
    return text;
}

// Compares a file with what it should hold, telling only the lengths when they differ: the
// file may hold megabytes.
::testing::AssertionResult holds(const QString& path, const QByteArray& expected) {
    const QByteArray content = TempDir::readAll(path);
    if (content == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the file holds " << content.size()
                                         << " bytes, not the " << expected.size() << " expected";
}

qint64 sizeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_size : -1;
}

// The program in a folder of its own, with the first capture already in its text file.
class EndDuringAppend : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        start();
        ASSERT_TRUE(program->started());
        XclipCopy first(kFirst.chopped(2));
        ASSERT_TRUE(first.waitReleased(15000));
        ASSERT_EQ(TempDir::readAll(textFile), kFirst);
    }

    void start() {
        program = std::make_unique<ProgramRun>(dir.path(), programEnvironment(runtime.path()));
    }

    // Copies the large text and waits until the program has begun to write it out.
    void copyAndWaitForTheAppend() {
        large = largeText();
        // Not asked whether xclip owns the clipboard: xclip answers one request at a time,
        // and while it hands the text over the question would wait until the append is done.
        copy = std::make_unique<XclipCopy>(large);
        QDeadlineTimer deadline(120000);
        while (sizeOf(textFile) <= kFirst.size() && program->running() && !deadline.hasExpired())
            QThread::usleep(50);
        ASSERT_GT(sizeOf(textFile), kFirst.size()) << "the program never began the append";
    }

    bool recordLeft() const {
        struct stat st {};
        const QString record = dir.file(QString::fromLatin1(host::AppendRecord::fileName));
        return ::lstat(QFile::encodeName(record).constData(), &st) == 0;
    }

    TempDir dir;
    TempDir runtime;
    QString textFile = dir.file(QStringLiteral("screen.TXT"));
    std::unique_ptr<ProgramRun> program;
    QByteArray large;
    std::unique_ptr<XclipCopy> copy;
};

TEST_F(EndDuringAppend, AKillLeavesATornPieceThatTheNextStartTakesBack) {
    ASSERT_NO_FATAL_FAILURE(copyAndWaitForTheAppend());
    ::kill(program->pid(), SIGKILL);
    ASSERT_TRUE(program->process().waitForFinished(30000));
    const qint64 torn = sizeOf(textFile);
    ASSERT_LT(torn, kFirst.size() + large.size() + 2)
        << "the kill came after the whole text was written: nothing was torn";
    std::cout << "killed with " << torn - kFirst.size() << " of " << large.size() + 2
              << " bytes of the capture in the file" << std::endl;
    EXPECT_TRUE(recordLeft()) << "the killed append left no record of itself";

    start();
    // The record goes at the end of the start-up, once the clipboard has been emptied.
    ASSERT_TRUE(runUntil([&] { return !recordLeft() || !program->running(); }, 30000));
    ASSERT_TRUE(program->running());
    EXPECT_TRUE(holds(textFile, kFirst));

    XclipCopy next("the next capture");
    ASSERT_TRUE(next.waitReleased(15000));
    EXPECT_TRUE(holds(textFile, kFirst + "the next capture\r\n"));
}

struct EndSignal {
    const char* name;
    int number;
};

void PrintTo(const EndSignal& s, std::ostream* os) {
    *os << s.name;
}

class EndDuringAppendBySignal : public EndDuringAppend,
                                public ::testing::WithParamInterface<EndSignal> {};

TEST_P(EndDuringAppendBySignal, FinishesTheAppendAndLeavesWithStatusZero) {
    ASSERT_NO_FATAL_FAILURE(copyAndWaitForTheAppend());
    ::kill(program->pid(), GetParam().number);
    ASSERT_TRUE(program->process().waitForFinished(120000)) << "the program did not end";
    EXPECT_EQ(program->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->process().exitCode(), 0);

    const QByteArray content = TempDir::readAll(textFile);
    const bool nothing = content == kFirst;
    const bool whole = content.size() == kFirst.size() + large.size() + 2 &&
                       content.startsWith(kFirst) && content.endsWith("\r\n") &&
                       std::memcmp(content.constData() + kFirst.size(), large.constData(),
                                   size_t(large.size())) == 0;
    EXPECT_TRUE(whole || nothing) << "the file holds " << content.size() - kFirst.size()
                                  << " bytes after the first capture, of " << large.size() + 2;
    std::cout << (whole ? "the text is in the file whole" : "the text is not in the file")
              << std::endl;
    EXPECT_FALSE(recordLeft());
}

const EndSignal kEndSignals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};

INSTANTIATE_TEST_SUITE_P(Signals, EndDuringAppendBySignal, ::testing::ValuesIn(kEndSignals),
                         [](const ::testing::TestParamInfo<EndSignal>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
