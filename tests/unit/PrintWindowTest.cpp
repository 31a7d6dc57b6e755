// The print window (Form2) as designed: the window whose client area is printed.
#include "capture/Form2.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(PrintWindow, IsBorderlessMaximisedAndCreatedHiddenWithTheWatchdogOff) {
    Form2 window;
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::Window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral(" "));
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.autoFillBackground());
    EXPECT_EQ(window.backgroundRole(), QPalette::Window);
    EXPECT_EQ(window.Timer1.interval(), 10000);
    EXPECT_FALSE(window.Timer1.isActive());
    ASSERT_NE(window.Picture1, nullptr);
    EXPECT_EQ(window.Picture1->parentWidget(), &window);
    EXPECT_EQ(window.Picture1->pos(), QPoint(0, 0));
    EXPECT_EQ(window.Picture1->frameShape(), QFrame::NoFrame);
}

} // namespace
