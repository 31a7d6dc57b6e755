// The captorix executable killed (SIGKILL) while it writes a large bitmap: a 16000 x 16000
// picture, whose .BMP file takes seconds to write, saved over a file of one byte (which counts
// as absent, so no question comes first). The kill comes once the program has written some
// megabytes of it. The old file is left as it was and nothing is left in the folder but the
// program's own files (its lock, its settings, the record of its appends): the new content was
// in a file without a name.
#include "tests/kit/ProgramRun.h"
#include "tests/kit/ProgramWindows.h"
#include "tests/reliability/LargePicture.h"

#include "tests/kit/Xclip.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>

namespace {

using namespace reliability;

constexpr int kSide = 16000;
constexpr qint64 kWrittenBeforeTheKill = qint64(64) << 20;

// The largest file in `folder` that the process has open, by its size (0 when none): the
// bitmap it is writing, whatever its name.
qint64 largestOpenFileIn(pid_t pid, const QString& folder) {
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    qint64 largest = 0;
    for (const QString& fd :
         QDir(fds).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QByteArray link = QFile::encodeName(fds + QLatin1Char('/') + fd);
        char target[4096];
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        if (n <= 0 || !QByteArray(target, n).startsWith(QFile::encodeName(folder) + '/'))
            continue;
        struct stat st {};
        if (::stat(link.constData(), &st) == 0 && S_ISREG(st.st_mode))
            largest = std::max<qint64>(largest, st.st_size);
    }
    return largest;
}

TEST(KillDuringBitmapSave, LeavesTheOldFileAndNothingElse) {
    TempDir dir, runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramRun program(dir.path(), programEnvironment(runtime.path()));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(chooseSaveToAFile(program.pid())) << "the program's window never came";
    std::mt19937_64 random(7);
    const QImage first = noise(random, 40, 30);
    {
        XclipCopy xclip(encoded(first), QStringLiteral("image/png"));
        ASSERT_TRUE(xclip.waitReleased(15000));
    }
    ASSERT_TRUE(bitmapFile(dir.file(QStringLiteral("screen1.BMP"))) == first)
        << "\"Save to a file\" was not chosen";
    const QString old = dir.file(QStringLiteral("screen2.BMP"));
    TempDir::write(old, "x");

    XclipCopy xclip(largePng(kSide, kSide, PngMaker::Rgb), QStringLiteral("image/png"));
    QDeadlineTimer deadline(120000);
    while (largestOpenFileIn(program.pid(), dir.path()) < kWrittenBeforeTheKill &&
           program.running() && !deadline.hasExpired())
        QThread::usleep(500);
    ASSERT_TRUE(program.running());
    ASSERT_FALSE(deadline.hasExpired()) << "the program never wrote the bitmap";
    ::kill(program.pid(), SIGKILL);
    ASSERT_TRUE(program.process().waitForFinished(10000));

    EXPECT_EQ(TempDir::readAll(old), QByteArray("x"));
    EXPECT_EQ(entries(dir.path()),
              QStringList({QStringLiteral(".captorix-append"), QStringLiteral(".captorix.lock"),
                           QStringLiteral("CPTX3162.ini"), QStringLiteral("captorix"),
                           QStringLiteral("screen1.BMP"), QStringLiteral("screen2.BMP")}))
        << "the kill left something in the folder";
}

} // namespace
