#include "capture/BitmapSave.h"

#include "capture/CaptureHistory.h"
#include "core/Settings.h"
#include "host/CommonDialog.h"
#include "tests/support/FakeView.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/ScriptedHost.h"
#include "utilities/DefaultBitmapName.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

using host::ErrorNumber;
using host::answer::Cancel;
using host::answer::No;
using host::answer::Yes;

const QString kFailure = QStringLiteral(
    "Cannot find the path for .bmp file or cannot save the .bmp file!  Do you want to retry?");

class BitmapSaveTest : public ::testing::Test, protected ScriptedHost {
protected:
    Settings settings{files, ProgramPaths::fromReportedFolder(dir.path())};
    FakeView view;
    CaptureHistory history;
    int chooseCalls = 0;
    std::function<void()> onChoose;
    BitmapSave save{host, settings, view, history, [this] {
                        ++chooseCalls;
                        if (onChoose)
                            onChoose();
                    }};
    QImage source{7, 5, QImage::Format_RGB32};

    void SetUp() override {
        settings.bitmapBaseName = dir.file(QStringLiteral("screen"));
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                source.setPixel(x, y, qRgb(x * 30, y * 50, (x * y) % 256));
        clipboard.setPicture(source);
    }
    QString numbered(int n) const { return settings.bitmapBaseName + QString::number(n) + ".BMP"; }
    QString question(int n) const {
        return "Do you want to overwrite to this " + numbered(n) + " files?";
    }
    void existing(int n, const QByteArray& content = "an earlier capture") {
        TempDir::write(numbered(n), content);
    }
    QStringList bmpFiles() const {
        return QDir(dir.path()).entryList({QStringLiteral("*.BMP")}, QDir::Files, QDir::Name);
    }
};

