// The process killed (SIGKILL) while it saves, many times over: save_loop keeps saving
// through the program's real file services and is killed at a random moment. Whatever the
// moment, the settings file holds the old or the new pair, and a picture file holds a whole
// picture; no partial file is ever left under a file's own name. A kill in the middle of a
// save may leave the hidden temporary file (".NAME.XXXXXX") behind; it never carries a
// capture's name, nothing reads it, and it is counted here.
#include "tests/reliability/Reliability.h"
#include "tests/reliability/SaveLoopValues.h"

#include "app/Settings.h"
#include "app/SettingsFile.h"
#include "host/BmpPictureFiles.h"
#include "host/posix/PosixFiles.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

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
    }
    bool ready() const { return m_ready; }
    bool killed() const {
        return m_process.state() == QProcess::NotRunning &&
               m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

// Hidden temporary files beside `name` that a kill left behind.
QStringList strays(const QStringList& entries, const QString& name) {
    const QRegularExpression temp(QStringLiteral("^\\.") + QRegularExpression::escape(name) +
                                  QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    QStringList found;
    for (const QString& entry : entries)
        if (temp.match(entry).hasMatch())
            found << entry;
    return found;
}

// Checks the folder after a kill: the file itself and temporary files, nothing else.
// Returns how many temporary files there are.
int expectOnlyTheFileAndTemporaries(const QString& folder, const QString& name) {
    const QStringList all = entries(folder);
    const QStringList temporaries = strays(all, name);
    QStringList others = all;
    for (const QString& t : temporaries)
        others.removeOne(t);
    EXPECT_EQ(others, QStringList{name});
    return int(temporaries.size());
}

int rounds() {
    return countFromEnvironment("CAPTORIX_KILL_ROUNDS", kShortRounds);
}

void report(const char* what, int rounds, int midSave, int left) {
    std::cout << what << ": " << rounds << " kills, " << midSave
              << " of them in the middle of writing (a temporary file appeared); " << left
              << " temporary files left in the folder" << std::endl;
}

TEST(KillDuringSave, TheSettingsFileAlwaysHoldsTheOldOrTheNewPair) {
    TempDir dir;
    std::mt19937_64 random(seed("kill during the settings save"));
    const QString file = dir.file(QStringLiteral("CPTX3162.ini"));
    const QByteArray forms[] = {settings_file::format(save_loop::settingsPair(dir.path(), 0)),
                                settings_file::format(save_loop::settingsPair(dir.path(), 1))};
    host::PosixFiles files;
    int midSave = 0, left = 0;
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

        const int now = expectOnlyTheFileAndTemporaries(dir.path(), QStringLiteral("CPTX3162.ini"));
        midSave += now > left ? 1 : 0;
        left = now;
        ASSERT_FALSE(HasFailure());
    }
    report("settings save", n, midSave, left);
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
    const qsizetype lengths[] = {host::BmpPictureFiles::encode(pictures[0]).size(),
                                 host::BmpPictureFiles::encode(pictures[1]).size()};
    int midSave = 0, left = 0;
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

        const int now = expectOnlyTheFileAndTemporaries(dir.path(), name);
        midSave += now > left ? 1 : 0;
        left = now;
        ASSERT_FALSE(HasFailure());
    }
    report("bitmap save", n, midSave, left);
    EXPECT_GT(midSave, 0) << "no kill landed in the middle of a save: the test proves nothing";

    // What the kills left does not stand in the way of the next save under that name.
    host::PosixFiles files;
    host::BmpPictureFiles(files).saveBitmap(pictures[1], file);
    EXPECT_TRUE(bitmapFile(file) == pictures[1]);
}

} // namespace
