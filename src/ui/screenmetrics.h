#pragma once
// The screen metrics every scene lays itself out by, computed once at start-up from the
// content area, the status bar and the safe-area insets.

#include "platform/backend.h"

namespace tarvenon::ui {

struct ScreenMetrics {
    double screenSB = 0;
    double screenW = 320;
    double screenAW = 320;
    double screenAH = 480;
    double screenCX = 160;
    double screenCY = 240;
    double screenL = 0;
    double screenR = 320;
    double screenT = 0;
    double screenB = 480;
    double screenH = 480;
    double screenAHWithSB = 480;
    double screenCYWithSB = 240;
    double screenTWithSB = 0;
    double topInset = 0;
    double leftInset = 0;
    double bottomInset = 0;
    double rightInset = 0;
};

// The metrics for a screen, read after the status bar was hidden.
ScreenMetrics computeScreenMetrics(const platform::ScreenInfo& screen,
                                   const platform::Insets& insets);

}  // namespace tarvenon::ui
