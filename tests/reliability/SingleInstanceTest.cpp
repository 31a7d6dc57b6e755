// One instance per user and per display, started as a user would start it twice: from the
// desktop and from a shell (another runtime folder, or none), from the same folder or another,
// with the same temporary folder or another, one after the other or all at once. The one that
// runs captures each copy once.
#include "tests/kit/ProgramRun.h"
#include "tests/kit/Xclip.h"
#include "tests/reliability/Reliability.h"
#include "tests/support/TempDir.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace reliability;

// Private folders for the runtime and temporary folders of the starts.
class Surroundings {
public:
    QString runtime(int n) { return folder(QStringLiteral("runtime-%1").arg(n)); }
    QString tmp(int n) { return folder(QStringLiteral("tmp-%1").arg(n)); }

private:
    QString folder(const QString& name) {
        const QString path = m_root.file(name);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    TempDir m_root;
};

// The environment of one start: its runtime folder ("" for none) and its temporary folder.
QProcessEnvironment startedWith(const QString& runtime, const QString& tmp) {
    QProcessEnvironment env = programEnvironment(runtime);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    return env;
}

// Copies `count` texts one after the other, each taken by the program before the next.
QByteArray copyTexts(int count) {
    QByteArray expected;
    for (int i = 0; i < count; ++i) {
        const QByteArray text = "copy " + QByteArray::number(i);
        XclipCopy copy(text);
        EXPECT_TRUE(copy.waitReleased(15000)) << "not taken: " << text.constData();
        expected += text + "\r\n";
    }
    return expected;
}

struct SecondStart {
    const char* name;
    bool otherFolder; // started from a copy in another folder
    bool noRuntime;   // XDG_RUNTIME_DIR unset, else one of its own
    bool otherTmp;    // a temporary folder of its own
};

void PrintTo(const SecondStart& s, std::ostream* os) {
    *os << s.name;
}

const SecondStart kSecondStarts[] = {
    {"AnotherRuntimeFolder", false, false, false},
    {"NoRuntimeFolder", false, true, false},
    {"FromAnotherFolderWithAnotherRuntimeFolder", true, false, false},
    {"FromAnotherFolderWithNoRuntimeFolder", true, true, false},
    // Where even the temporary folder differs, the program folder is the same: the files
    // beside it are not appended to by two.
    {"AnotherRuntimeAndTemporaryFolder", false, false, true},
    {"NoRuntimeFolderAndAnotherTemporaryFolder", false, true, true},
    // Nothing in common but the display: on it, one run is all.
    {"FromAnotherFolderWithAnotherRuntimeAndTemporaryFolder", true, false, true},
    {"FromAnotherFolderWithNoRuntimeFolderAndAnotherTemporaryFolder", true, true, true},
};

class SingleInstance : public ::testing::TestWithParam<SecondStart> {};

TEST_P(SingleInstance, EndsAtOnceAndTheFirstCapturesEachCopyOnce) {
    const SecondStart& s = GetParam();
    TempDir dir, otherDir;
    Surroundings around;
    ProgramRun first(dir.path(), startedWith(around.runtime(1), around.tmp(1)));
    ASSERT_TRUE(first.started());

    ProgramRun second(s.otherFolder ? otherDir.path() : dir.path(),
                      startedWith(s.noRuntime ? QString() : around.runtime(2),
                                  s.otherTmp ? around.tmp(2) : around.tmp(1)));
    ASSERT_TRUE(second.process().waitForFinished(15000)) << "the second start still runs";
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0);
    ASSERT_TRUE(first.running());
    if (s.otherFolder) {
        EXPECT_FALSE(TempDir::exists(otherDir.file(QStringLiteral("CPTX3162.ini"))))
            << "the second start went on to load its settings";
    }

    const QByteArray expected = copyTexts(10);
    EXPECT_EQ(TempDir::readAll(dir.file(QStringLiteral("screen.TXT"))), expected);
    EXPECT_TRUE(first.running());
}

INSTANTIATE_TEST_SUITE_P(Starts, SingleInstance, ::testing::ValuesIn(kSecondStarts),
                         [](const auto& info) { return std::string(info.param.name); });

// Three starts at the same moment, from the desktop, from a shell with a runtime folder of
// its own and from one without: one of them runs, whichever it is, and the others end.
TEST(SingleInstanceStartedAtOnce, OneRunsAndCapturesEachCopyOnce) {
    TempDir dir;
    Surroundings around;
    std::vector<std::unique_ptr<ProgramRun>> starts;
    for (const QString& runtime : {around.runtime(1), around.runtime(2), QString()})
        starts.push_back(
            std::make_unique<ProgramRun>(dir.path(), startedWith(runtime, around.tmp(1))));
    const auto running = [&] {
        int n = 0;
        for (const auto& p : starts)
            n += p->running() ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(runUntil([&] { return running() <= 1; }, 15000)) << running() << " run";
    ASSERT_TRUE(runUntil([&] { return TempDir::exists(dir.file("CPTX3162.ini")); }, 15000));
    runFor(500);
    ASSERT_EQ(running(), 1);
    for (const auto& p : starts)
        if (!p->running()) {
            EXPECT_EQ(p->process().exitCode(), 0);
        }

    const QByteArray expected = copyTexts(10);
    EXPECT_EQ(TempDir::readAll(dir.file(QStringLiteral("screen.TXT"))), expected);
    EXPECT_EQ(running(), 1);
}

// The lock a run held goes with it, however it ended: the next start runs.
TEST(SingleInstanceAfterTheFirstRun, AKilledRunLeavesNothingInTheWay) {
    TempDir dir;
    Surroundings around;
    {
        ProgramRun first(dir.path(), startedWith(around.runtime(1), around.tmp(1)));
        ASSERT_TRUE(first.started());
        first.process().kill();
        ASSERT_TRUE(first.process().waitForFinished(5000));
    }
    // Made again by the next start once it has got past the instance check.
    ASSERT_TRUE(QFile::remove(dir.file(QStringLiteral("CPTX3162.ini"))));
    ProgramRun next(dir.path(), startedWith(QString(), around.tmp(1)));
    ASSERT_TRUE(next.started());
    const QByteArray expected = copyTexts(1);
    EXPECT_EQ(TempDir::readAll(dir.file(QStringLiteral("screen.TXT"))), expected);
}

} // namespace
