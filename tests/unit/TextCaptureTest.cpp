// Texts captured into the text capture file through a tick: each new text appended once with
// CR LF, the poll timer paused while the file is open, and a failed append asked about, losing
// nothing and leaving the file as it was.
#include "capture/TextCapture.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Remembered.h"
#include "tests/support/TempDir.h"
#include "tests/unit/TickFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class TextCaptureTest : public TickFixture {};

using host::ErrorNumber;

const QString kQuestion = QStringLiteral(
    "Cannot find the path for .txt file or cannot open the text file!  Do you want to retry?");

TEST_F(TextCaptureTest, AppendsEachNewTextOnceWithCrLf) {
    struct Copy {
        std::optional<QByteArray> text; // nullopt: a bitmap
    };
    const std::vector<Copy> copies = {
        {"A"},
        {"A"},
        {"B"},
        {"A"},
        {std::nullopt},
        {"A"},
        {"ends with a break\r\n"},
        {QByteArray("nul\0inside\xff", 11)},
        {QByteArray("")},
    };
    for (const Copy& copy : copies) {
        if (copy.text)
            clipboard.setText(*copy.text);
        else
            clipboard.setPicture(bitmap());
        watcher.tick();
    }
    EXPECT_EQ(captured(), QByteArray("A\r\nB\r\nA\r\nends with a break\r\n\r\n"
                                     "nul\0inside\xff\r\n\r\n",
                                     45));
    EXPECT_EQ(view.text3, settings.textCaptureFile);
    EXPECT_TRUE(remembers(Text1, ""));
}

TEST_F(TextCaptureTest, ThePollTimerIsPausedWhileTheFileIsOpen) {
    std::optional<bool> activeDuringAppend;
    files.before = [&](const QString& op, const QString&) {
        if (op == QLatin1String("append"))
            activeDuringAppend = Timer1.isActive();
    };
    clipboard.setText("text");
    watcher.tick();
    ASSERT_TRUE(activeDuringAppend.has_value());
    EXPECT_FALSE(*activeDuringAppend);
    EXPECT_TRUE(Timer1.isActive());
}

TEST_F(TextCaptureTest, AFailedAppendAsksAndNoEndsTheProgram) {
    settings.textCaptureFile = dir.file(QStringLiteral("missing/screen.TXT"));
    clipboard.setText("lost?");
    boxes.answer(host::answer::No);
    EXPECT_THROW(watcher.tick(), host::ProgramEnded);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].prompt, kQuestion);
    EXPECT_EQ(boxes.shown[0].style, 36);
    EXPECT_EQ(boxes.shown[0].title, QStringLiteral("CAPTORIX"));
    EXPECT_EQ(view.restores, 1);
    EXPECT_EQ(program.endCalls, 1);
    EXPECT_EQ(chooseCalls, 0);
    EXPECT_FALSE(watcher.inTick());
}

TEST_F(TextCaptureTest, AFailedAppendAnsweredYesLosesNothing) {
    const QString newFile = dir.file(QStringLiteral("chosen.txt"));
    settings.textCaptureFile = dir.file(QStringLiteral("missing/screen.TXT"));
    rememberText(Text1, "before");
    clipboard.setText("keep me");
    boxes.answer(host::answer::Yes);
    bool restoredBeforeQuestion = false;
    boxes.onShow = [&](const host::ShownMessage&) {
        restoredBeforeQuestion = view.restores == 1;
    };
    // While the question and the naming dialog are up, further ticks are skipped.
    std::optional<bool> timerDuringDialog;
    onChoose = [&] {
        const int logged = clipboard.log.size();
        watcher.tick();
        EXPECT_EQ(clipboard.log.size(), logged);
        timerDuringDialog = Timer1.isActive();
        settings.textCaptureFile = newFile;
        return true;
    };

    watcher.tick();
    EXPECT_TRUE(restoredBeforeQuestion);
    EXPECT_EQ(chooseCalls, 1);
    EXPECT_EQ(timerDuringDialog, std::optional<bool>(false));
    EXPECT_TRUE(Timer1.isActive());
    // The text went to the chosen file at once; the tick ended at the question, so the
    // clipboard is emptied by the next one, which finds the text remembered.
    EXPECT_EQ(TempDir::readAll(newFile), QByteArray("keep me\r\n"));
    EXPECT_EQ(view.text3, newFile);
    EXPECT_TRUE(remembers(Text1, "keep me"));
    EXPECT_FALSE(clipboard.empty());

    watcher.tick();
    EXPECT_EQ(TempDir::readAll(newFile), QByteArray("keep me\r\n"));
    EXPECT_TRUE(clipboard.empty());
    EXPECT_EQ(boxes.shown.size(), 1);
}

TEST_F(TextCaptureTest,
       AFailedTextWithNoFileToGoToStaysOnTheClipboardUnrememberedAndIsNotAskedAgain) {
    struct Case {
        const char* name;
        std::function<bool()> dialog;
    };
    const QString unwritable = dir.file(QStringLiteral("missing/screen.TXT"));
    const Case cases[] = {
        {"the naming dialog cancelled",
         [] {
             return false;
         }},
        {"a file chosen that cannot be written either",
         [&] {
             settings.textCaptureFile = dir.file(QStringLiteral("also missing/chosen.txt"));
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.textCaptureFile = unwritable;
        rememberText(Text1, "before");
        boxes.shown.clear();
        chooseCalls = 0;
        clipboard.setText("no place for me");
        boxes.answer(host::answer::Yes);
        onChoose = c.dialog;

        watcher.tick();
        EXPECT_EQ(boxes.shown.size(), 1);
        EXPECT_EQ(chooseCalls, 1);
        EXPECT_TRUE(remembers(Text1, "before")) << "it is in no file: copied again, it is new";
        EXPECT_TRUE(Timer1.isActive());
        EXPECT_EQ(clipboard.log.back(), QStringLiteral("release"));
        // Polling goes on: the copy left on the clipboard is not offered again, so nothing
        // asks again.
        watcher.tick();
        EXPECT_EQ(boxes.shown.size(), 1);
        EXPECT_FALSE(clipboard.empty());
        EXPECT_FALSE(QFileInfo::exists(settings.textCaptureFile));
    }
}

TEST_F(TextCaptureTest, AnAppendThatFailsHalfWayLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        std::optional<QByteArray> before;
    };
    const Case cases[] = {{"existing file", QByteArray("old\r\n")}, {"new file", std::nullopt}};
    for (const Case& c : cases) {
        QFile::remove(settings.textCaptureFile);
        if (c.before)
            TempDir::write(settings.textCaptureFile, *c.before);
        rememberText(Text1, "Text1");
        clipboard.setText("a capture longer than the room left on the disk");
        boxes.answer(host::answer::Yes);
        {
            FileSizeLimit fullDisk(16);
            watcher.tick();
        }
        EXPECT_EQ(TempDir::exists(settings.textCaptureFile), c.before.has_value()) << c.name;
        if (c.before) {
            EXPECT_EQ(captured(), *c.before) << c.name;
        }
        clipboard.clear();
    }
    EXPECT_EQ(boxes.shown.size(), 2);
}

} // namespace
