#include "capture/BitmapPrint.h"
#include "capture/BitmapSave.h"
#include "capture/CaptureEngine.h"
#include "capture/ClipboardWatcher.h"
#include "capture/Form2.h"
#include "capture/PollTimer.h"
#include "capture/RememberedText.h"
#include "capture/TextCapture.h"
#include "core/Settings.h"
#include "tests/support/FakeView.h"
#include "tests/support/ScriptedHost.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Four coloured quadrants, so that a page shows whether the picture is whole, in place and
// the right way round.
QImage quadrants(QSize size, QRgb topLeft = qRgb(220, 30, 30)) {
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width(), h = size.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool right = x >= w / 2, bottom = y >= h / 2;
            image.setPixel(x, y,
                           !right && !bottom  ? topLeft
                           : right && !bottom ? qRgb(30, 200, 40)
                           : !right           ? qRgb(30, 40, 210)
                                              : qRgb(230, 210, 20));
        }
    return image;
}

QSize screenSize() {
    return QGuiApplication::primaryScreen()->geometry().size();
}

// The watchdog fires as its timer would, without waiting ten seconds.
void fireWatchdog(Form2& window) {
    ASSERT_TRUE(QMetaObject::invokeMethod(&window.Timer1, "timeout"));
}

class BitmapPrintTest : public ::testing::Test, protected ScriptedHost {
protected:
    FakeView view;
    PollTimer Timer1; // the main window's poll timer
    BitmapPrint print{host, view, Timer1};

    void SetUp() override {
        Timer1.setInterval(200);
        Timer1.start();
    }
    bool polling() const { return Timer1.isActive(); }
    bool watchdogOn() const {
        return print.printWindow() && print.printWindow()->Timer1.isActive();
    }
    bool printWindowShown() const {
        return print.printWindow() && print.printWindow()->isVisible();
    }
};

