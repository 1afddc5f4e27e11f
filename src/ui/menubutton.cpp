#include "ui/menubutton.h"

#include <algorithm>

#include "platform/platform.h"

namespace tarvenon::ui {

namespace {
constexpr const char* kIconName = "icon";
}

platform::Button newMenuButton(const UiContext& ui, platform::DisplayObject parent,
                               MenuButtonOptions o) {
    auto& p = ui.platform;
    platform::ButtonOptions b;
    b.id = o.id;
    b.x = o.x;
    b.y = o.y;
    b.width = o.width;
    b.height = o.height;
    b.shape = platform::ButtonShape::roundedRect;
    b.cornerRadius = o.cornerRadius;
    b.label = o.label;
    b.font = ui.defaultGameFont;
    // A word wider than its button is drawn smaller, so that neighbours' words never run
    // into each other.
    b.fontSize = o.fontSize;
    b.fitLabel = true;
    b.labelColor = {{1, 1, 1, 1}, {1, 1, 1, 1}};
    b.fillColor = {{1, 1, 1, 0.1f}, {1, 1, 1, 0.5f}};
    b.strokeColor = {{1, 1, 1, 0}, {1, 1, 1, 0.1f}};
    b.strokeWidth = 1;
    b.onRelease = std::move(o.onRelease);
    auto button = p.widget.newButton(parent, std::move(b));
    if (!o.icon.empty() && button.isValid()) {
        // The icon fills the upper part of the button, above the word.
        const double side = std::min(o.width, o.height) * 0.5;
        auto icon = p.display.newImageRect(button.view(), o.icon, side, side);
        icon.setPosition(0, -o.height / 2 + side / 2 + o.height * 0.1);
        icon.setName(kIconName);
    }
    return button;
}

platform::DisplayObject menuButtonIcon(const platform::Button& button) {
    auto view = button.view();
    for (int i = 0; i < view.numChildren(); ++i)
        if (view.child(i).name() == kIconName) return view.child(i);
    return {};
}

}  // namespace tarvenon::ui
