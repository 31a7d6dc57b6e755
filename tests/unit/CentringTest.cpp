// The two centring formulas: the main window's, in pixels with the half twip passed on, and
// the about box's, in twips with the remainder of the halving dropped.
#include "core/Centring.h"

#include <gtest/gtest.h>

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

} // namespace
