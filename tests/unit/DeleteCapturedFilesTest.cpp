#include "utilities/DeleteCapturedFiles.h"
#include "capture/ClipboardWatcher.h"
#include "capture/PollTimer.h"
#include "capture/RememberedText.h"
#include "capture/TextCapture.h"
#include "core/BitmapGroup.h"
#include "core/Settings.h"
#include "host/CommonDialog.h"
#include "tests/support/FakeView.h"
#include "tests/support/ScriptedHost.h"
#include "tests/support/TempDir.h"
#include "utilities/BitmapNameRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

using host::ErrorNumber;
using Command = void (DeleteCapturedFiles::*)();

constexpr Command kDeleteText = &DeleteCapturedFiles::deleteTextFile;
constexpr Command kDeleteBitmap = &DeleteCapturedFiles::deleteBitmapFile;
constexpr Command kDeleteGroup = &DeleteCapturedFiles::deleteBitmapGroup;

QString singleQuestion(const QString& name) {
    return "Are you sure you want to delete " + name + " file?";
}

QString groupQuestion(const QString& base) {
    return "Are you sure you want to delete all the bitmap files from " + base + "1.BMP to " +
           base + "99.BMP ? ? ?";
}

class DeleteCapturedFilesTest : public ::testing::Test, protected ScriptedHost {
protected:
    ProgramPaths paths = ProgramPaths::fromReportedFolder(dir.path());
    Settings settings{files, paths};
    host::CommonDialog CommonDialog1{dialogs, help};
    DeleteCapturedFiles command{host, settings, CommonDialog1};

    const QString textFile = dir.file(QStringLiteral("screen.TXT"));
    const QString base = dir.file(QStringLiteral("screen"));

    void SetUp() override {
        settings.textCaptureFile = textFile;
        settings.bitmapBaseName = base;
        settings.bitmapCounter = QStringLiteral("7");
    }

    void run(Command which) { (command.*which)(); }

    QString make(const QString& name, const QByteArray& content = "captured") {
        const QString path = dir.file(name);
        TempDir::write(path, content);
        return path;
    }
    // A folder that is not empty, so that nothing could remove it by accident.
    QString makeFolder(const QString& name) {
        const QString path = dir.file(name);
        EXPECT_TRUE(QDir().mkpath(path));
        TempDir::write(path + "/inside.txt", "kept");
        return path;
    }
    QString makeLink(const QString& name, const QString& target) {
        const QString path = dir.file(name);
        EXPECT_TRUE(QFile::link(target, path));
        return path;
    }
    // Present as itself: a link counts even when it points nowhere.
    static bool present(const QString& path) {
        return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
    }
    QStringList removals() const { return files.log.filter(QRegularExpression("^remove ")); }

    void expectSettingsUntouched() {
        EXPECT_EQ(settings.textCaptureFile, textFile);
        EXPECT_EQ(settings.bitmapBaseName, base);
        EXPECT_EQ(settings.bitmapCounter, QStringLiteral("7"));
        EXPECT_TRUE(files.log.filter(QRegularExpression("^(replace|append) ")).isEmpty());
        EXPECT_FALSE(TempDir::exists(paths.settingsFile));
    }
    // The prompt of every box shown, each checked for the product name as its title.
    QStringList prompts() const {
        QStringList texts;
        for (const host::ShownMessage& m : boxes.shown) {
            EXPECT_EQ(m.title, QStringLiteral("CAPTORIX")) << m.prompt.toStdString();
            texts << m.prompt;
        }
        return texts;
    }
    // The confirmation questions shown, each checked for Yes/No with the question icon.
    QStringList questions() const {
        QStringList texts;
        for (const host::ShownMessage& m : boxes.shown) {
            if (m.style == 0)
                continue;
            EXPECT_EQ(m.style, 36) << m.prompt.toStdString();
            EXPECT_EQ(m.title, QStringLiteral("CAPTORIX")) << m.prompt.toStdString();
            texts << m.prompt;
        }
        return texts;
    }
};

