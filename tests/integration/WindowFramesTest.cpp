// The program's windows under a real window manager (openbox, started for these tests when
// the display has none): the frames they ask for, where they stand, and pictures of them
// with their frames as a person sees them. Run at scale 1 and, with --scale=2, at scale 2.
#include "app/startfrm.h"
#include "core/Settings.h"
#include "host/qt/QtHelpViewer.h"
#include "host/qt/QtMessageBox.h"
#include "host/x11/X11WindowFrames.h"
#include "info/AboutBox.h"
#include "info/AboutBoxHost.h"
#include "tests/support/ScriptedHost.h"
#include "tests/support/WindowManager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

namespace wm = window_manager;

// _MOTIF_WM_HINTS: flags, functions, decorations, ...
constexpr std::uint32_t kMotifFunctionsGiven = 1;
constexpr std::uint32_t kMotifMinimise = 8, kMotifMaximise = 16, kMotifClose = 32;

bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void settle(int ms) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class WindowFrames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session = new wm::Session;
        x11Frames = host::X11WindowFrames::connect().release();
    }
    static void TearDownTestSuite() {
        delete x11Frames;
        x11Frames = nullptr;
        delete session;
        session = nullptr;
    }
    void SetUp() override {
        // tools/setup installs openbox: without it these tests cannot look at anything
        if (!session || session->name().isEmpty())
            FAIL() << "no window manager on the display, and openbox could not be started";
        if (session->name() != QLatin1String("Openbox"))
            GTEST_SKIP() << "the display runs " << session->name().toStdString() << ", not openbox";
    }

    // Waits until the window manager has put its frame round the window.
    // Once the window manager has framed the window and Qt knows the window's own size (a
    // message box is laid out after it is first shown: until then it is 1 pixel wide).
    static bool framed(QWidget* window) {
        return waitFor([&] {
            const QRect frame = window->frameGeometry();
            const QRect inside = window->geometry();
            return wm::cardinals(window->winId(), "_NET_FRAME_EXTENTS").size() == 4 &&
                   inside.width() > 1 && frame.width() > inside.width() && frame.contains(inside);
        });
    }

    // What the window asks of the window manager: no minimise, maximise or close.
    static void expectNoWindowButtons(QWidget* window, bool close, const std::string& what) {
        const std::vector<std::uint32_t> motif = wm::cardinals(window->winId(), "_MOTIF_WM_HINTS");
        ASSERT_GE(motif.size(), 3u) << what;
        EXPECT_TRUE(motif[0] & kMotifFunctionsGiven) << what;
        EXPECT_FALSE(motif[1] & kMotifMinimise) << what;
        EXPECT_FALSE(motif[1] & kMotifMaximise) << what;
        EXPECT_EQ(bool(motif[1] & kMotifClose), close) << what;
        // and what the window manager then allows: a fixed size cannot be maximised
        const QStringList allowed = wm::atoms(window->winId(), "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_FALSE(allowed.isEmpty()) << what;
        for (const char* action : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                                   "_NET_WM_ACTION_RESIZE"})
            EXPECT_FALSE(allowed.contains(QLatin1String(action))) << what << ": " << action;
    }

    static void expectOnTheScreen(QWidget* window, const std::string& what) {
        const QRect area = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << what << ": frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height() << " on " << area.width() << "x" << area.height();
    }

    // A picture of the window with its frame, from the screen itself.
    static void picture(QWidget* window, const char* name) {
        settle(300);
        const QRect frame = window->frameGeometry();
        const QPixmap shot =
            window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        ASSERT_FALSE(shot.isNull()) << name;
        const QString dir = QStringLiteral(SCREENSHOT_DIR);
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString file = QStringLiteral("%1/%2-openbox-scale%3.png")
                                 .arg(dir, QLatin1String(name))
                                 .arg(qApp->devicePixelRatio());
        EXPECT_TRUE(shot.save(file)) << file.toStdString();
    }

    // The frames as the program learns them: from the window manager, by the host.
    static host::WindowFrames& frames() { return *x11Frames; }

    // Centred as a person sees it: the middle of the window with its frame is the middle of
    // the screen, to a pixel; and it stood there from the start (`placed`: where it was put
    // before it was shown), not moved once framed.
    static void expectCentredByItsFrame(QWidget* window, QPoint placed, const std::string& what) {
        const QRect screen = window->screen()->geometry();
        const QRectF frame = window->frameGeometry();
        const QPointF off = frame.center() - QRectF(screen).center();
        EXPECT_LE(std::abs(off.x()), 1.0) << what << ": " << off.x() << " pixels off across";
        EXPECT_LE(std::abs(off.y()), 1.0) << what << ": " << off.y() << " pixels off down";
        EXPECT_EQ(window->geometry().topLeft(), placed) << what << ": moved once framed";
    }

    static inline wm::Session* session = nullptr;
    static inline host::X11WindowFrames* x11Frames = nullptr;
};

