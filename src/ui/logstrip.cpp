/*
 * Assembles the ticker strip from two translucent bands of equal size and a clipped text, and
 * returns the handles for the caller to animate.
 */
#include "ui/logstrip.h"

namespace tarvenon::ui {

LogStrip newLogStrip(platform::Display& display, platform::DisplayObject parent, double cx,
                     double y, double width, const std::string& font) {
    LogStrip s;
    s.back = display.newRect(parent, cx, y, width, 20);
    s.back.setFillColor(0.066f, 0.065f, 0.06f, 1);
    s.back.setAlpha(0.65);
    s.tickerBack = display.newRect(parent, cx, y, width, 20);
    s.tickerBack.setFillColor(0.264f, 0.26f, 0.24f, 1);
    s.tickerBack.setAlpha(0.65);
    s.clip = display.newContainer(parent, width, 20);
    s.clip.setPosition(cx, y);
    // A child of the clip, not of `parent`; otherwise the text would not be cut off at the strip's
    // ends.
    s.text = display.newText(
        s.clip,
        {.text = "Game start", .font = font, .fontSize = 8, .align = platform::TextAlign::center});
    return s;
}

}  // namespace tarvenon::ui