TEST_F(DeleteCapturedFilesTest, EachCommandOffersItsOwnOpenDialogPresetWithTheSetting) {
    struct Case {
        const char* name;
        Command which;
        QString title;
        QString filter;
        QString preset;
    };
    const Case cases[] = {
        {"text", kDeleteText, "Delete Single .txt File", "Text (*.txt)|*.txt", textFile},
        {"bitmap", kDeleteBitmap, "Delete Single Bitmap File", "Bitmap (*.bmp)|*.bmp", base},
        {"group", kDeleteGroup, "Delete All Bitmap Files in The Group", "Pictures(*.bmp)|*.bmp",
         base},
    };
    for (const Case& c : cases) {
        dialogs.cancel();
        run(c.which);
        ASSERT_EQ(dialogs.requests.size(), 1) << c.name;
        const host::FileDialogRequest& shown = dialogs.requests.takeFirst();
        EXPECT_EQ(shown.action, host::DialogAction::Open) << c.name;
        EXPECT_EQ(shown.title, c.title) << c.name;
        EXPECT_EQ(shown.filter, c.filter) << c.name;
        EXPECT_EQ(shown.initialName, c.preset) << c.name;
    }
}

TEST_F(DeleteCapturedFilesTest, ASingleFileGoesOnlyWhenTheUserSaysYes) {
    struct Case {
        const char* name;
        Command which;
        const char* chosen;       // nullptr: the user cancels the dialog
        std::optional<int> reply; // nullopt: no question is expected
        bool deleted;
    };
    const Case cases[] = {
        {"text, yes", kDeleteText, "screen.TXT", host::answer::Yes, true},
        {"text, no", kDeleteText, "screen.TXT", host::answer::No, false},
        {"text, cancel", kDeleteText, nullptr, std::nullopt, false},
        {"text, other file", kDeleteText, "notes.txt", host::answer::Yes, true},
        {"bitmap, yes", kDeleteBitmap, "screen3.BMP", host::answer::Yes, true},
        {"bitmap, no", kDeleteBitmap, "screen3.BMP", host::answer::No, false},
        {"bitmap, cancel", kDeleteBitmap, nullptr, std::nullopt, false},
        {"bitmap, missing file", kDeleteBitmap, "screen8.BMP", host::answer::Yes, true},
        // A closed question that gives neither answer is no Yes.
        {"bitmap, neither answer", kDeleteBitmap, "screen3.BMP", host::answer::Cancel, false},
    };
    for (const Case& c : cases) {
        const QStringList all = {"screen.TXT", "notes.txt", "screen3.BMP", "screen4.BMP"};
        for (const QString& name : all)
            make(name);
        const QString chosen = c.chosen ? dir.file(QString::fromLatin1(c.chosen)) : QString();
        if (c.chosen)
            dialogs.answer(chosen);
        else
            dialogs.cancel();
        if (c.reply)
            boxes.answer(*c.reply);
        boxes.shown.clear();
        files.log.clear();

        run(c.which);

        EXPECT_EQ(questions(), c.reply ? QStringList{singleQuestion(chosen)} : QStringList())
            << c.name;
        EXPECT_EQ(prompts().size(), questions().size()) << c.name << ": no other message";
        EXPECT_EQ(removals(), c.deleted ? QStringList{"remove " + chosen} : QStringList())
            << c.name;
        for (const QString& name : all)
            EXPECT_EQ(TempDir::exists(dir.file(name)), !(c.deleted && dir.file(name) == chosen))
                << c.name << ": " << name.toStdString();
        EXPECT_TRUE(boxes.scriptDone()) << c.name;
        expectSettingsUntouched();
    }
}

TEST_F(DeleteCapturedFilesTest, AnEmptyChosenNameEndsASingleFileCommand) {
    for (Command which : {kDeleteText, kDeleteBitmap}) {
        dialogs.answer(QString());
        run(which);
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(removals().isEmpty());
}

TEST_F(DeleteCapturedFilesTest, TheGroupIsDeletedOnlyOnYesAndOnlyItsTrueMembers) {
    struct Case {
        const char* name;
        bool cancel;
        std::optional<int> reply;
        bool deleted;
    };
    const Case cases[] = {
        {"yes", false, host::answer::Yes, true},
        {"no", false, host::answer::No, false},
        {"cancel", true, std::nullopt, false},
    };
    const QStringList members = {"screen1.BMP", "screen2.BMP", "screen3.BMP", "screen4.BMP",
                                 "screen5.BMP"};
    const QStringList decoys = {"screen100.BMP",   "screen1.bmp",  "screen01.BMP", "screenA.BMP",
                                "screen5.BMP.bak", "screen.BMP",   "screen0.BMP",  "screen",
                                "screen.TXT",      "screen 2.BMP", "screen+3.BMP", "xscreen1.BMP"};
    for (const Case& c : cases) {
        for (const QString& name : members + decoys)
            make(name);
        const QString folder = makeFolder(QStringLiteral("screen7.BMP"));
        if (c.cancel)
            dialogs.cancel();
        else
            dialogs.answer(base);
        if (c.reply)
            boxes.answer(*c.reply);
        boxes.shown.clear();
        files.log.clear();

        run(kDeleteGroup);

        EXPECT_EQ(questions(), c.reply ? QStringList{groupQuestion(base)} : QStringList())
            << c.name;
        EXPECT_EQ(prompts().size(), questions().size()) << c.name << ": no other message";
        for (const QString& name : members)
            EXPECT_EQ(TempDir::exists(dir.file(name)), !c.deleted)
                << c.name << ": " << name.toStdString();
        for (const QString& name : decoys)
            EXPECT_TRUE(TempDir::exists(dir.file(name))) << c.name << ": " << name.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir()) << c.name;
        EXPECT_TRUE(TempDir::exists(folder + "/inside.txt")) << c.name;

        // Asked for exactly the 99 names the question spans, in order, and nothing else.
        QStringList expected;
        if (c.deleted)
            for (int n = 1; n <= 99; ++n)
                expected << "remove " + base + QString::number(n) + ".BMP";
        EXPECT_EQ(removals(), expected) << c.name;
        expectSettingsUntouched();
    }
}

