#pragma once
// The strip above the board that the move ticker runs in: a dark band, the ticker's lighter
// box, and a clipping container holding the ticker text. The game and the replay viewer share it.

#include <string>

#include "platform/display.h"

namespace tarvenon::ui {

struct LogStrip {
    platform::DisplayObject back, tickerBack, clip, text;
};

// A strip of `width` x 20 centred at (cx, y) in `parent`, its text in `font`.
LogStrip newLogStrip(platform::Display& display, platform::DisplayObject parent, double cx,
                     double y, double width, const std::string& font);

}  // namespace tarvenon::ui
