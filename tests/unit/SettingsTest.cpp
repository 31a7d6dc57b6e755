#include "core/Settings.h"
#include "core/ProgramPaths.h"
#include "host/HostError.h"
#include "host/posix/PosixFiles.h"
#include "tests/fakes/FailingFiles.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    TempDir dir;
    host::PosixFiles disk;
    host::FailingFiles files{disk};
    ProgramPaths paths = ProgramPaths::fromReportedFolder(dir.path());
    Settings settings{files, paths};

    QByteArray defaultsFile() const {
        return (paths.folder + "/screen\r\n" + paths.folder + "/screen.TXT\r\n").toUtf8();
    }
};

TEST_F(SettingsTest, StartUpLoadRepairsMissingAndShortFiles) {
    struct Case {
        const char* name;
        std::optional<QByteArray> before;
    };
    const Case cases[] = {
        {"missing", std::nullopt},
        {"empty", QByteArray()},
        {"one line", QByteArray("/mine/shot\r\n")},
        {"binary", QByteArray("\x01\x02\x03", 3)},
    };
    for (const Case& c : cases) {
        QFile::remove(paths.settingsFile);
        if (c.before)
            TempDir::write(paths.settingsFile, *c.before);
        settings.loadSettingsAtStartup();
        EXPECT_EQ(settings.bitmapBaseName, paths.folder + "/screen") << c.name;
        EXPECT_EQ(settings.textCaptureFile, paths.folder + "/screen.TXT") << c.name;
        EXPECT_EQ(TempDir::readAll(paths.settingsFile), defaultsFile()) << c.name;
    }
}

TEST_F(SettingsTest, StartUpLoadKeepsAGoodFileAndIgnoresExtraLines) {
    const QByteArray content = "/pics/shot\r\n/notes/log.txt\r\nthird\r\n";
    TempDir::write(paths.settingsFile, content);
    settings.loadSettingsAtStartup();
    EXPECT_EQ(settings.bitmapBaseName, QStringLiteral("/pics/shot"));
    EXPECT_EQ(settings.textCaptureFile, QStringLiteral("/notes/log.txt"));
    EXPECT_EQ(TempDir::readAll(paths.settingsFile), content);
    EXPECT_TRUE(settings.bitmapCounter.isEmpty());

    settings.saveSettings();
    EXPECT_EQ(TempDir::readAll(paths.settingsFile), QByteArray("/pics/shot\r\n/notes/log.txt\r\n"));
}

TEST_F(SettingsTest, StartUpLoadInAFolderThatCannotBeWrittenKeepsDefaultsInMemory) {
    files.failOn(QStringLiteral("replace"), paths.settingsFile,
                 host::ErrorNumber::PermissionDenied);
    settings.loadSettingsAtStartup();
    EXPECT_EQ(settings.bitmapBaseName, paths.folder + "/screen");
    EXPECT_EQ(settings.textCaptureFile, paths.folder + "/screen.TXT");
    EXPECT_FALSE(TempDir::exists(paths.settingsFile));
    // one read, one attempt to write the defaults: no retrying without end
    EXPECT_EQ(files.log.filter(QStringLiteral("replace")).size(), 1);
}

// Settings kept apart from the program (installed, or in a folder the user cannot write): a
// user with none of their own starts from the file beside the program, which is copied and
// never changed; one that cannot be read there gives the defaults as before.
TEST_F(SettingsTest, AUserWithoutSettingsStartsFromThoseBesideTheProgram) {
    TempDir program, user, captures;
    const ProgramPaths apart =
        ProgramPaths::fromReportedFolders(program.path(), user.path(), captures.path());
    const QString beside = program.file(QStringLiteral("CPTX3162.ini"));
    const QByteArray administrators = "/srv/shots/shot\r\n/srv/notes/log.TXT\r\n";
    TempDir::write(beside, administrators);

    Settings first(files, apart);
    first.loadSettingsAtStartup();
    EXPECT_EQ(first.bitmapBaseName, QStringLiteral("/srv/shots/shot"));
    EXPECT_EQ(first.textCaptureFile, QStringLiteral("/srv/notes/log.TXT"));
    EXPECT_EQ(TempDir::readAll(apart.settingsFile), administrators);
    // The user's choices are the user's from now on.
    first.bitmapBaseName = QStringLiteral("/home/me/mine");
    first.saveSettings();
    EXPECT_EQ(TempDir::readAll(beside), administrators);
    Settings next(files, apart);
    next.loadSettingsAtStartup();
    EXPECT_EQ(next.bitmapBaseName, QStringLiteral("/home/me/mine"));

    // Nothing readable beside the program: the defaults.
    QFile::remove(apart.settingsFile);
    TempDir::write(beside, "one line only\r\n");
    Settings fresh(files, apart);
    fresh.loadSettingsAtStartup();
    EXPECT_EQ(fresh.bitmapBaseName, captures.path() + QStringLiteral("/screen"));
    EXPECT_EQ(TempDir::readAll(beside), QByteArray("one line only\r\n"));
}

TEST_F(SettingsTest, SaveReplacesTheFileAtomically) {
    TempDir::write(paths.settingsFile, "/old/base\r\n/old/text\r\n");
    ::chmod(QFile::encodeName(paths.settingsFile).constData(), 0640);
    settings.bitmapBaseName = QStringLiteral("/new,base");
    settings.textCaptureFile = QStringLiteral(" /new text");
    settings.saveSettings();

    Settings back(files, paths);
    back.readSettings();
    EXPECT_EQ(back.bitmapBaseName, settings.bitmapBaseName);
    EXPECT_EQ(back.textCaptureFile, settings.textCaptureFile);
    // no temporary file left beside it, and the file keeps its permissions
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("CPTX3162.ini")});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(paths.settingsFile).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(SettingsTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    const QByteArray old = "/old/base\r\n/old/text\r\n";
    TempDir::write(paths.settingsFile, old);
    settings.bitmapBaseName = QStringLiteral("/a/much/longer/bitmap/base/name");
    settings.textCaptureFile = QStringLiteral("/new.TXT");
    {
        FileSizeLimit fullDisk(8);
        EXPECT_THROW(settings.saveSettings(), host::HostError);
    }
    EXPECT_EQ(TempDir::readAll(paths.settingsFile), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("CPTX3162.ini")});
}

} // namespace
