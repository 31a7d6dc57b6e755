#include "utilities/DefaultBitmapName.h"
#include "core/Settings.h"
#include "host/CommonDialog.h"
#include "tests/support/ScriptedHost.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using host::ErrorNumber;

const QString kRule = QStringLiteral(
    "Bitmap file name should have 6 characters maximum, ending with an alpha character.  "
    "CAPTORIX will automatically append  1 to 99 to the file name as files are saved.");
const QString kRejected =
    QStringLiteral(
        "The bitmap file name is longer than 6 characters or ending with a number!!!\n\n") +
    kRule;

class DefaultBitmapNameTest : public ::testing::Test, protected ScriptedHost {
protected:
    ProgramPaths paths = ProgramPaths::fromReportedFolder(dir.path());
    Settings settings{files, paths};
    host::CommonDialog CommonDialog1{dialogs, help};
    DefaultBitmapName command{host, settings, CommonDialog1};

    const QString base = QStringLiteral("/pics/screen");
    const QString text = QStringLiteral("/notes/screen.TXT");
    QByteArray initialFile() const { return (base + "\r\n" + text + "\r\n").toUtf8(); }

    void SetUp() override {
        TempDir::write(paths.settingsFile, initialFile());
        settings.loadSettingsAtStartup();
        settings.bitmapCounter = QStringLiteral("17");
    }
    QStringList prompts() const {
        QStringList list;
        for (const host::ShownMessage& m : boxes.shown) {
            EXPECT_EQ(m.style, 0);
            EXPECT_EQ(m.title, QStringLiteral("CAPTORIX"));
            list << m.prompt;
        }
        return list;
    }
    QString onDisk() const { return QString::fromUtf8(TempDir::readAll(paths.settingsFile)); }
};

TEST_F(DefaultBitmapNameTest, JudgesEachChosenNameByTheRules) {
    struct Case {
        QString chosen;
        // accepted: the new base name; rejected: the preset of the next dialog
        bool accepted;
        QString result;
    };
    const Case cases[] = {
        {"/pics/abcdef.bmp", true, "/pics/abcdef"},
        {"/pics/abcdefg.bmp", false, "/pics/abcdefg"},
        {"/pics/shot1.bmp", false, "/pics/shot1.bmp"},
        {"/pics/abc", true, "/pics/abc"},
        {"/pics/abc.txt", true, "/pics/abc"},
        {"/pics/abc.BMP", true, "/pics/abc"},
        {"/pics/abc.jpeg", false, "/pics/abc.jpeg"},
        {"/pics/ab.c", true, "/pics/ab.c"},
        {"/pics/a_b-c_", true, "/pics/a_b-c_"},
        {"/other/folder/screen.bmp", true, "/other/folder/screen"},
        {"/pics/screen.bmp", true, "/pics/screen"}, // the current name with .bmp: checked
    };
    for (const Case& c : cases) {
        TempDir::write(paths.settingsFile, initialFile());
        settings.bitmapCounter = QStringLiteral("17");
        boxes.shown.clear();
        dialogs.requests.clear();
        dialogs.answer(c.chosen);
        if (!c.accepted)
            dialogs.cancel();
        command.chooseBitmapName();

        const std::string name = c.chosen.toStdString();
        ASSERT_GE(dialogs.requests.size(), 1) << name;
        const host::FileDialogRequest& first = dialogs.requests[0];
        EXPECT_EQ(first.action, host::DialogAction::SaveAs) << name;
        EXPECT_EQ(first.title, QStringLiteral("Save As")) << name;
        EXPECT_EQ(first.filter, QStringLiteral("Pictures(*.bmp)|*.bmp")) << name;
        EXPECT_EQ(first.initialName, base) << name;
        if (c.accepted) {
            EXPECT_EQ(prompts(), QStringList{kRule}) << name;
            EXPECT_EQ(settings.bitmapBaseName, c.result) << name;
            EXPECT_EQ(settings.bitmapCounter, QStringLiteral("0")) << name;
            EXPECT_EQ(onDisk(), c.result + "\r\n" + text + "\r\n") << name;
        } else {
            EXPECT_EQ(prompts(), QStringList({kRule, kRejected})) << name;
            ASSERT_EQ(dialogs.requests.size(), 2) << name;
            EXPECT_EQ(dialogs.requests[1].initialName, c.result) << name;
            EXPECT_EQ(settings.bitmapBaseName, base) << name;
            EXPECT_EQ(settings.bitmapCounter, QStringLiteral("17")) << name;
            EXPECT_EQ(TempDir::readAll(paths.settingsFile), initialFile()) << name;
        }
    }
}

TEST_F(DefaultBitmapNameTest, TheUnchangedNameIsKeptWithoutChecksAndTheCounterGoesOn) {
    files.log.clear();
    dialogs.answer(base);
    command.chooseBitmapName();
    EXPECT_EQ(settings.bitmapBaseName, base);
    EXPECT_EQ(settings.bitmapCounter, QStringLiteral("17"));
    EXPECT_EQ(files.log.filter(QStringLiteral("replace")).size(), 1);
    EXPECT_EQ(onDisk(), QString::fromUtf8(initialFile()));
}

TEST_F(DefaultBitmapNameTest, CancelAfterRejectedNamesChangesNothing) {
    dialogs.answer(QStringLiteral("/pics/shot1.bmp"));
    dialogs.answer(QStringLiteral("/pics/toolongname.bmp"));
    dialogs.cancel();
    files.log.clear();
    command.chooseBitmapName();
    EXPECT_EQ(prompts(), QStringList({kRule, kRejected, kRejected}));
    EXPECT_EQ(settings.bitmapBaseName, base);
    EXPECT_EQ(settings.bitmapCounter, QStringLiteral("17"));
    EXPECT_TRUE(files.log.filter(QStringLiteral("replace")).isEmpty());
}

