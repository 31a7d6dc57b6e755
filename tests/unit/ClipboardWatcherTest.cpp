// When ticks run: at once for a new owner while the poll timer runs, never while it is paused
// or while a tick runs, and with no wake-ups while nothing owns the clipboard. What a tick
// runs: its steps in order for each option and content, past the clipboard's failures.
#include "capture/ClipboardWatcher.h"
#include "capture/BitmapPrint.h"
#include "capture/BitmapSave.h"
#include "capture/CaptureEngine.h"
#include "capture/CaptureHistory.h"
#include "capture/Form2.h"
#include "capture/PollTimer.h"
#include "capture/RememberedText.h"
#include "capture/TextCapture.h"
#include "core/Settings.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeView.h"
#include "tests/support/Remembered.h"
#include "tests/support/ScriptedHost.h"
#include "tests/unit/TickFixture.h"

#include <QFileInfo>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

class ClipboardWatcherTest : public ::testing::Test, protected ScriptedHost {
protected:
    Settings settings{files, ProgramPaths::fromReportedFolder(dir.path())};
    FakeView view;
    RememberedText Text1;
    PollTimer Timer1;
    std::function<void()> onChoose;
    // The engine the main window owns, with the naming commands scripted.
    CaptureEngine engine{host,
                         settings,
                         view,
                         Timer1,
                         Text1,
                         CaptureEngine::Commands{[this] {
                                                     if (onChoose)
                                                         onChoose();
                                                     return false;
                                                 },
                                                 [] {
                                                 }}};
    ClipboardWatcher& watcher = engine.watcher();
    BitmapPrint& print = engine.printing();

    void SetUp() override {
        clipboard.follows = true;
        settings.textCaptureFile = dir.file(QStringLiteral("screen.TXT"));
        settings.bitmapBaseName = dir.file(QStringLiteral("screen"));
        QObject::connect(&Timer1, &PollTimer::timeout, [this] { watcher.tick(); });
        Timer1.start();
        watcher.begin();
    }
    // Another program copies: the clipboard holds the text and tells of its new owner.
    void copy(const QByteArray& data) {
        clipboard.setText(data);
        clipboard.tellNewOwner();
    }
    QByteArray captured() const { return TempDir::readAll(settings.textCaptureFile); }
    int reads() const { return int(clipboard.log.count(QStringLiteral("text"))); }
};

TEST_F(ClipboardWatcherTest, EachNewOwnerIsTakenAtOnceAndNothingWakesWhileTheClipboardIsEmpty) {
    EXPECT_TRUE(Timer1.isActive());
    EXPECT_FALSE(Timer1.firing()) << "nothing owns the clipboard: no polling";
    for (const char* t : {"one", "two", "three"}) {
        copy(t);
        EXPECT_FALSE(Timer1.firing()) << t;
    }
    EXPECT_EQ(captured(), QByteArray("one\r\ntwo\r\nthree\r\n"));
    EXPECT_EQ(clipboard.log.back(), QStringLiteral("clear"));
}

TEST_F(ClipboardWatcherTest, NoTickWhileThePollTimerIsPausedTheFirstTickAfterTakesTheCopy) {
    Timer1.stop();
    copy("while paused");
    EXPECT_EQ(reads(), 0);
    EXPECT_FALSE(Timer1.firing());
    Timer1.start();
    EXPECT_TRUE(Timer1.firing()) << "the copy waits for the regular poll";
    ASSERT_TRUE(QMetaObject::invokeMethod(&Timer1, "timeout"));
    EXPECT_EQ(captured(), QByteArray("while paused\r\n"));
    EXPECT_FALSE(Timer1.firing());
}

TEST_F(ClipboardWatcherTest, ACopyDuringATicksQuestionGetsItsOwnTickOnceTheTickIsOver) {
    settings.textCaptureFile = dir.file(QStringLiteral("missing/screen.TXT"));
    const QString chosen = dir.file(QStringLiteral("chosen.txt"));
    boxes.answer(host::answer::Yes);
    int readsInDialog = -1;
    onChoose = [&] {
        settings.textCaptureFile = chosen;
        copy("copied during the dialog");
        readsInDialog = reads();
    };
    copy("fails first");
    EXPECT_EQ(readsInDialog, 1) << "no tick inside the tick";
    EXPECT_TRUE(runUntil([&] { return !captured().isEmpty(); }, 2000));
    EXPECT_EQ(TempDir::readAll(chosen), QByteArray("copied during the dialog\r\n"));
}

