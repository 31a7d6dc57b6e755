// The windows as a person sees them on the test display, measured in their pictures at the
// scale the run is given (1, and with --scale=1.5 and --scale=2 again): nothing cut off,
// every border there, no strip of another colour, the rule one level band, the icon drawn at
// the screen's pixels. The pictures are left in build/screenshots for looking at.
#include "app/ProgramIcon.h"
#include "app/startfrm.h"
#include "core/Centring.h"
#include "core/Settings.h"
#include "core/Twips.h"
#include "host/x11/X11WindowFrames.h"
#include "info/AboutBox.h"
#include "info/AboutBoxHost.h"
#include "tests/support/ScriptedHost.h"
#include "tests/support/WindowManager.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

qreal scale() {
    return qApp->devicePixelRatio();
}

// A length in logical pixels as whole screen pixels.
int px(qreal logical) {
    return static_cast<int>(std::floor(logical * scale()));
}

void save(const QImage& picture, const char* name) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
    const QString file =
        QStringLiteral(SCREENSHOT_DIR "/%1-scale%2.png").arg(QLatin1String(name)).arg(scale());
    EXPECT_TRUE(picture.save(file)) << file.toStdString();
}

int lightness(QRgb c) {
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

int difference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// A member's place in a picture of its window, in screen pixels (whole ones inside it).
QRect inPicture(const QWidget* member, const QWidget* window) {
    const QRect r(member->mapTo(window, QPoint()), member->size());
    return QRect(QPoint(static_cast<int>(std::ceil(r.left() * scale())),
                        static_cast<int>(std::ceil(r.top() * scale()))),
                 QPoint(px(r.left() + r.width()) - 1, px(r.top() + r.height()) - 1));
}

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override {
        m_frames = host::X11WindowFrames::connect();
        ASSERT_NE(m_frames, nullptr);
    }

    std::unique_ptr<host::X11WindowFrames> m_frames;
};

// An option button shows all of its indicator and its text: drawn at its design size it is
// exactly what it is with room to spare around it (taller by the same at top and bottom, so
// that what is centred stays in place, and wider at the right).
TEST_F(Screenshot, TheOptionButtonsCutNothingOff) {
    ScriptedHost scripted{nullptr, nullptr, m_frames.get()};
    Settings settings{scripted.files};
    startfrm window{scripted.host, settings};
    ASSERT_TRUE(window.startfrm_Load());
    settle(200);
    for (QRadioButton* option : {window.Option1, window.Option2, window.Option3}) {
        const std::string name = option->objectName().toStdString();
        const QRect design = option->geometry();
        const QImage shown = option->grab().toImage();
        constexpr int kRoom = 4;
        option->setGeometry(design.adjusted(0, -kRoom, 10 * kRoom, kRoom));
        const QImage roomy = option->grab().toImage();
        option->setGeometry(design);

        const int w = px(design.width()), h = px(design.height()), down = px(kRoom);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += difference(shown.pixel(x, y), roomy.pixel(x, y + down)) > 24;
        EXPECT_EQ(differing, 0) << name << ": " << differing << " pixels cut off or moved";
        // and all of it inside the frame
        EXPECT_TRUE(window.Options->rect().contains(design)) << name;
        save(shown, ("option-" + name).c_str());
    }
    save(window.grab().toImage(), "main");
}

TEST_F(Screenshot, TheOptionFrameShowsItsRightHandLine) {
    ScriptedHost scripted{nullptr, nullptr, m_frames.get()};
    Settings settings{scripted.files};
    startfrm window{scripted.host, settings};
    ASSERT_TRUE(window.startfrm_Load());
    settle(200);
    const QImage picture = window.grab().toImage();
    // The frame reaches past the client area's right edge; the last columns the window shows
    // carry its line, darker than the inside of the frame (beside its left-hand line), all the
    // way down its side (the rounded corners and the title left out).
    const QRect client = inPicture(window.client, &window);
    const QRect frame = inPicture(window.Options, &window);
    const int right = client.right();
    const int band = std::max(2, px(2));
    int missing = 0, rows = 0;
    for (int y = frame.top() + px(20); y <= frame.bottom() - px(6); ++y, ++rows) {
        const int inside = lightness(picture.pixel(frame.left() + px(4), y));
        int darkest = 255;
        for (int x = right - band + 1; x <= right; ++x)
            darkest = std::min(darkest, lightness(picture.pixel(x, y)));
        missing += darkest > inside - 20;
    }
    EXPECT_GT(rows, 0);
    EXPECT_EQ(missing, 0) << missing << " of " << rows << " rows of the right-hand side "
                          << "have no line";
}

