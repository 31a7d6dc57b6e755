// The two centring formulas: the main window's, in pixels with the half twip passed on, and
// the about box's, in twips with the remainder of the halving dropped; both centre the window
// with the frame a window manager puts round it.
#include "core/Centring.h"

#include <QRectF>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

TEST(CentringMainWindow, CentresByTheFormulaAlsoOnAScreenSmallerThanTheWindow) {
    struct Case {
        QSize screen, window;
        QPoint expected;
    };
    const Case cases[] = {
        {{1920, 1080}, {230, 310}, {845, 385}},
        {{1921, 1081}, {230, 310}, {846, 386}}, // the half is passed on and rounded
        {{200, 150}, {230, 310}, {-15, -80}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(centring::mainWindowAt(c.screen, c.window), c.expected);
}

TEST(Centring, DropsTheRemainderOfTheHalving) {
    const struct {
        QSize screen;
        QSize box;
        QPoint at;
    } cases[] = {
        {{28800, 16200}, {6930, 4380}, {10935, 5910}},
        {{12000, 9000}, {6930, 4380}, {2535, 2310}},
        {{12001, 9001}, {6930, 4380}, {2535, 2310}}, // 5071 \ 2, 4621 \ 2
        {{6930, 4380}, {6930, 4380}, {0, 0}},
        // A screen smaller than the box: a negative position, as it comes.
        {{6000, 3000}, {6930, 4380}, {-465, -690}},
        {{6001, 3001}, {6930, 4380}, {-464, -689}}, // -929 \ 2, -1379 \ 2
    };
    for (const auto& c : cases)
        EXPECT_EQ(centring::aboutBoxAt(c.screen, c.box), c.at)
            << c.screen.width() << "x" << c.screen.height();
}

TEST(CentringFramed, TheFrameIsCentredAndTheWindowStandsInsideIt) {
    // Frames as openbox gives them at scales 1, 1.5 and 2 (1, 21, 1, 4 screen pixels), one
    // wider at the left than at the right, and none.
    const std::optional<QMarginsF> frames[] = {QMarginsF(1, 21, 1, 4), QMarginsF(1, 21, 1, 4) / 1.5,
                                               QMarginsF(1, 21, 1, 4) / 2, QMarginsF(6, 30, 2, 2),
                                               std::nullopt};
    const QSize screens[] = {{1920, 1080}, {1280, 720}, {1281, 721}};
    const QSize window(230, 307);
    for (const QSize screen : screens)
        for (const auto& frame : frames) {
            const QSize framed = centring::framedSize(window, frame);
            const QPoint at = centring::mainWindowAt(screen, framed);
            const QPoint inside = centring::clientAt(at, frame);
            const QMarginsF margins = frame.value_or(QMarginsF());
            const QRectF outer = QRectF(inside, window).marginsAdded(margins);
            const QPointF off = outer.center() - QRectF(QPoint(), screen).center();
            EXPECT_LE(std::abs(off.x()), 1.0) << screen.width() << " " << margins.left();
            EXPECT_LE(std::abs(off.y()), 1.0) << screen.height() << " " << margins.top();
            if (!frame) { // no window manager: where the window always stood
                EXPECT_EQ(inside, centring::mainWindowAt(screen, window));
            }
        }
}

} // namespace