TEST_F(ClipboardWatcherTest, WhatAKeeperPutsBackIsLeftWithItAndNeverCapturedAgain) {
    view.option = OutputOption::SaveToFile;
    QImage picture(6, 5, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const auto putBack = [&](host::PutBack as, const QByteArray& text) {
        clipboard.putBackAs = as;
        copy(text);
        clipboard.putBackAs = host::PutBack::No;
    };
    copy("older");
    copy("newer");
    clipboard.setPicture(picture);
    clipboard.tellNewOwner();
    ASSERT_EQ(captured(), QByteArray("older\r\nnewer\r\n"));
    ASSERT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("screen1.BMP"))));

    // Entries it took from the clipboard, the newest or an older one, a picture as a text:
    // left with it, nothing written, nothing saved.
    for (const QByteArray& text : {QByteArray("newer"), QByteArray("older")}) {
        putBack(host::PutBack::AfterCapture, text);
        EXPECT_EQ(clipboard.log.back(), QStringLiteral("release")) << text.constData();
    }
    clipboard.putBackAs = host::PutBack::AfterCapture;
    clipboard.setPicture(picture);
    clipboard.tellNewOwner();
    clipboard.putBackAs = host::PutBack::No;
    EXPECT_EQ(clipboard.log.back(), QStringLiteral("release"));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("screen2.BMP"))));
    // What it held before the start, put back after the start's emptying: never captured.
    // Nor when it puts that back again later, after a capture (a keeper that had not yet
    // taken the capture into its history).
    putBack(host::PutBack::AfterStart, "from before the start");
    EXPECT_EQ(clipboard.log.back(), QStringLiteral("release"));
    putBack(host::PutBack::AfterCapture, "from before the start");
    EXPECT_EQ(clipboard.log.back(), QStringLiteral("release"));
    EXPECT_EQ(captured(), QByteArray("older\r\nnewer\r\n"));
    EXPECT_FALSE(Timer1.firing()) << "nothing waits";

    // Anything new, put there by whoever, is captured; the user's repeat of the last text is
    // written once and emptied as usual.
    putBack(host::PutBack::AfterCapture, "new, from a program that had the clipboard");
    copy("new, from a program that had the clipboard");
    EXPECT_EQ(clipboard.log.back(), QStringLiteral("clear"));
    EXPECT_EQ(captured(),
              QByteArray("older\r\nnewer\r\nnew, from a program that had the clipboard\r\n"));
}

// parcellite puts back the last entry it saw, which can stay the same for hundreds of
// captures when every copy is emptied before it looks.
TEST_F(ClipboardWatcherTest, AnEntryAKeeperKeepsPuttingBackStaysKnownHoweverManyCapturesFollow) {
    copy("the keeper's entry");
    QByteArray expected = "the keeper's entry\r\n";
    for (int i = 0; i < int(CaptureHistory::kKept) * 2; ++i) {
        const QByteArray text = "copy " + QByteArray::number(i);
        copy(text);
        expected += text + "\r\n";
        clipboard.putBackAs = host::PutBack::AfterCapture;
        copy("the keeper's entry");
        clipboard.putBackAs = host::PutBack::No;
        ASSERT_EQ(clipboard.log.back(), QStringLiteral("release")) << i;
    }
    EXPECT_EQ(captured(), expected);
}

TEST_F(ClipboardWatcherTest, NoDecodedPictureIsKeptOnceItIsSavedAndPrinted) {
    view.option = OutputOption::BothPrintAndSave;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    clipboard.setPicture(picture);
    clipboard.tellNewOwner();
    ASSERT_EQ(printer.pages.size(), 1);
    ASSERT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("screen1.BMP"))));
    EXPECT_TRUE(view.picture().isNull()) << "the window still holds the picture";
    ASSERT_NE(print.printWindow(), nullptr);
    EXPECT_TRUE(print.printWindow()->Picture1->pixmap().isNull())
        << "the print window still holds it";
}

TEST_F(ClipboardWatcherTest, AfterTheWatchdogAnEmptyClipboardIsLeftAsAnEmptyTickLeavesIt) {
    // A print run that hangs: the watchdog fires in the middle of it.
    printer.during = [&](QWidget&) {
        ASSERT_TRUE(QMetaObject::invokeMethod(&print.printWindow()->Timer1, "timeout"));
        printer.during = nullptr;
    };
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    clipboard.setPicture(picture);
    clipboard.tellNewOwner();
    ASSERT_NE(print.printWindow(), nullptr);
    EXPECT_TRUE(Timer1.isActive());
    EXPECT_TRUE(runUntil([&] { return !print.printWindow()->Timer1.isActive(); }, 2000))
        << "the run's end switches the watchdog off";
    EXPECT_FALSE(Timer1.firing());
}

