/*
 * Converts the platform's content sizes into screen edges and centres in content coordinates,
 * where the visible area may extend beyond the content on both sides.
 */
#include "ui/screenmetrics.h"

namespace tarvenon::ui {

ScreenMetrics computeScreenMetrics(const platform::ScreenInfo& s, const platform::Insets& insets) {
    const double W = s.contentWidth, H = s.contentHeight;
    const double AW = s.actualContentWidth, AH = s.actualContentHeight;
    const double SB = s.statusBarHeight;
    ScreenMetrics m;
    m.screenSB = SB;
    m.screenW = W;
    m.screenAW = AW;
    m.screenAH = AH;
    m.screenCX = W / 2;
    m.screenCY = H / 2 + SB;
    // Half the surplus lies on each side: W = 320 and AW = 360 give -20 and 340.
    m.screenL = -(AW - W) / 2;
    m.screenR = AW - (AW - W) / 2;
    // The status bar lowers the top edge only; screenB ignores it.
    m.screenT = -(AH - H) / 2 + SB;
    m.screenB = AH - (AH - H) / 2;
    m.screenH = H - SB;  // only after screenT and screenB were taken from H
    m.screenAHWithSB = AH + SB;
    m.screenCYWithSB = m.screenCY - SB / 2;
    m.screenTWithSB = m.screenT - SB;
    m.topInset = insets.top;
    m.leftInset = insets.left;
    m.bottomInset = insets.bottom;
    m.rightInset = insets.right;
    return m;
}

}  // namespace tarvenon::ui
