#include "utilities/DefaultTextFile.h"
#include "core/Settings.h"
#include "host/CommonDialog.h"
#include "tests/support/ScriptedHost.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using host::ErrorNumber;

class DefaultTextFileTest : public ::testing::Test, protected ScriptedHost {
protected:
    ProgramPaths paths = ProgramPaths::fromReportedFolder(dir.path());
    Settings settings{files, paths};
    host::CommonDialog CommonDialog1{dialogs, help};
    DefaultTextFile command{host, settings, CommonDialog1};

    const QString base = QStringLiteral("/pics/shot");
    const QString text = QStringLiteral("/notes/screen.TXT");
    const QString defaultBase = paths.folder + QStringLiteral("/screen");
    const QString defaultText = paths.folder + QStringLiteral("/screen.TXT");

    void SetUp() override {
        writeSettings(base + "\r\n" + text + "\r\n");
        settings.loadSettingsAtStartup();
    }
    void writeSettings(const QString& content) {
        TempDir::write(paths.settingsFile, content.toUtf8());
    }
    QString settingsOnDisk() const {
        return QString::fromUtf8(TempDir::readAll(paths.settingsFile));
    }
    QStringList messages() const {
        QStringList texts;
        for (const host::ShownMessage& m : boxes.shown) {
            EXPECT_EQ(m.style, 0) << m.prompt.toStdString();
            EXPECT_TRUE(m.title.isEmpty()) << "the default title is the product name";
            texts << m.prompt;
        }
        return texts;
    }
};

TEST_F(DefaultTextFileTest, TakesTheChosenNameExactlyAndKeepsTheBitmapBaseName) {
    struct Case {
        const char* name;
        QString chosen;
        QString expected;
    };
    const Case cases[] = {
        {"preset unchanged", text, text},
        {"other extension", QStringLiteral("/notes/notes.log"), QStringLiteral("/notes/notes.log")},
        {"no extension", QStringLiteral("/other/dir/capture"),
         QStringLiteral("/other/dir/capture")},
        {"empty answer keeps the file", QString(), text},
    };
    for (const Case& c : cases) {
        writeSettings(base + "\r\n" + text + "\r\n");
        dialogs.answer(c.chosen);
        EXPECT_TRUE(command.chooseTextFile()) << c.name;
        ASSERT_FALSE(dialogs.requests.isEmpty());
        const host::FileDialogRequest& shown = dialogs.requests.back();
        EXPECT_EQ(shown.action, host::DialogAction::SaveAs) << c.name;
        EXPECT_EQ(shown.title, QStringLiteral("Save As")) << c.name;
        EXPECT_EQ(shown.filter, QStringLiteral("Text (*.txt)|*.txt")) << c.name;
        EXPECT_EQ(shown.initialName, text) << c.name;
        EXPECT_EQ(settings.textCaptureFile, c.expected) << c.name;
        EXPECT_EQ(settings.bitmapBaseName, base) << c.name;
        EXPECT_EQ(settingsOnDisk(), base + "\r\n" + c.expected + "\r\n") << c.name;
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(DefaultTextFileTest, TakesOverAValueChangedInTheFileByHand) {
    writeSettings(QStringLiteral("/by/hand\r\n/by/hand.txt\r\n"));
    dialogs.answer(QStringLiteral("/by/other.txt"));
    command.chooseTextFile();
    EXPECT_EQ(dialogs.requests.back().initialName, QStringLiteral("/by/hand.txt"));
    EXPECT_EQ(settingsOnDisk(), QStringLiteral("/by/hand\r\n/by/other.txt\r\n"));
}

TEST_F(DefaultTextFileTest, CancelChangesNothing) {
    dialogs.cancel();
    files.log.clear();
    EXPECT_FALSE(command.chooseTextFile());
    EXPECT_EQ(settings.textCaptureFile, text);
    EXPECT_EQ(settingsOnDisk(), base + "\r\n" + text + "\r\n");
    EXPECT_TRUE(files.log.filter(QStringLiteral("replace")).isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(DefaultTextFileTest, EachFailedReadingStepResetsShowsItsTextAndGoesOn) {
    struct Case {
        const char* name;
        std::optional<QString> file; // nullopt: the settings file is gone
        QStringList messages;
    };
    const Case cases[] = {
        {"deleted", std::nullopt, {"File not found", "Bad file number", "Bad file number"}},
        {"one line", QStringLiteral("/only/one\r\n"), {"Input past end of file"}},
        {"empty", QString(), {"Input past end of file", "Input past end of file"}},
    };
    for (const Case& c : cases) {
        QFile::remove(paths.settingsFile);
        if (c.file)
            writeSettings(*c.file);
        boxes.shown.clear();
        const QString chosen = dir.file(QStringLiteral("chosen.txt"));
        dialogs.answer(chosen);
        command.chooseTextFile();
        EXPECT_EQ(messages(), c.messages) << c.name;
        // the dialog offered the default text file, and the default base name was kept
        EXPECT_EQ(dialogs.requests.back().initialName, defaultText) << c.name;
        EXPECT_EQ(settings.bitmapBaseName, defaultBase) << c.name;
        EXPECT_EQ(settingsOnDisk(), defaultBase + "\r\n" + chosen + "\r\n") << c.name;
    }
}

TEST_F(DefaultTextFileTest, ADialogFailureResetsAndGoesOnWithThePresetName) {
    struct Case {
        const char* name;
        ErrorNumber error;
        bool settingsDeletedFirst;
    };
    const Case cases[] = {
        {"invalid file name", ErrorNumber::InvalidFileName, true},
        {"other failure", ErrorNumber::DeviceError, false},
    };
    for (const Case& c : cases) {
        writeSettings(base + "\r\n" + text + "\r\n");
        boxes.shown.clear();
        files.log.clear();
        dialogs.fail(c.error);
        command.chooseTextFile();
        EXPECT_EQ(messages(), QStringList{host::standardText(c.error)}) << c.name;
        const QStringList writes =
            files.log.filter(paths.settingsFile)
                .filter(QRegularExpression(QStringLiteral("^(remove|replace)")));
        const QStringList expected =
            c.settingsDeletedFirst
                ? QStringList{"remove " + paths.settingsFile, "replace " + paths.settingsFile,
                              "replace " + paths.settingsFile}
                : QStringList{"replace " + paths.settingsFile, "replace " + paths.settingsFile};
        EXPECT_EQ(writes, expected) << c.name;
        // the dialog still held the preset: that becomes the text file, beside the default base
        EXPECT_EQ(settingsOnDisk(), defaultBase + "\r\n" + text + "\r\n") << c.name;
    }
}

TEST_F(DefaultTextFileTest, AnUnwritableSettingsFileEndsTheCommandWithoutRepeating) {
    files.failOn(QStringLiteral("replace"), paths.settingsFile, ErrorNumber::PermissionDenied);
    files.failOn(QStringLiteral("read"), paths.settingsFile, ErrorNumber::PermissionDenied);
    dialogs.answer(QStringLiteral("/chosen.txt"));
    command.chooseTextFile();
    // one message for each failed reading step, one for the save that could not be made
    EXPECT_EQ(messages(), QStringList({"Permission denied", "Bad file number", "Bad file number",
                                       "Permission denied"}));
    EXPECT_EQ(settings.textCaptureFile, QStringLiteral("/chosen.txt"));
    EXPECT_TRUE(dialogs.scriptDone());
}

} // namespace