TEST_F(DeleteCapturedFilesTest, TheGroupBaseComesFromTheChosenName) {
    struct Case {
        const char* chosen;
        const char* groupBase;
    };
    const Case cases[] = {
        {"screen", "screen"},                                     // the preset as it is
        {"screen.bmp", "screen"},                                 // any three-letter extension goes
        {"screen.BMP", "screen"},   {"screen12.BMP", "screen12"}, // the number in front of it stays
        {"shot.jpeg", "shot.jpeg"}, // the fourth character from the end is no dot
        {"shot.tx", "shot.tx"},     {"a.b.c.d", "a.b"},
    };
    for (const Case& c : cases) {
        const QString chosen = dir.file(QString::fromLatin1(c.chosen));
        const QString groupBase = dir.file(QString::fromLatin1(c.groupBase));
        dialogs.answer(chosen);
        boxes.answer(host::answer::No);
        boxes.shown.clear();
        run(kDeleteGroup);
        EXPECT_EQ(questions(), QStringList{groupQuestion(groupBase)}) << c.chosen;
    }
    EXPECT_TRUE(removals().isEmpty());
}

TEST(DeleteCapturedFilesGroupBase, CountsCharactersNotCodeUnits) {
    struct Case {
        QString chosen;
        QString groupBase;
    };
    const Case cases[] = {
        {"", ""},
        {"BMP", "BMP"},
        {".BMP", ""},
        {"x.BMP", "x"},
        {QString::fromUtf8("/p/shot.\xF0\x9F\x93\xB7.b"), QString::fromUtf8("/p/shot")},
        {QString::fromUtf8("/p/a.\xF0\x9F\x93\xB7mp"), QString::fromUtf8("/p/a")},
        {QString::fromUtf8("/p/\xC3\xA9\x63ran.bmp"), QString::fromUtf8("/p/\xC3\xA9\x63ran")},
        {QString::fromUtf8("/p/ab.\xF0\x9D\x84\x9E"
                           "c"),
         QString::fromUtf8("/p/ab.\xF0\x9D\x84\x9E"
                           "c")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitmap_group::withoutExtension(c.chosen), c.groupBase) << c.chosen.toStdString();
        // the naming command takes off exactly the same extension
        EXPECT_EQ(bitmap_name::check(c.chosen).candidate, c.groupBase) << c.chosen.toStdString();
    }
}

TEST_F(DeleteCapturedFilesTest, ADeletionChosenFromANumberedNameTakesThatLongerGroup) {
    for (const char* name :
         {"screen1.BMP", "screen12.BMP", "screen121.BMP", "screen1299.BMP", "screen12100.BMP"})
        make(QString::fromLatin1(name));
    dialogs.answer(dir.file(QStringLiteral("screen12.BMP")));
    boxes.answer(host::answer::Yes);
    run(kDeleteGroup);
    EXPECT_EQ(questions(), QStringList{groupQuestion(dir.file(QStringLiteral("screen12")))});
    EXPECT_TRUE(TempDir::exists(dir.file(QStringLiteral("screen1.BMP"))));
    EXPECT_TRUE(TempDir::exists(dir.file(QStringLiteral("screen12.BMP"))));
    EXPECT_FALSE(TempDir::exists(dir.file(QStringLiteral("screen121.BMP"))));
    EXPECT_FALSE(TempDir::exists(dir.file(QStringLiteral("screen1299.BMP"))));
    EXPECT_TRUE(TempDir::exists(dir.file(QStringLiteral("screen12100.BMP"))));
    expectSettingsUntouched();
}