TEST_F(ClipboardWatcherTest, ClipboardsThatCannotFollowTheirOwnerArePolledAlways) {
    clipboard.follows = false;
    watcher.tick();
    EXPECT_TRUE(Timer1.firing());
}

class ClipboardWatcherTick : public TickFixture {};

// Nothing is remembered at the start: a first copy of the window design's placeholder text is
// a copy like any other.
TEST_F(ClipboardWatcherTick, TheFirstTextIsCapturedWhateverItSays) {
    clipboard.setText("Text1");
    watcher.tick();
    EXPECT_EQ(TempDir::readAll(settings.textCaptureFile), QByteArray("Text1\r\n"));
    EXPECT_TRUE(clipboard.empty());
}

TEST_F(ClipboardWatcherTick, RunsItsStepsInOrderForEachOptionAndContent) {
    struct Case {
        const char* name;
        OutputOption option;
        bool text;
        bool picture;
        QStringList log;
    };
    const Case cases[] = {
        {"empty, print", OutputOption::PrintToPrinter, false, false, {"has 1", "print", "release"}},
        {"empty, save", OutputOption::SaveToFile, false, false, {"has 1", "has 2", "release"}},
        {"empty, both",
         OutputOption::BothPrintAndSave,
         false,
         false,
         {"has 1", "has 2", "print", "release"}},
        {"text, print",
         OutputOption::PrintToPrinter,
         true,
         false,
         {"has 1", "text", "print", "clear"}},
        {"text, save", OutputOption::SaveToFile, true, false, {"has 1", "text", "has 2", "clear"}},
        {"bitmap, print", OutputOption::PrintToPrinter, false, true, {"has 1", "print", "clear"}},
        {"bitmap, save",
         OutputOption::SaveToFile,
         false,
         true,
         {"has 1", "has 2", "save", "clear"}},
        {"text and bitmap, both",
         OutputOption::BothPrintAndSave,
         true,
         true,
         {"has 1", "text", "has 2", "save", "print", "clear"}},
    };
    int texts = 0;
    for (const Case& c : cases) {
        clipboard.log.clear();
        view.option = c.option;
        if (c.text)
            clipboard.setText(QByteArray("capture ") + c.name);
        if (c.picture)
            clipboard.setPicture(bitmap());
        watcher.tick();
        EXPECT_EQ(clipboard.log, c.log) << c.name;
        EXPECT_TRUE(clipboard.empty()) << c.name;
        texts += c.text;
    }
    EXPECT_EQ(captured().count("\r\n"), texts);
    EXPECT_TRUE(Timer1.isActive());
}

TEST_F(ClipboardWatcherTick, IgnoresEachClipboardFailureAndGoesOnWithTheNextStep) {
    struct Case {
        const char* failing;
        QStringList log;
        bool written;
    };
    const Case cases[] = {
        {"has 1", {"has 1", "has 2", "save", "print", "clear"}, false},
        {"text", {"has 1", "text", "has 2", "save", "print", "clear"}, false},
        {"has 2", {"has 1", "text", "has 2", "print", "clear"}, true},
        {"clear", {"has 1", "text", "has 2", "save", "print", "clear"}, true},
    };
    view.option = OutputOption::BothPrintAndSave;
    for (const Case& c : cases) {
        QFile::remove(settings.textCaptureFile);
        rememberText(Text1, "Text1");
        clipboard.log.clear();
        clipboard.failing = {QString::fromLatin1(c.failing)};
        clipboard.setText("some text");
        clipboard.setPicture(bitmap());
        watcher.tick();
        EXPECT_EQ(clipboard.log, c.log) << c.failing;
        EXPECT_EQ(captured(), c.written ? QByteArray("some text\r\n") : QByteArray()) << c.failing;
        EXPECT_TRUE(boxes.shown.isEmpty()) << c.failing;
    }
}

TEST_F(ClipboardWatcherTick, ABitmapSaveThatEndsTheTickLeavesPrintingAndTheClipboardAlone) {
    view.option = OutputOption::BothPrintAndSave;
    saveResult = TickStep::TickEnded;
    clipboard.setPicture(bitmap());
    watcher.tick();
    EXPECT_EQ(clipboard.log, QStringList({"has 1", "has 2", "save"}));
    EXPECT_FALSE(clipboard.empty());
}

} // namespace