TEST_F(WindowFrames, TheMainWindowHasATitleWithoutButtonsAFixedSizeAndIsCentredByItsFrame) {
    ScriptedHost scripted{nullptr, nullptr, &frames()};
    Settings settings{scripted.files};
    startfrm window{scripted.host, settings};
    ASSERT_TRUE(window.startfrm_Load());
    const QPoint placed = window.geometry().topLeft();
    window.showAppendedTextFile(settings.textCaptureFile);
    window.showSavedImageFile(settings.bitmapBaseName + QStringLiteral("1.BMP"));
    ASSERT_TRUE(framed(&window));

    EXPECT_EQ(wm::atoms(window.winId(), "_NET_WM_WINDOW_TYPE").value(0),
              "_NET_WM_WINDOW_TYPE_NORMAL");
    expectNoWindowButtons(&window, false, "main window");
    expectOnTheScreen(&window, "main window");
    expectCentredByItsFrame(&window, placed, "main window");
    picture(&window, "main");
}

TEST_F(WindowFrames, TheAboutBoxIsCentredByItsFrameStaysOnTopAndComesBackFromMinimised) {
    AboutBoxHost about{frames()};
    about.showAboutBox();
    AboutBox* box = about.box();
    ASSERT_NE(box, nullptr);
    const QPoint placed = box->geometry().topLeft();
    ASSERT_TRUE(framed(box));
    expectCentredByItsFrame(box, placed, "about box");

    EXPECT_EQ(wm::atoms(box->winId(), "_NET_WM_WINDOW_TYPE").value(0),
              "_NET_WM_WINDOW_TYPE_DIALOG");
    EXPECT_TRUE(wm::atoms(box->winId(), "_NET_WM_STATE").contains("_NET_WM_STATE_ABOVE"));
    expectNoWindowButtons(box, false, "about box");
    expectOnTheScreen(box, "about box");
    picture(box, "about");

    // The window manager offers to minimise it all the same; "&About" then brings the
    // same box back.
    wm::askToMinimise(box->winId());
    ASSERT_TRUE(waitFor([&] { return box->isMinimized(); }));
    about.showAboutBox();
    EXPECT_EQ(about.box(), box);
    EXPECT_TRUE(waitFor([&] {
        const std::vector<std::uint32_t> state = wm::cardinals(box->winId(), "WM_STATE");
        return !box->isMinimized() && !state.empty() && state[0] == 1; // NormalState
    }));
    EXPECT_FALSE(wm::atoms(box->winId(), "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"));
}

TEST_F(WindowFrames, TheHelpWindowAndItsFrameFitTheScreen) {
    host::QtHelpViewer viewer{QStringLiteral("CAPTORIX")};
    viewer.show({QStringLiteral(CAPTORIX_HELP_FILE), 257, QStringLiteral("contents")});
    ASSERT_NE(viewer.window(), nullptr);
    ASSERT_TRUE(framed(viewer.window()));
    expectOnTheScreen(viewer.window(), "help window");
    picture(viewer.window(), "help");
}

TEST_F(WindowFrames, AShortMessageBoxIsWideEnoughForItsTitle) {
    struct Case {
        const char* name;
        QString prompt;
        int style;
        bool close; // closing it means an answer
    };
    const Case cases[] = {
        {"message", "Permission denied", 0, true},
        {"question", "Do you want to retry?", 36, false},
    };
    for (const Case& c : cases) {
        host::QtMessageBox boxes{QStringLiteral("CAPTORIX")};
        bool looked = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = nullptr;
            const bool shown = waitFor([&] {
                box = QApplication::activeModalWidget();
                return box && framed(box);
            });
            if (shown) {
                looked = true;
                expectNoWindowButtons(box, c.close, c.name);
                expectOnTheScreen(box, c.name);
                // the title, and beside it room for what a window manager puts there: an
                // icon and three buttons, each about a title bar's height, with the gaps
                // between them (openbox cut the title of a box 155 pixels wide to "CA… IX")
                const int titleBar = int(wm::cardinals(box->winId(), "_NET_FRAME_EXTENTS")[2] /
                                         qApp->devicePixelRatio());
                QFont bold = box->font();
                bold.setBold(true);
                const int title = QFontMetrics(bold).horizontalAdvance("CAPTORIX");
                EXPECT_GE(box->frameGeometry().width(), title + 5 * titleBar)
                    << c.name << ": title " << title << ", title bar " << titleBar;
                picture(box, c.name);
            }
            for (QAbstractButton* b :
                 box ? box->findChildren<QAbstractButton*>() : QList<QAbstractButton*>())
                if (b->isVisible()) {
                    b->click();
                    break;
                }
        });
        boxes.show(c.prompt, c.style, {});
        EXPECT_TRUE(looked) << c.name;
    }
}

} // namespace