TEST_F(DeleteCapturedFilesTest, AMemberThatCannotGoStaysWithoutAWordAndTheRestGo) {
    struct Case {
        const char* name;
        bool folder; // otherwise the removal is refused as write-protected
    };
    const Case cases[] = {{"a folder of that name", true}, {"refused removal", false}};
    for (const Case& c : cases) {
        for (int n = 1; n <= 5; ++n)
            if (n != 3 || !c.folder)
                make("screen" + QString::number(n) + ".BMP");
        const QString stuck = dir.file(QStringLiteral("screen3.BMP"));
        files.failures.clear();
        if (c.folder)
            makeFolder(QStringLiteral("screen3.BMP"));
        else
            files.failOn(QStringLiteral("remove"), stuck, ErrorNumber::PermissionDenied);
        dialogs.answer(base);
        boxes.answer(host::answer::Yes);
        boxes.shown.clear();
        files.log.clear();

        run(kDeleteGroup);

        EXPECT_TRUE(TempDir::exists(stuck)) << c.name;
        for (int n : {1, 2, 4, 5})
            EXPECT_FALSE(TempDir::exists(dir.file("screen" + QString::number(n) + ".BMP")))
                << c.name << ": " << n;
        EXPECT_EQ(removals().size(), 99) << c.name << ": the loop went on";
        EXPECT_EQ(prompts(), QStringList{groupQuestion(base)}) << c.name;
        QDir(stuck).removeRecursively();
    }
}

TEST_F(DeleteCapturedFilesTest, ASingleFileThatCannotGoStaysWithoutAWord) {
    make(QStringLiteral("screen.TXT"));
    files.failOn(QStringLiteral("remove"), textFile, ErrorNumber::PermissionDenied);
    dialogs.answer(textFile);
    boxes.answer(host::answer::Yes);
    run(kDeleteText);
    EXPECT_TRUE(TempDir::exists(textFile));
    EXPECT_EQ(prompts(), QStringList{singleQuestion(textFile)});
}