TEST_F(BitmapSaveTest, NumbersFromOneAndWrapsAfterNinetyNine) {
    struct Case {
        QString counterBefore;
        int savedAs;
    };
    const Case cases[] = {{"", 1}, {"0", 1}, {"1", 2}, {"41", 42}, {"98", 99}, {"99", 1}};
    for (const Case& c : cases) {
        QFile::remove(numbered(c.savedAs));
        settings.bitmapCounter = c.counterBefore;
        EXPECT_EQ(save.run(), TickStep::Captured);
        EXPECT_EQ(settings.bitmapCounter, QString::number(c.savedAs))
            << c.counterBefore.toStdString();
        EXPECT_TRUE(TempDir::exists(numbered(c.savedAs))) << c.counterBefore.toStdString();
        EXPECT_EQ(view.text5, numbered(c.savedAs));
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(BitmapSaveTest, WritesAStandardBitmapEqualToThePicture) {
    save.run();
    QImageReader reader(numbered(1));
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage back = reader.read().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(back, source);
    const QByteArray bytes = TempDir::readAll(numbered(1));
    EXPECT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(bytes.at(28), 24) << "24 bits a pixel";
    EXPECT_EQ(view.shownPicture, source) << "the window's picture holds the capture";
}

TEST_F(BitmapSaveTest, AsksBeforeReplacingAnExistingFile) {
    struct Case {
        const char* name;
        std::vector<int> existingFiles;
        std::vector<int> answers;
        std::vector<int> asked;
        int savedAs;
    };
    const Case cases[] = {
        {"yes replaces", {1}, {Yes}, {1}, 1},
        {"no moves on", {1}, {No}, {1}, 2},
        {"no asks again only for files that exist", {1, 2, 4}, {No, No}, {1, 2}, 3},
    };
    for (const Case& c : cases) {
        for (const QString& f : bmpFiles())
            QFile::remove(dir.file(f));
        boxes.shown.clear();
        settings.bitmapCounter.clear();
        for (int n : c.existingFiles)
            existing(n);
        for (int a : c.answers)
            boxes.answer(a);
        save.run();
        QStringList asked;
        for (const host::ShownMessage& m : boxes.shown) {
            EXPECT_EQ(m.style, 35) << c.name;
            EXPECT_EQ(m.title, QStringLiteral("CAPTORIX")) << c.name;
            asked << m.prompt;
        }
        QStringList expected;
        for (int n : c.asked)
            expected << question(n);
        EXPECT_EQ(asked, expected) << c.name;
        EXPECT_TRUE(QImageReader(numbered(c.savedAs)).canRead()) << c.name;
        EXPECT_EQ(view.text5, numbered(c.savedAs)) << c.name;
    }
    EXPECT_EQ(view.restores, 0) << "the window keeps its state for this question";
}

TEST_F(BitmapSaveTest, TinyFilesCountAsAbsent) {
    existing(1, "");
    existing(2, "x");
    save.run();
    settings.bitmapCounter = "1";
    save.run();
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(QImageReader(numbered(1)).canRead());
    EXPECT_TRUE(QImageReader(numbered(2)).canRead());
}

TEST_F(BitmapSaveTest, NoCyclesPastNinetyNineUntilYes) {
    for (int n = 1; n <= 99; ++n)
        existing(n);
    settings.bitmapCounter = "97";
    for (int i = 0; i < 4; ++i)
        boxes.answer(No); // 98, 99, 1, 2
    boxes.answer(Yes);    // 3
    save.run();
    ASSERT_EQ(boxes.shown.size(), 5);
    EXPECT_EQ(boxes.shown[2].prompt, question(1));
    EXPECT_EQ(settings.bitmapCounter, QStringLiteral("3"));
    EXPECT_TRUE(QImageReader(numbered(3)).canRead());
    EXPECT_EQ(TempDir::readAll(numbered(2)), QByteArray("an earlier capture"));
}

TEST_F(BitmapSaveTest, CancelEndsTheProgramAndTouchesNothing) {
    existing(1);
    boxes.answer(Cancel);
    EXPECT_THROW(save.run(), host::ProgramEnded);
    EXPECT_EQ(TempDir::readAll(numbered(1)), QByteArray("an earlier capture"));
    EXPECT_EQ(bmpFiles().size(), 1);
}

TEST_F(BitmapSaveTest, APictureThatCannotBeTakenWritesNothingAndUsesNoNumber) {
    clipboard.failing = {QStringLiteral("picture")};
    EXPECT_EQ(save.run(), TickStep::Continue);
    EXPECT_EQ(settings.bitmapCounter, QString());
    EXPECT_TRUE(bmpFiles().isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(BitmapSaveTest, APictureThatCannotBeWrittenForWantOfMemoryIsACaptureNotTaken) {
    existing(1);
    boxes.answer(Yes); // replace number 1
    files.before = [](const QString& op, const QString&) {
        if (op == QStringLiteral("replace"))
            throw std::bad_alloc();
    };
    EXPECT_EQ(save.run(), TickStep::Continue);
    EXPECT_EQ(TempDir::readAll(numbered(1)), QByteArray("an earlier capture"));
    EXPECT_EQ(boxes.shown.size(), 1) << "only the overwrite question";
    EXPECT_TRUE(view.text5.isEmpty());
    EXPECT_EQ(settings.bitmapCounter, QString()) << "a picture not captured used a number";
}

TEST_F(BitmapSaveTest, AFailedSaveAsksAfterRestoringTheWindow) {
    struct Case {
        const char* name;
        int answer;
    };
    for (const Case& c : {Case{"yes opens the naming command", Yes}, Case{"no ends", No}}) {
        boxes.shown.clear();
        chooseCalls = 0;
        settings.bitmapBaseName = dir.file(QStringLiteral("gone/screen"));
        boxes.answer(c.answer);
        int restoresAtQuestion = -1;
        boxes.onShow = [&](const host::ShownMessage&) {
            restoresAtQuestion = view.restores;
        };
        const int restoresBefore = view.restores;
        if (c.answer == No) {
            EXPECT_THROW(save.run(), host::ProgramEnded) << c.name;
        } else {
            EXPECT_EQ(save.run(), TickStep::TickEnded) << c.name;
        }
        ASSERT_EQ(boxes.shown.size(), 1) << c.name;
        EXPECT_EQ(boxes.shown[0].prompt, kFailure) << c.name;
        EXPECT_EQ(boxes.shown[0].style, 36) << c.name;
        EXPECT_EQ(boxes.shown[0].title, QStringLiteral("CAPTORIX")) << c.name;
        EXPECT_EQ(restoresAtQuestion, restoresBefore + 1) << c.name;
        EXPECT_EQ(chooseCalls, c.answer == Yes ? 1 : 0) << c.name;
    }
}

TEST_F(BitmapSaveTest, AFailedReplaceKeepsTheOldFileAndLeavesNoStrayFile) {
    existing(1);
    boxes.answer(Yes); // replace number 1
    boxes.answer(Yes); // retry: opens the naming command
    {
        FileSizeLimit fullDisk(64);
        EXPECT_EQ(save.run(), TickStep::TickEnded);
    }
    EXPECT_EQ(TempDir::readAll(numbered(1)), QByteArray("an earlier capture"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("screen1.BMP")});
}

TEST(BitmapSaveWithTheNamingCommand,
     AReadOnlyProgramFolderAsksOnceAndTheNextTickSavesInTheNewFolder) {
    // The program folder can be written neither for pictures nor for the settings file:
    // Yes to the question gets the naming dialog all the same, and the picture still on
    // the clipboard goes into the folder chosen there.
    ScriptedHost scripted;
    const ProgramPaths paths = ProgramPaths::fromReportedFolder(scripted.dir.path());
    Settings settings{scripted.files, paths};
    settings.bitmapBaseName = scripted.dir.file(QStringLiteral("read-only/screen"));
    scripted.files.failOn("replace", paths.settingsFile, ErrorNumber::PermissionDenied);
    host::CommonDialog CommonDialog1{scripted.dialogs, scripted.help};
    DefaultBitmapName naming{scripted.host, settings, CommonDialog1};
    FakeView view;
    CaptureHistory history;
    BitmapSave save{scripted.host, settings, view, history, [&] {
                        naming.chooseBitmapName();
                    }};
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    scripted.clipboard.setPicture(picture);
    ASSERT_TRUE(QDir().mkpath(scripted.dir.file(QStringLiteral("pics"))));

    scripted.boxes.answer(Yes);
    scripted.dialogs.answer(scripted.dir.file(QStringLiteral("pics/shot.bmp")));
    EXPECT_EQ(save.run(), TickStep::TickEnded);
    QStringList prompts;
    for (const host::ShownMessage& m : scripted.boxes.shown)
        prompts << m.prompt;
    ASSERT_EQ(prompts.size(), 3);
    EXPECT_EQ(prompts[0], kFailure);
    EXPECT_EQ(prompts[1], host::standardText(ErrorNumber::PermissionDenied));
    EXPECT_TRUE(prompts[2].startsWith("Bitmap file name should have 6 characters maximum"));
    EXPECT_TRUE(scripted.dialogs.scriptDone());

    EXPECT_EQ(save.run(), TickStep::Captured);
    EXPECT_TRUE(QFileInfo::exists(scripted.dir.file(QStringLiteral("pics/shot1.BMP"))));
    EXPECT_EQ(scripted.boxes.shown.size(), 3); // nothing more was asked
}

} // namespace
