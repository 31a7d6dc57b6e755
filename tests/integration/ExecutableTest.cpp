// The captorix executable itself, started from a folder of its own on the test display.
#include "tests/kit/ProgramRun.h"
#include "tests/kit/SelectionOwner.h"
#include "tests/kit/Xclip.h"
#include "tests/support/TempDir.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

namespace {

class Executable : public ::testing::Test {
protected:
    TempDir dir;
    TempDir runtime; // the user's runtime folder, where the instance lock lives

    void SetUp() override {
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcess& start() {
        m_started.push_back(
            std::make_unique<ProgramRun>(dir.path(), programEnvironment(runtime.path())));
        QProcess& p = m_started.back()->process();
        EXPECT_NE(p.error(), QProcess::FailedToStart);
        return p;
    }

    // The settings file appears once start-up has loaded the settings.
    bool waitStarted(int timeoutMs = 15000) const {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (TempDir::exists(dir.file(QStringLiteral("CPTX3162.ini"))))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    QByteArray captured() const { return TempDir::readAll(dir.file(QStringLiteral("screen.TXT"))); }

    void copy(const QByteArray& text) {
        XclipCopy xclip(text);
        ASSERT_TRUE(xclip.waitReleased(10000)) << "the clipboard was not emptied";
    }

private:
    std::vector<std::unique_ptr<ProgramRun>> m_started;
};

TEST_F(Executable, CapturesIntoTheTextFileBesideTheProgram) {
    QProcess& program = start();
    ASSERT_TRUE(waitStarted());
    copy("first capture");
    copy("second capture");
    EXPECT_EQ(captured(), QByteArray("first capture\r\nsecond capture\r\n"));
    EXPECT_EQ(TempDir::readAll(dir.file(QStringLiteral("CPTX3162.ini"))),
              (dir.path() + "/screen\r\n" + dir.path() + "/screen.TXT\r\n").toUtf8());
    EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(Executable, WhatWasCopiedBeforeTheStartIsNeverCaptured) {
    XclipCopy before("copied before the start");
    ASSERT_TRUE(before.waitOwned());
    start();
    ASSERT_TRUE(before.waitReleased(15000)) << "start-up did not empty the clipboard";
    ASSERT_TRUE(waitStarted());
    copy("copied after");
    EXPECT_EQ(captured(), QByteArray("copied after\r\n"));
}

// The window never waits for a clipboard owner, so a signal is answered at once, also in the
// middle of a transfer that goes on for seconds; the unfinished transfer writes nothing, and
// the slow owner keeps its copy.
TEST_F(Executable, EndsAtOnceOnSigtermInTheMiddleOfATransferAndWritesNothingOfIt) {
    QProcess& program = start();
    ASSERT_TRUE(waitStarted());
    SelectionOwner slow({{"UTF8_STRING", "sent a byte every second and a half"}},
                        SelectionOwner::Behaviour::Trickle);
    ASSERT_TRUE(slow.owns());
    QThread::msleep(2000);
    ASSERT_GE(slow.dataRequests(), 1) << "the transfer never began";
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000)) << "SIGTERM was not answered";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(TempDir::exists(dir.file(QStringLiteral("screen.TXT"))));
    EXPECT_TRUE(slow.stillOwns());
}

// A long text goes on to the file while it still arrives; asked to end in the middle of it,
// the program does not wait for the rest: the part written is taken back, and the file is as
// it was before the copy.
TEST_F(Executable, EndsAtOnceOnSigtermWhileALongTextGoesToTheFileAndTakesItsPartBack) {
    QProcess& program = start();
    ASSERT_TRUE(waitStarted());
    copy("first capture");
    const QByteArray before = captured();
    ASSERT_EQ(before, QByteArray("first capture\r\n"));

    // 12 pieces, one a second.
    const QByteArray text(3 << 20, 't');
    SelectionOwner slow({{"UTF8_STRING", text}}, SelectionOwner::Behaviour::Stream);
    ASSERT_TRUE(slow.owns());
    const QString file = dir.file(QStringLiteral("screen.TXT"));
    QDeadlineTimer deadline(30000);
    while (QFileInfo(file).size() <= before.size() && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_GT(QFileInfo(file).size(), before.size()) << "the text never began to go to the file";

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(8000)) << "the end waited for the rest of the text";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QByteArray after = captured();
    EXPECT_TRUE(after == before) << "the file holds " << after.size() << " bytes, not the "
                                 << before.size() << " it held before";
    EXPECT_TRUE(slow.stillOwns());
}

TEST_F(Executable, OnlyOneInstanceRunsAndLaterStartsEndSilently) {
    // Two started together: exactly one stays.
    QProcess& a = start();
    QProcess& b = start();
    QDeadlineTimer deadline(15000);
    while (!a.waitForFinished(25) && !b.waitForFinished(25) && !deadline.hasExpired()) {
    }
    ASSERT_TRUE(waitStarted());
    QProcess& ended = a.state() == QProcess::Running ? b : a;
    QProcess& running = a.state() == QProcess::Running ? a : b;
    ASSERT_EQ(ended.state(), QProcess::NotRunning);
    EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(ended.exitCode(), 0);
    EXPECT_EQ(running.state(), QProcess::Running);

    // A later start ends as well, and the first goes on capturing, once.
    QProcess& later = start();
    ASSERT_TRUE(later.waitForFinished(15000));
    EXPECT_EQ(later.exitCode(), 0);
    copy("captured once");
    EXPECT_EQ(captured(), QByteArray("captured once\r\n"));
}

} // namespace