// The icon is the picture drawn for the screen's pixels, not a smaller one enlarged.
TEST_F(Screenshot, TheProgramIconIsDrawnAtTheScreensPixels) {
    ScriptedHost scripted{nullptr, nullptr, m_frames.get()};
    Settings settings{scripted.files};
    startfrm window{scripted.host, settings};
    ASSERT_TRUE(window.startfrm_Load());
    settle(200);
    const QImage picture = window.grab().toImage();
    const QRect place = inPicture(window.Image1, &window);
    const int size = static_cast<int>(std::lround(window.Image1->width() * scale()));

    QImage expected(size, size, QImage::Format_ARGB32);
    expected.fill(picture.pixel(place.topLeft())); // the SVG leaves that corner clear
    QPainter p(&expected);
    p.drawImage(0, 0, program_icon::image(size));
    p.end();

    int differing = 0;
    for (int y = 0; y < size && y < place.height(); ++y)
        for (int x = 0; x < size && x < place.width(); ++x)
            differing += difference(picture.pixel(place.left() + x, place.top() + y),
                                    expected.pixel(x, y)) > 16;
    EXPECT_EQ(differing, 0) << differing << " of " << size * size
                            << " pixels differ from the icon drawn at " << size << " pixels";
    save(picture.copy(place), "icon");
}

class ScreenshotAboutBox : public Screenshot {
protected:
    void SetUp() override {
        Screenshot::SetUp();
        m_owner = std::make_unique<AboutBoxHost>(*m_frames);
        m_owner->showAboutBox();
        m_box = m_owner->box();
        ASSERT_NE(m_box, nullptr);
        settle(200);
        m_picture = m_box->grab().toImage();
    }

    std::unique_ptr<AboutBoxHost> m_owner;
    AboutBox* m_box = nullptr;
    QImage m_picture;
};

TEST_F(ScreenshotAboutBox, EveryLabelStandsOnTheBoxsOwnColour) {
    const QRgb yellow = qRgb(255, 255, 192);
    for (QLabel* label : m_box->findChildren<QLabel*>()) {
        if (label == m_box->Pic_ApplicationIcon)
            continue;
        const QRect r = inPicture(label, m_box);
        std::map<QRgb, int> colours;
        int white = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb c = m_picture.pixel(x, y) | 0xff000000;
                ++colours[c];
                white += c == qRgb(255, 255, 255);
            }
        const auto commonest =
            std::max_element(colours.begin(), colours.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        const std::string name = label->objectName().toStdString();
        EXPECT_EQ(commonest->first, yellow) << name;
        EXPECT_EQ(white, 0) << name << ": " << white << " white pixels behind the text";
    }
    save(m_picture, "about");
}

TEST_F(ScreenshotAboutBox, TheRuleIsOneLevelBand) {
    const QLine line = m_box->lin_HorizontalLine1->line();
    // The dark rows of each column along the rule, well inside its ends.
    std::set<std::set<int>> bands;
    for (int x = px(line.x1()) + 4; x <= px(line.x2()) - 4; ++x) {
        std::set<int> dark;
        for (int y = px(line.y1() - 8); y <= px(line.y2() + 8); ++y)
            if (lightness(m_picture.pixel(x, y)) < 64)
                dark.insert(y);
        bands.insert(dark);
    }
    ASSERT_EQ(bands.size(), 1u) << "the rule steps: its columns cover " << bands.size()
                                << " different sets of rows";
    const std::set<int>& rows = *bands.begin();
    const long width = std::max(1L, std::lround(m_box->lin_HorizontalLine1->lineWidth() * scale()));
    EXPECT_EQ(long(rows.size()), width);
    EXPECT_EQ(*rows.rbegin() - *rows.begin() + 1, int(rows.size())) << "not one band";
    save(m_picture.copy(px(line.x1()) - 8, px(line.y1() - 8), px(60), px(18)), "rule");
}

// Without a window manager nothing frames the windows: they stand where they always have,
// centred by their own size.
TEST_F(Screenshot, WithoutAWindowManagerTheWindowsStandWhereTheyAlwaysHave) {
    if (window_manager::running())
        GTEST_SKIP() << "a window manager runs on the display";
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    ScriptedHost scripted{nullptr, nullptr, m_frames.get()};
    Settings settings{scripted.files};
    startfrm window{scripted.host, settings};
    ASSERT_TRUE(window.startfrm_Load());
    EXPECT_EQ(m_frames->frameOf(*window.windowHandle()), std::nullopt);
    EXPECT_EQ(window.geometry().topLeft(),
              screen.topLeft() + centring::mainWindowAt(screen.size(), window.size()));

    AboutBoxHost owner{*m_frames};
    owner.showAboutBox();
    ASSERT_NE(owner.box(), nullptr);
    const QPoint at = centring::aboutBoxAt(
        QSize(int(twips::fromPixels(screen.width())), int(twips::fromPixels(screen.height()))),
        QSize(AboutBox::kWidthTwips, AboutBox::kHeightTwips));
    EXPECT_EQ(owner.box()->geometry().topLeft(),
              screen.topLeft() + QPoint(twips::toPixels(at.x()), twips::toPixels(at.y())));
}

} // namespace