TEST_F(DefaultBitmapNameTest, AFailureResetsAndStartsOverQuietlyKeepingTheRejection) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList prompts;
    };
    const Case cases[] = {
        {"settings file deleted",
         [&] {
             QFile::remove(paths.settingsFile);
             dialogs.answer(dir.file("abc.bmp"));
         },
         {kRule}},
        {"invalid name after a rejection",
         [&] {
             dialogs.answer(QStringLiteral("/pics/shot1.bmp"));
             dialogs.fail(ErrorNumber::InvalidFileName);
             dialogs.answer(dir.file("abc.bmp"));
         },
         {kRule, kRejected, kRejected}},
    };
    for (const Case& c : cases) {
        TempDir::write(paths.settingsFile, initialFile());
        boxes.shown.clear();
        dialogs.requests.clear();
        c.arrange();
        command.chooseBitmapName();
        EXPECT_EQ(prompts(), c.prompts) << c.name;
        // after the reset the dialog offers the default name, and the text file is the
        // default too
        EXPECT_EQ(dialogs.requests.back().initialName, paths.folder + "/screen") << c.name;
        EXPECT_EQ(settings.bitmapBaseName, dir.file("abc")) << c.name;
        EXPECT_EQ(settings.textCaptureFile, paths.folder + "/screen.TXT") << c.name;
        EXPECT_EQ(settings.bitmapCounter, QStringLiteral("0")) << c.name;
        EXPECT_TRUE(dialogs.scriptDone()) << c.name;
    }
}

TEST_F(DefaultBitmapNameTest, ASettingsFileThatCannotBeUsedIsToldOnceAndTheDialogStillOpens) {
    const QString denied = host::standardText(ErrorNumber::PermissionDenied);
    const QString defaultBase = paths.folder + "/screen";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList prompts;
        QString preset;   // of the dialog
        QString textFile; // in memory afterwards
        QString onDisk;   // the settings file afterwards, "" when it cannot be read
    };
    const Case cases[] = {
        {"missing and cannot be created",
         [&] {
             QFile::remove(paths.settingsFile);
             files.failOn("replace", paths.settingsFile, ErrorNumber::PermissionDenied);
         },
         {denied, kRule},
         defaultBase,
         paths.folder + "/screen.TXT",
         {}},
        {"cannot be read or written",
         [&] {
             files.failOn("read", paths.settingsFile, ErrorNumber::PermissionDenied);
             files.failOn("replace", paths.settingsFile, ErrorNumber::PermissionDenied);
         },
         {denied, kRule},
         defaultBase,
         paths.folder + "/screen.TXT",
         {}},
        {"can be written but never read",
         [&] { files.failOn("read", paths.settingsFile, ErrorNumber::PermissionDenied); },
         {denied, kRule},
         defaultBase,
         paths.folder + "/screen.TXT",
         "/pics/abc\r\n" + paths.folder + "/screen.TXT\r\n"},
        {"the name cannot be stored",
         [&] { files.failOn("replace", paths.settingsFile, ErrorNumber::DiskFull); },
         {kRule, host::standardText(ErrorNumber::DiskFull)},
         base,
         text,
         QString::fromUtf8(initialFile())},
    };
    for (const Case& c : cases) {
        TempDir::write(paths.settingsFile, initialFile());
        settings.loadSettingsAtStartup();
        settings.bitmapCounter = QStringLiteral("17");
        files.failures.clear();
        boxes.shown.clear();
        dialogs.requests.clear();
        c.arrange();
        dialogs.answer(QStringLiteral("/pics/abc.bmp"));
        command.chooseBitmapName();
        EXPECT_EQ(prompts(), c.prompts) << c.name;
        ASSERT_EQ(dialogs.requests.size(), 1) << c.name;
        EXPECT_EQ(dialogs.requests[0].initialName, c.preset) << c.name;
        EXPECT_TRUE(dialogs.scriptDone()) << c.name;
        // the name went through the checks and holds for this run, stored or not
        EXPECT_EQ(settings.bitmapBaseName, QStringLiteral("/pics/abc")) << c.name;
        EXPECT_EQ(settings.bitmapCounter, QStringLiteral("0")) << c.name;
        EXPECT_EQ(settings.textCaptureFile, c.textFile) << c.name;
        files.failures.clear();
        if (!c.onDisk.isEmpty()) {
            EXPECT_EQ(onDisk(), c.onDisk) << c.name;
        }
    }
}

TEST_F(DefaultBitmapNameTest, AFailingDialogAfterTheSettingsFileFailedIsNotToldAgain) {
    // read-only surroundings, and a first dialog that refuses the name typed into it
    QFile::remove(paths.settingsFile);
    files.failOn("replace", paths.settingsFile, ErrorNumber::PermissionDenied);
    dialogs.fail(ErrorNumber::InvalidFileName);
    dialogs.answer(QStringLiteral("/pics/abc.bmp"));
    command.chooseBitmapName();
    EXPECT_EQ(prompts(),
              QStringList({host::standardText(ErrorNumber::PermissionDenied), kRule, kRule}));
    EXPECT_EQ(dialogs.requests.size(), 2);
    EXPECT_EQ(settings.bitmapBaseName, QStringLiteral("/pics/abc"));
}

} // namespace
