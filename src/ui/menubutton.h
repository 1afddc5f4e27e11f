#pragma once
// The translucent button of the menu, the selection overlays and the dialogs: a white label
// in the title font, a white fill at 10 % (50 % while pressed) and a 1-unit white outline
// that shows only while pressed. A label that begins with line breaks puts its word under
// the icon, which fills the upper part of the button.

#include <functional>
#include <string>

#include "platform/display.h"
#include "platform/input.h"
#include "platform/widget.h"
#include "ui/uicontext.h"

namespace tarvenon::ui {

struct MenuButtonOptions {
    std::string label{};
    double x = 0, y = 0;  // centre
    double width = 100, height = 40;
    double cornerRadius = 20;
    double fontSize = 18;
    std::string icon{};  // image file, or none
    std::string id{};
    std::function<void(const platform::TouchEvent&)> onRelease{};
};

platform::Button newMenuButton(const UiContext& ui, platform::DisplayObject parent,
                               MenuButtonOptions o);

// The icon a button was made with (an inert handle when it has none).
platform::DisplayObject menuButtonIcon(const platform::Button& button);

}  // namespace tarvenon::ui
