#include "app/shared/Settings.h"
#include "app/shared/ProgramPaths.h"
#include "app/shared/SettingsFile.h"
#include "host/HostError.h"
#include "host/posix/PosixFiles.h"
#include "tests/fakes/FailingFiles.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>

#include <set>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QStringList readAllValues(const QByteArray& content, int count) {
    settings_file::Reader reader;
    reader.openBytes(content);
    QStringList values;
    for (int i = 0; i < count; ++i)
        values << reader.readValue();
    return values;
}

TEST(ProgramPaths, DropsOneTrailingSeparatorAndDerivesTheFileNames) {
    struct Case {
        const char* reported;
        const char* folder;
        const char* settings;
        const char* help;
    };
    const Case cases[] = {
        {"/opt/tools", "/opt/tools", "/opt/tools/CPTX3162.ini", "/opt/tools/CPTX3162.hlp"},
        {"/", "", "/CPTX3162.ini", "/CPTX3162.hlp"},
        {"/opt/tools/", "/opt/tools", "/opt/tools/CPTX3162.ini", "/opt/tools/CPTX3162.hlp"},
    };
    for (const Case& c : cases) {
        const ProgramPaths p = ProgramPaths::fromReportedFolder(QString::fromUtf8(c.reported));
        EXPECT_EQ(p.folder, QString::fromUtf8(c.folder)) << c.reported;
        EXPECT_EQ(p.settingsFile, QString::fromUtf8(c.settings)) << c.reported;
        EXPECT_EQ(p.helpFile, QString::fromUtf8(c.help)) << c.reported;
    }
}

TEST(ProgramPaths, HelpFileBesideTheProgramElseWhereTheInstallPutsIt) {
    struct Case {
        std::set<QString> present;
        QString found;
    };
    const QString beside = "/opt/x/bin/CPTX3162.hlp";
    const QString installed = "/opt/x/share/captorix/CPTX3162.hlp";
    const Case cases[] = {
        {{beside, installed}, beside},
        {{installed}, installed},
        {{}, beside}, // the help window names the file it misses
    };
    for (const Case& c : cases) {
        ProgramPaths p = ProgramPaths::fromReportedFolder("/opt/x/bin/");
        p.findHelpFile([&](const QString& file) { return c.present.count(file) > 0; });
        EXPECT_EQ(p.helpFile, c.found);
    }
}

TEST(SettingsFileReading, ReadsFreeFormValues) {
    struct Case {
        QByteArray content;
        QString first;
        QString second;
    };
    const Case cases[] = {
        {"C:/TOOLS/screen\r\nC:/TOOLS/screen.TXT\r\n", "C:/TOOLS/screen", "C:/TOOLS/screen.TXT"},
        // LF alone, CR alone, no final line end
        {"/a/screen\n/a/screen.TXT", "/a/screen", "/a/screen.TXT"},
        {"/a/screen\r/a/x.TXT\r", "/a/screen", "/a/x.TXT"},
        // blanks before a value are skipped, after it kept
        {"   /a/b  \r\n\t/c\r\n", "/a/b  ", "/c"},
        // a comma ends the first value; the rest of the line is the second, line 2 ignored
        {"/a,b/screen\r\n/x.TXT\r\n", "/a", "b/screen"},
        // quoted values end at the closing quote, "" inside is one quote
        {"\"/a,b\"\r\n\"/c \"\"d\"\" e\"\r\n", "/a,b", "/c \"d\" e"},
        // extra lines are ignored
        {"/1\r\n/2\r\n/3\r\n/4\r\n", "/1", "/2"},
        // an empty line is an empty value
        {"\r\n/2\r\n", "", "/2"},
        // an unmatched quote runs to the end of the file, line ends and all
        {"/1\r\n\"/2\r\n/3", "/1", "/2\r\n/3"},
        // UTF-8 names
        {"/h\xc3\xa9/s\r\n/t\xe2\x82\xac.TXT\r\n", QStringLiteral("/hé/s"),
         QStringLiteral("/t€.TXT")},
    };
    for (const Case& c : cases) {
        const QStringList values = readAllValues(c.content, 2);
        EXPECT_EQ(values.value(0), c.first) << c.content.toStdString();
        EXPECT_EQ(values.value(1), c.second) << c.content.toStdString();
    }
}

TEST(SettingsFileReading, FailsPastTheEndAndWhenNotOpen) {
    const QByteArray shortFiles[] = {"", "/only/one\r\n", "   ", "/one,"};
    for (const QByteArray& content : shortFiles) {
        settings_file::Reader reader;
        reader.openBytes(content);
        try {
            readAllValues(content, 2);
            ADD_FAILURE() << "read two values from " << content.toStdString();
        } catch (const host::HostError& e) {
            EXPECT_EQ(e.number(), host::ErrorNumber::PastEndOfFile) << content.toStdString();
        }
    }
    settings_file::Reader closed;
    try {
        closed.readValue();
        ADD_FAILURE() << "read from a reader that was never opened";
    } catch (const host::HostError& e) {
        EXPECT_EQ(e.number(), host::ErrorNumber::BadFileNumber);
    }
}

TEST(SettingsFileWriting, PlainValuesStayPlainAndEveryValueReadsBack) {
    EXPECT_EQ(settings_file::format({QStringLiteral("/t/screen"), QStringLiteral("/t/screen.TXT")}),
              QByteArray("/t/screen\r\n/t/screen.TXT\r\n"));

    const QStringList awkward = {
        QStringLiteral("/a,b/scr"),       QStringLiteral("  /lead"),
        QStringLiteral("\"/quoted\""),    QStringLiteral("/in\"side"),
        QStringLiteral("/line\r\nbreak"), QStringLiteral(""),
        QStringLiteral("/trail  "),       QStringLiteral("/ü€/x,\"y\" z"),
    };
    for (const QString& first : awkward) {
        for (const QString& second : awkward) {
            const QByteArray content = settings_file::format({first, second});
            const QStringList back = readAllValues(content, 2);
            EXPECT_EQ(back.value(0), first) << content.toStdString();
            EXPECT_EQ(back.value(1), second) << content.toStdString();
        }
    }
}

class SettingsOnDisk : public ::testing::Test {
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

TEST_F(SettingsOnDisk, StartUpLoadRepairsMissingAndShortFiles) {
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

TEST_F(SettingsOnDisk, StartUpLoadKeepsAGoodFileAndIgnoresExtraLines) {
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

TEST_F(SettingsOnDisk, StartUpLoadInAFolderThatCannotBeWrittenKeepsDefaultsInMemory) {
    files.failOn(QStringLiteral("replace"), paths.settingsFile,
                 host::ErrorNumber::PermissionDenied);
    settings.loadSettingsAtStartup();
    EXPECT_EQ(settings.bitmapBaseName, paths.folder + "/screen");
    EXPECT_EQ(settings.textCaptureFile, paths.folder + "/screen.TXT");
    EXPECT_FALSE(TempDir::exists(paths.settingsFile));
    // one read, one attempt to write the defaults: no retrying without end
    EXPECT_EQ(files.log.filter(QStringLiteral("replace")).size(), 1);
}

TEST_F(SettingsOnDisk, SaveReplacesTheFileAtomically) {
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

TEST_F(SettingsOnDisk, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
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
