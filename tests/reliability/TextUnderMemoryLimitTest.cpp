// The captorix executable with little memory to spare: a large new text is taken in without
// being held, so it is captured; a text that has to be held whole to be compared (as long as
// the remembered one) and does not fit is a capture that cannot be taken — nothing written,
// nothing said, the program goes on, and the next capture works.
#include "tests/kit/ProgramRun.h"
#include "tests/reliability/Reliability.h"

#include "tests/kit/Xclip.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

using namespace reliability;

constexpr qsizetype kLarge = 200 << 20;

qint64 statusKb(pid_t pid, const QByteArray& key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

::testing::AssertionResult holds(const QString& path, const QByteArray& expected) {
    const QByteArray content = TempDir::readAll(path);
    if (content == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the file holds " << content.size()
                                         << " bytes, not the " << expected.size() << " expected";
}

TEST(TextUnderMemoryLimit, ATextThatCannotBeHeldIsNotCapturedAndTheProgramGoesOn) {
    if (kUnderSanitizers)
        GTEST_SKIP() << "a limit on the address space means nothing to a program whose sanitizer "
                        "reserves terabytes of it for itself";
    TempDir dir, runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramRun program(dir.path(), programEnvironment(runtime.path()));
    ASSERT_TRUE(program.started());
    const QString textFile = dir.file(QStringLiteral("screen.TXT"));

    QByteArray large(kLarge, 'x');
    for (qsizetype i = 0; i < large.size(); i += 4096)
        large[i] = char('a' + (i / 4096) % 26);
    {
        XclipCopy copy(large);
        ASSERT_TRUE(copy.waitReleased(60000));
    }
    ASSERT_TRUE(holds(textFile, large + "\r\n"));

    // From now on the program may grow by a quarter of the text at most.
    const qint64 used = statusKb(program.pid(), "VmSize:");
    ASSERT_GT(used, 0);
    const rlimit limit{rlim_t(used) * 1024 + kLarge / 4, rlim_t(used) * 1024 + kLarge / 4};
    ASSERT_EQ(::prlimit(program.pid(), RLIMIT_AS, &limit, nullptr), 0);

    QByteArray sameLength = large;
    sameLength[sameLength.size() - 1] = '!';
    XclipCopy unheld(sameLength);
    ASSERT_TRUE(unheld.waitOwned(30000));
    // Polled again and again meanwhile; never written, never asked about.
    QThread::msleep(2000);
    ASSERT_TRUE(program.running());
    EXPECT_FALSE(unheld.released()) << "the clipboard was emptied of a text never captured";
    EXPECT_TRUE(holds(textFile, large + "\r\n"));

    XclipCopy next("the next capture");
    ASSERT_TRUE(next.waitReleased(15000));
    EXPECT_TRUE(program.running());
    EXPECT_TRUE(holds(textFile, large + "\r\nthe next capture\r\n"));
}

} // namespace