TEST_F(BitmapPrintTest, PrintsThePrintWindowWithPollingPausedAndLeavesTheEmptyingToTheTick) {
    const QImage capture = quadrants({120, 80});
    clipboard.setPicture(capture);
    struct AtPrint {
        bool polling, watchdog, shown, maximised;
        QStringList log;
        QImage viewPicture;
        int repaints;
        QRect pictureGeometry;
        QSize windowSize;
        QWidget* window;
    };
    std::optional<AtPrint> at;
    printer.during = [&](QWidget& window) {
        auto& form2 = dynamic_cast<Form2&>(window);
        at = AtPrint{polling(),         form2.Timer1.isActive(),
                     form2.isVisible(), form2.windowState().testFlag(Qt::WindowMaximized),
                     clipboard.log,     view.shownPicture,
                     view.repaints,     form2.Picture1->geometry(),
                     form2.size(),      &window};
    };

    EXPECT_EQ(print.run(), TickStep::Captured);

    ASSERT_TRUE(at);
    EXPECT_FALSE(at->polling);
    EXPECT_TRUE(at->watchdog);
    EXPECT_EQ(printer.asked, 1) << "asked first whether a page can be printed";
    EXPECT_EQ(at->log, QStringList({"has 2", "picture"}));
    EXPECT_EQ(at->viewPicture, capture) << "the main window's picture holds the capture";
    EXPECT_EQ(at->repaints, 1);
    EXPECT_TRUE(at->shown);
    EXPECT_TRUE(at->maximised);
    EXPECT_EQ(at->pictureGeometry, QRect(QPoint(0, 0), capture.size()));
    EXPECT_EQ(at->windowSize, screenSize());
    EXPECT_EQ(at->window, print.printWindow());

    ASSERT_EQ(printer.pages.size(), 1);
    EXPECT_TRUE(polling());
    EXPECT_FALSE(watchdogOn());
    EXPECT_FALSE(printWindowShown());
    EXPECT_TRUE(print.printWindow()->Picture1->pixmap().isNull())
        << "the hidden print window keeps a copy of the picture";
    EXPECT_FALSE(clipboard.empty()) << "emptied by the tick, once printed";
    EXPECT_EQ(clipboard.log, at->log) << "nothing more asked of the clipboard after printing";
    EXPECT_TRUE(view.notPrinted.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(BitmapPrintTest, ThePageIsTheScreenWithThePictureTopLeftOnTheWindowBackground) {
    const QSize screen = screenSize();
    struct Case {
        const char* name;
        QSize picture;
    };
    const Case cases[] = {
        {"an active window", {screen.width() / 3, screen.height() / 2}},
        {"the whole screen", screen},
        {"larger than the screen, cut at the right and bottom", screen + QSize(150, 90)},
        {"one pixel", {1, 1}},
    };
    Form2* window = nullptr;
    for (const Case& c : cases) {
        printer.pages.clear();
        const QImage capture = quadrants(c.picture);
        clipboard.setPicture(capture);
        print.run();
        if (!window)
            window = print.printWindow();
        EXPECT_EQ(print.printWindow(), window) << c.name << ": one print window, kept";

        ASSERT_EQ(printer.pages.size(), 1) << c.name;
        const QImage page = printer.pages[0].convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(page.size(), screen) << c.name;
        const QRect shown = QRect(QPoint(0, 0), c.picture) & page.rect();
        EXPECT_EQ(page.copy(shown), capture.copy(shown)) << c.name;
        const QRgb background = window->palette().color(QPalette::Window).rgb();
        if (shown.right() < page.width() - 1) {
            EXPECT_EQ(page.pixel(page.width() - 1, 0), background) << c.name;
        }
        if (shown.bottom() < page.height() - 1) {
            EXPECT_EQ(page.pixel(0, page.height() - 1), background) << c.name;
        }
    }
}

// A picture that is not printed stays on the clipboard, the status says why (but for one that
// cannot even be read, which is no capture), and polling resumes at once.
TEST_F(BitmapPrintTest, APictureNotPrintedStaysOnTheClipboardAndPollingResumesAtOnce) {
    struct Case {
        const char* name;
        QString cannot, refuses;      // what the printer says
        const char* failingClipboard; // nullptr: none
        QStringList log;
        bool shown; // the print window was shown
        QStringList told;
    };
    const Case cases[] = {
        {"no page can be printed",
         QStringLiteral("no default printer"),
         {},
         nullptr,
         {"has 2"},
         false,
         {QStringLiteral("no default printer")}},
        {"the page is refused",
         {},
         QStringLiteral("printer q refused the page (no reason given)"),
         nullptr,
         {"has 2", "picture"},
         true,
         {QStringLiteral("printer q refused the page (no reason given)")}},
        {"the picture cannot be read", {}, {}, "picture", {"has 2", "picture"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Timer1.start();
        clipboard.log.clear();
        clipboard.failing.clear();
        if (c.failingClipboard)
            clipboard.failing = {QString::fromLatin1(c.failingClipboard)};
        printer.cannot = c.cannot;
        printer.refuses = c.refuses;
        view.notPrinted.clear();
        bool shown = false;
        printer.during = [&](QWidget& window) {
            shown = window.isVisible();
        };
        clipboard.setPicture(quadrants({40, 30}));

        EXPECT_EQ(print.run(), TickStep::Refused);

        EXPECT_EQ(clipboard.log, c.log);
        EXPECT_FALSE(clipboard.empty());
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(printer.pages.isEmpty());
        EXPECT_EQ(view.notPrinted, c.told);
        EXPECT_TRUE(polling());
        EXPECT_FALSE(watchdogOn());
        EXPECT_FALSE(printWindowShown());
        EXPECT_TRUE(boxes.shown.isEmpty());
        clipboard.failing.clear();
        clipboard.clear();
    }
}

// The watchdog is the last resort for a run that hangs: each of its ticks turns polling on and
// hides the print window, for as long as no run has ended.
TEST_F(BitmapPrintTest, TheWatchdogRestoresPollingAndHidesThePrintWindowOfARunThatHangs) {
    bool restored = false;
    printer.during = [&](QWidget& window) {
        auto& form2 = dynamic_cast<Form2&>(window);
        for (int tick = 1; tick <= 2; ++tick) {
            form2.show();
            fireWatchdog(form2);
            restored = polling() && !form2.isVisible() && form2.Timer1.isActive();
            Timer1.stop();
        }
    };
    clipboard.setPicture(quadrants({40, 30}));
    print.run();
    EXPECT_TRUE(restored);
    EXPECT_EQ(printer.pages.size(), 1);
    EXPECT_TRUE(polling());
    EXPECT_FALSE(watchdogOn()) << "a run that ends switches the watchdog off";
}

TEST_F(BitmapPrintTest, WithoutABitmapOnlyTheTimersAreSet) {
    struct Case {
        const char* name;
        std::optional<QByteArray> text;
        bool failingQuery;
    };
    const Case cases[] = {
        {"empty clipboard", std::nullopt, false},
        {"text only", QByteArray("some text"), false},
        {"clipboard busy", QByteArray("some text"), true},
    };
    for (const Case& c : cases) {
        clipboard.log.clear();
        clipboard.failing.clear();
        if (c.failingQuery)
            clipboard.failing = {QStringLiteral("has 2")};
        if (c.text)
            clipboard.setText(*c.text);
        Timer1.stop();

        EXPECT_EQ(print.run(), TickStep::Continue) << c.name;

        EXPECT_EQ(clipboard.log, QStringList{"has 2"}) << c.name;
        EXPECT_EQ(clipboard.empty(), !c.text) << c.name << ": the clipboard is left alone";
        EXPECT_TRUE(polling()) << c.name;
        EXPECT_EQ(print.printWindow(), nullptr) << c.name << ": no print window yet";
        EXPECT_TRUE(printer.pages.isEmpty()) << c.name;
        EXPECT_EQ(view.repaints, 0) << c.name;
        clipboard.clear();
    }
}

// The print routine as the poll tick calls it, with the text and bitmap steps around it.
class BitmapPrintTick : public ::testing::Test, protected ScriptedHost {
protected:
    Settings settings{files, ProgramPaths::fromReportedFolder(dir.path())};
    FakeView view;
    RememberedText Text1;
    PollTimer Timer1;
    // The engine the main window owns, with the naming commands scripted.
    CaptureEngine engine{host,
                         settings,
                         view,
                         Timer1,
                         Text1,
                         CaptureEngine::Commands{[] { return false; },
                                                 [] {
                                                 }}};
    ClipboardWatcher& watcher = engine.watcher();
    BitmapPrint& print = engine.printing();

    void SetUp() override {
        settings.bitmapBaseName = dir.file(QStringLiteral("screen"));
        settings.textCaptureFile = dir.file(QStringLiteral("screen.TXT"));
        Timer1.setInterval(200);
        Timer1.start();
        watcher.begin();
    }
    QStringList bmpFiles() const {
        return QDir(dir.path()).entryList({QStringLiteral("*.BMP")}, QDir::Files, QDir::Name);
    }
    QImage page(int n) const { return printer.pages.at(n).convertToFormat(QImage::Format_RGB32); }
    // Whether the page shows the picture in its top-left corner.
    bool shows(int n, const QImage& picture) const {
        return page(n).copy(picture.rect()) == picture;
    }
};

TEST_F(BitmapPrintTick, EachOutputOptionSavesAndPrintsBitmapsOnlyAsItSays) {
    struct Case {
        const char* name;
        OutputOption option;
        bool withText, withBitmap;
        bool printed, saved;
    };
    const Case cases[] = {
        {"bitmap, print", OutputOption::PrintToPrinter, false, true, true, false},
        {"bitmap, save", OutputOption::SaveToFile, false, true, false, true},
        {"bitmap, both", OutputOption::BothPrintAndSave, false, true, true, true},
        {"text, print", OutputOption::PrintToPrinter, true, false, false, false},
        {"text, both", OutputOption::BothPrintAndSave, true, false, false, false},
        {"text and bitmap, print", OutputOption::PrintToPrinter, true, true, true, false},
        {"text and bitmap, both", OutputOption::BothPrintAndSave, true, true, true, true},
    };
    const QImage capture = quadrants({30, 20});
    const QString first = dir.file(QStringLiteral("screen1.BMP"));
    int texts = 0;
    for (const Case& c : cases) {
        QFile::remove(first);
        settings.bitmapCounter.clear();
        printer.pages.clear();
        view.text5.clear();
        std::optional<bool> savedBeforePrinting;
        printer.during = [&](QWidget&) {
            savedBeforePrinting = QFile::exists(first);
        };
        view.option = c.option;
        if (c.withText)
            clipboard.setText(QByteArray("text for ") + c.name);
        if (c.withBitmap)
            clipboard.setPicture(capture);

        watcher.tick();

        EXPECT_EQ(printer.pages.size(), c.printed ? 1 : 0) << c.name;
        if (c.printed && !printer.pages.isEmpty()) {
            EXPECT_TRUE(shows(0, capture)) << c.name;
        }
        EXPECT_EQ(bmpFiles(), c.saved ? QStringList{"screen1.BMP"} : QStringList()) << c.name;
        EXPECT_EQ(settings.bitmapCounter, c.saved ? QStringLiteral("1") : QString()) << c.name;
        if (c.printed && c.saved) {
            EXPECT_EQ(savedBeforePrinting, true) << c.name << ": saved first, then printed";
        }
        texts += c.withText;
        EXPECT_EQ(TempDir::readAll(settings.textCaptureFile).count("\r\n"), texts) << c.name;
        EXPECT_TRUE(clipboard.empty()) << c.name;
        EXPECT_TRUE(Timer1.isActive()) << c.name;
    }
    EXPECT_TRUE(boxes.shown.isEmpty());
}

TEST_F(BitmapPrintTick, ABitmapCopiedWhilePrintingWaitsForTheNextTick) {
    const QImage first = quadrants({30, 20}), second = quadrants({50, 40}, qRgb(250, 120, 200));
    clipboard.setPicture(first);
    int prints = 0;
    printer.during = [&](QWidget&) {
        if (++prints == 1)
            clipboard.setPicture(second);
    };

    watcher.tick();
    ASSERT_EQ(printer.pages.size(), 1);
    EXPECT_TRUE(shows(0, first));
    EXPECT_FALSE(clipboard.empty()) << "the tick must not empty away what came while printing";

    watcher.tick();
    ASSERT_EQ(printer.pages.size(), 2);
    EXPECT_TRUE(shows(1, second));
    EXPECT_TRUE(clipboard.empty());
    EXPECT_EQ(prints, 2);
}

// A picture that is not printed is left on the clipboard (also once saved, with "Both"), the
// next copy is taken at once, and the picture is not saved or printed again meanwhile.
TEST_F(BitmapPrintTick, APictureNotPrintedIsLeftOnTheClipboardAndWhatComesNextIsTakenAtOnce) {
    for (const OutputOption option :
         {OutputOption::PrintToPrinter, OutputOption::BothPrintAndSave}) {
        const bool both = option == OutputOption::BothPrintAndSave;
        SCOPED_TRACE(both ? "both" : "print");
        view.option = option;
        printer.cannot = QStringLiteral("no default printer");
        printer.pages.clear();
        view.notPrinted.clear();
        for (const QString& f : bmpFiles())
            QFile::remove(dir.file(f));
        settings.bitmapCounter.clear();
        clipboard.log.clear();
        clipboard.setPicture(quadrants({30, 20}));

        watcher.tick();
        EXPECT_FALSE(clipboard.empty());
        EXPECT_EQ(clipboard.log.back(), QStringLiteral("release"));
        EXPECT_EQ(view.notPrinted, QStringList{printer.cannot});
        EXPECT_EQ(bmpFiles(), both ? QStringList{"screen1.BMP"} : QStringList());
        EXPECT_TRUE(Timer1.isActive());
        watcher.tick();
        EXPECT_EQ(bmpFiles(), both ? QStringList{"screen1.BMP"} : QStringList()) << "saved again";
        EXPECT_EQ(view.notPrinted.size(), 1) << "tried again";

        printer.cannot.clear();
        const QByteArray text = both ? "copied after it, both" : "copied after it, print";
        clipboard.setText(text);
        watcher.tick();
        EXPECT_TRUE(TempDir::readAll(settings.textCaptureFile).endsWith(text + "\r\n"));
        EXPECT_TRUE(clipboard.empty());
    }
}

TEST_F(BitmapPrintTick, APictureThatCannotBeReadIsLeftOnTheClipboardAndNotTriedAgain) {
    clipboard.failing = {QStringLiteral("picture")};
    clipboard.setPicture(quadrants({30, 20}));
    watcher.tick();
    EXPECT_EQ(clipboard.log, QStringList({"has 1", "has 2", "picture", "release"}));
    EXPECT_FALSE(clipboard.empty()) << "not captured: still there to be pasted";
    clipboard.log.clear();
    watcher.tick();
    EXPECT_EQ(clipboard.log, QStringList({"has 1", "has 2", "release"}));
    EXPECT_TRUE(printer.pages.isEmpty());
    EXPECT_TRUE(boxes.shown.isEmpty());
}

} // namespace