// A folder is never deleted, not even through a link; a link to a file is deleted as the
// link itself, and the file it points to stays.
TEST_F(DeleteCapturedFilesTest, FoldersStayAndALinkGoesWithoutItsTarget) {
    const QString folder = makeFolder(QStringLiteral("pictures"));
    const QString target = make(QStringLiteral("kept.BMP"), "the real picture");
    struct Case {
        const char* name;
        QString chosen;
        bool gone;
    };
    const Case cases[] = {
        {"folder", folder, false},
        {"link to a folder", makeLink(QStringLiteral("album.BMP"), folder), false},
        {"link to a file", makeLink(QStringLiteral("alias.BMP"), target), true},
        {"link to nothing", makeLink(QStringLiteral("broken.BMP"), dir.file("none.BMP")), true},
    };
    for (const Case& c : cases) {
        dialogs.answer(c.chosen);
        boxes.answer(host::answer::Yes);
        boxes.shown.clear();
        run(kDeleteBitmap);
        EXPECT_EQ(prompts(), QStringList{singleQuestion(c.chosen)}) << c.name;
        EXPECT_EQ(present(c.chosen), !c.gone) << c.name;
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(TempDir::exists(folder + "/inside.txt"));
    EXPECT_EQ(TempDir::readAll(target), QByteArray("the real picture"));
}

TEST_F(DeleteCapturedFilesTest, GroupMembersThatAreLinksGoAsLinksAndFoldersBehindLinksStay) {
    const QString folder = makeFolder(QStringLiteral("pictures"));
    const QString target = make(QStringLiteral("kept.BMP"), "the real picture");
    const QString toFile = makeLink(QStringLiteral("screen1.BMP"), target);
    const QString toFolder = makeLink(QStringLiteral("screen2.BMP"), folder);
    dialogs.answer(base);
    boxes.answer(host::answer::Yes);
    run(kDeleteGroup);
    EXPECT_FALSE(present(toFile));
    EXPECT_EQ(TempDir::readAll(target), QByteArray("the real picture"));
    EXPECT_TRUE(present(toFolder));
    EXPECT_TRUE(TempDir::exists(folder + "/inside.txt"));
}

TEST_F(DeleteCapturedFilesTest, ADialogFailureIsShownAndTheQuestionNamesThePreset) {
    struct Case {
        const char* name;
        Command which;
        QString question;
        QStringList deleted;
    };
    const Case cases[] = {
        {"text", kDeleteText, singleQuestion(textFile), {"screen.TXT"}},
        // The bitmap preset has no number or extension: the file of exactly that name goes.
        {"bitmap", kDeleteBitmap, singleQuestion(base), {"screen"}},
        {"group", kDeleteGroup, groupQuestion(base), {"screen1.BMP", "screen99.BMP"}},
    };
    for (const Case& c : cases) {
        const QStringList all = {"screen.TXT", "screen", "screen1.BMP", "screen99.BMP"};
        for (const QString& name : all)
            make(name);
        dialogs.fail(ErrorNumber::InvalidFileName);
        boxes.answer(host::answer::Yes);
        boxes.shown.clear();

        run(c.which);

        ASSERT_EQ(boxes.shown.size(), 2) << c.name;
        EXPECT_EQ(boxes.shown[0].prompt, QStringLiteral("File name was invalid.")) << c.name;
        EXPECT_EQ(boxes.shown[0].style, 0) << c.name;
        EXPECT_EQ(questions(), QStringList{c.question}) << c.name;
        EXPECT_EQ(prompts().size(), 2) << c.name; // both titled with the product name
        for (const QString& name : all)
            EXPECT_EQ(TempDir::exists(dir.file(name)), !c.deleted.contains(name))
                << c.name << ": " << name.toStdString();
        expectSettingsUntouched();
    }
}

// No Yes, no deletion: a question that fails is shown as any other failure, and the
// command ends there; a cancel reported by it ends the command without a word.
TEST_F(DeleteCapturedFilesTest, AQuestionThatFailsDeletesNothing) {
    struct Case {
        const char* name;
        Command which;
        ErrorNumber error;
        QStringList shown;
    };
    const Case cases[] = {
        {"text",
         kDeleteText,
         ErrorNumber::DeviceError,
         {singleQuestion(textFile), "Device I/O error"}},
        {"group",
         kDeleteGroup,
         ErrorNumber::DeviceError,
         {groupQuestion(base), "Device I/O error"}},
        {"group, cancelled", kDeleteGroup, ErrorNumber::DialogCancelled, {groupQuestion(base)}},
    };
    for (const Case& c : cases) {
        make(QStringLiteral("screen.TXT"));
        make(QStringLiteral("screen1.BMP"));
        boxes.onShow = [&c](const host::ShownMessage& m) {
            if (m.style != 0)
                throw host::HostError(c.error);
        };
        dialogs.answer(c.which == kDeleteText ? textFile : base);
        boxes.shown.clear();
        files.log.clear();

        run(c.which);

        EXPECT_EQ(prompts(), c.shown) << c.name;
        EXPECT_TRUE(removals().isEmpty()) << c.name;
        EXPECT_TRUE(TempDir::exists(textFile)) << c.name;
        EXPECT_TRUE(TempDir::exists(dir.file(QStringLiteral("screen1.BMP")))) << c.name;
    }
}

TEST_F(DeleteCapturedFilesTest, ADeletedTextFileIsCreatedAgainByTheNextCapture) {
    FakeView view;
    RememberedText Text1;
    PollTimer Timer1;
    CaptureHistory history;
    TextCapture text{host, settings, view, Text1, history, Timer1, [] {
                         ADD_FAILURE() << "no failure expected";
                         return false;
                     }};
    ClipboardWatcher watcher{clipboard, view, Timer1, history,
                             ClipboardWatcher::Steps{[&text] { return text.run(); },
                                                     [] { return TickStep::Continue; },
                                                     [] {
                                                         return TickStep::Continue;
                                                     }}};

    watcher.begin();
    clipboard.setText("first");
    watcher.tick();
    ASSERT_EQ(TempDir::readAll(textFile), QByteArray("first\r\n"));

    dialogs.answer(textFile);
    boxes.answer(host::answer::Yes);
    run(kDeleteText);
    EXPECT_FALSE(TempDir::exists(textFile));
    EXPECT_EQ(view.text3, textFile); // the status box still names it

    clipboard.setText("second");
    watcher.tick();
    EXPECT_EQ(TempDir::readAll(textFile), QByteArray("second\r\n"));
    EXPECT_EQ(settings.textCaptureFile, textFile);
    EXPECT_EQ(boxes.shown.size(), 1) << "only the confirmation";
}

} // namespace
