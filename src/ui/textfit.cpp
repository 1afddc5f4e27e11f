#include "ui/textfit.h"

namespace tarvenon::ui {

void fitText(platform::DisplayObject text, double fontSize, double width) {
    text.setFontSize(fontSize);
    if (width <= 0) return;
    // Glyph widths do not scale exactly with the size; a few corrections settle it.
    for (int i = 0; i < 4; ++i) {
        const double w = text.width();
        if (w <= width || w <= 0) return;
        text.setFontSize(text.fontSize() * width / w);
    }
}

}  // namespace tarvenon::ui
