// The process killed (SIGKILL) while it saves, many times over: save_loop keeps saving
// through the program's real file services and is killed at a random moment. Whatever the
// moment, the settings file holds the old or the new pair, and a picture file holds a whole
// picture. The new content is written to an unnamed file, so a kill while it is written leaves
// nothing; only a kill in the instant between the new file's taking a name beside the old one
// and its rename over it can leave that one name, ".NAME.captorix-new", which the next save,
// or the next start, clears away.
#include "tests/reliability/Reliability.h"
#include "tests/reliability/SaveLoopValues.h"

#include "core/Settings.h"
#include "core/SettingsFile.h"
#include "host/BmpPictureFiles.h"
#include "host/posix/PosixFiles.h"
#include "tests/support/BmpBytes.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace reliability;

constexpr int kShortRounds = 150;

// One round: save_loop started, given time for its first whole save and then a random
// while longer, and killed.
class KilledSaver {
public:
    KilledSaver(const char* mode, const QString& where, std::mt19937_64& random) {
        m_process.start(QStringLiteral(SAVE_LOOP_EXE), {QString::fromLatin1(mode), where});
        if (!m_process.waitForStarted(5000))
            return;
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(100);
        m_ready = m_process.readLine().trimmed() == "ready";
        // A save takes some milliseconds: up to 40 of them reach into the middle of one
        // save or another.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
        m_process.kill();
        m_process.waitForFinished(5000);
        // "[" as a save begins, "]" as it ends: the kill came in the middle of the last one
        // begun if it never ended.
        m_midSave = m_process.readAll().endsWith('[');
    }
    bool ready() const { return m_ready; }
    bool midSave() const { return m_midSave; }
    bool killed() const {
        return m_process.state() == QProcess::NotRunning &&
               m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
    bool m_ready = false;
    bool m_midSave = false;
};

// Checks the folder after a kill: the file itself and nothing else, but for the new file's
// name beside it (whether it is there is returned).
bool expectOnlyTheFile(const QString& folder, const QString& name) {
    QStringList found = entries(folder);
    const bool beside = found.removeOne(QLatin1Char('.') + name + QStringLiteral(".captorix-new"));
    EXPECT_EQ(found, QStringList{name}) << "something was left beside the file";
    return beside;
}

int rounds() {
    return countFromEnvironment("CAPTORIX_KILL_ROUNDS", kShortRounds);
}

void report(const char* what, int rounds, int midSave, int besides) {
    std::cout << what << ": " << rounds << " kills, " << midSave
              << " of them in the middle of a save; " << besides
              << " left the new file's name beside the old one" << std::endl;
}

TEST(KillDuringSave, TheSettingsFileAlwaysHoldsTheOldOrTheNewPair) {
    TempDir dir;
    std::mt19937_64 random(seed("kill during the settings save"));
    const QString file = dir.file(QStringLiteral("CPTX3162.ini"));
    const QByteArray forms[] = {settings_file::format(save_loop::settingsPair(dir.path(), 0)),
                                settings_file::format(save_loop::settingsPair(dir.path(), 1))};
    host::PosixFiles files;
    int midSave = 0, besides = 0;
    const int n = rounds();
    for (int round = 1; round <= n; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        KilledSaver saver("settings", dir.path(), random);
        ASSERT_TRUE(saver.ready());
        ASSERT_TRUE(saver.killed());

        const QByteArray content = TempDir::readAll(file);
        ASSERT_TRUE(content == forms[0] || content == forms[1])
            << "the settings file holds " << content.size() << " bytes of neither pair";
        Settings read(files, ProgramPaths::fromReportedFolder(dir.path()));
        read.readSettings();
        const QStringList pair{read.bitmapBaseName, read.textCaptureFile};
        ASSERT_TRUE(pair == save_loop::settingsPair(dir.path(), 0) ||
                    pair == save_loop::settingsPair(dir.path(), 1));

        besides += expectOnlyTheFile(dir.path(), QStringLiteral("CPTX3162.ini")) ? 1 : 0;
        midSave += saver.midSave() ? 1 : 0;
        ASSERT_FALSE(HasFailure());
    }
    report("settings save", n, midSave, besides);
    EXPECT_GT(midSave, 0) << "no kill landed in the middle of a save: the test proves nothing";
}

TEST(KillDuringSave, APictureFileIsAlwaysAWholePicture) {
    TempDir dir;
    std::mt19937_64 random(seed("kill during the bitmap save"));
    const QString name = QStringLiteral("screen1.BMP");
    const QString file = dir.file(name);
    const QImage pictures[] = {save_loop::picture(0), save_loop::picture(1)};
    // The resolution in the header follows the screen of the process that writes it; the
    // length and the pixels are the picture's own.
    const qsizetype lengths[] = {bmpBytes(pictures[0]).size(), bmpBytes(pictures[1]).size()};
    int midSave = 0, besides = 0;
    const int n = rounds();
    for (int round = 1; round <= n; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        KilledSaver saver("bitmap", file, random);
        ASSERT_TRUE(saver.ready());
        ASSERT_TRUE(saver.killed());

        const QImage read = bitmapFile(file);
        const int which = read == pictures[0] ? 0 : read == pictures[1] ? 1 : -1;
        ASSERT_GE(which, 0) << "the picture file holds neither picture";
        ASSERT_EQ(QFileInfo(file).size(), lengths[which]);

        besides += expectOnlyTheFile(dir.path(), name) ? 1 : 0;
        midSave += saver.midSave() ? 1 : 0;
        ASSERT_FALSE(HasFailure());
    }
    report("bitmap save", n, midSave, besides);
    EXPECT_GT(midSave, 0) << "no kill landed in the middle of a save: the test proves nothing";

    // What the kills left does not stand in the way of the next save under that name, which
    // leaves nothing but the file.
    host::PosixFiles files;
    host::BmpPictureFiles(files).saveBitmap(pictures[1], file);
    EXPECT_TRUE(bitmapFile(file) == pictures[1]);
    EXPECT_EQ(entries(dir.path()), QStringList{name});
}

} // namespace
