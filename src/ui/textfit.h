#pragma once
// Texts that must keep to a given width: drawn at their size, or smaller where they would be
// wider.

#include "platform/display.h"

namespace tarvenon::ui {

// Sets the text's font size to `fontSize`, or to the largest smaller size at which its widest
// line is at most `width` wide.
void fitText(platform::DisplayObject text, double fontSize, double width);

}  // namespace tarvenon::ui
