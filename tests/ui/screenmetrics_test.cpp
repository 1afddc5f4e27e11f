/*
 * Checks the screen edges, centres and sizes derived from one sample screen with a status bar and
 * insets.
 */
#include "ui/screenmetrics.h"

#include <gtest/gtest.h>

namespace tarvenon::ui {
namespace {

TEST(ScreenMetrics, FromContentAreaStatusBarAndInsets) {
    platform::ScreenInfo s{320, 480, 360, 640, 20, {}};
    auto m = computeScreenMetrics(s, {10, 1, 30, 2});
    EXPECT_EQ(m.screenCX, 160);
    EXPECT_EQ(m.screenCY, 260);
    // The 40 extra units of width split evenly: (320 - 360) / 2 = -20.
    EXPECT_EQ(m.screenL, -20);
    EXPECT_EQ(m.screenR, 340);
    EXPECT_EQ(m.screenT, -60);
    EXPECT_EQ(m.screenB, 560);
    EXPECT_EQ(m.screenH, 460);
    EXPECT_EQ(m.screenAHWithSB, 660);
    EXPECT_EQ(m.screenCYWithSB, 250);
    EXPECT_EQ(m.screenTWithSB, -80);
    EXPECT_EQ(m.bottomInset, 30);
}

}  // namespace
}  // namespace tarvenon::ui
