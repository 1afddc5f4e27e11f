#include "ui/dialog.h"

#include <algorithm>

#include "app/app.h"

namespace tarvenon::ui {

platform::Color colorFromList(const std::optional<std::vector<float>>& c,
                              platform::Color fallback) {
    if (!c || c->empty()) return fallback;
    const auto& v = *c;
    switch (v.size()) {
        case 1:
            return {v[0], v[0], v[0], 1};
        case 2:
            return {v[0], v[0], v[0], v[1]};
        case 3:
            return {v[0], v[1], v[2], 1};
        default:
            return {v[0], v[1], v[2], v[3]};
    }
}

platform::Button makeDialogButton(App& app, platform::DisplayObject parent, const PopupButton& b,
                                  double width, double height,
                                  const std::shared_ptr<DialogGuard>& guard, std::string id) {
    platform::ButtonOptions o;
    o.id = std::move(id);
    o.width = width;
    o.height = height;
    o.shape = platform::ButtonShape::roundedRect;
    o.cornerRadius = 20;
    o.label = b.title.value_or("");
    o.font = app.defaultGameFont;
    o.fontSize = b.fontSize.value_or(20);
    o.labelColor = {colorFromList(b.color, {1, 1, 1, 1}), {1, 1, 1, 1}};
    o.fillColor = {{1, 1, 1, 0.1f}, {1, 1, 1, 0.5f}};
    o.strokeColor = {{1, 1, 1, 0}, {1, 1, 1, 0.1f}};
    o.strokeWidth = 1;
    auto listener = b.buttonPushed;
    o.onEvent = [guard, listener](const platform::TouchEvent& e) {
        if (guard->acted) return;
        if (e.phase == platform::TouchPhase::ended) guard->acted = true;
        if (listener) listener(e);
    };
    return app.platform->widget.newButton(parent, std::move(o));
}

void fadeIn(App& app, platform::Button button, double delay) {
    auto v = button.view();
    v.setAlpha(0);
    app.platform->transition.to(
        v, {.time = 200, .delay = std::max(0.0, delay), .props = {{"alpha", 1}}});
}

void makeDraggable(App& app, platform::DisplayObject panel, platform::DisplayObject group,
                   double minY, double maxY) {
    struct DragState {
        double lastY = 0;
        bool dragging = false;
    };
    auto state = std::make_shared<DragState>();
    auto* input = &app.platform->input;
    panel.setTouchListener(
        [state, input, panel, group, minY, maxY](const platform::TouchEvent& e) mutable {
            switch (e.phase) {
                case platform::TouchPhase::began:
                    input->setFocus(panel, e.id);
                    state->dragging = true;
                    state->lastY = e.y;
                    break;
                case platform::TouchPhase::moved:
                    if (state->dragging) {
                        group.setY(std::clamp(group.y() + (e.y - state->lastY), minY, maxY));
                        state->lastY = e.y;
                    }
                    break;
                case platform::TouchPhase::ended:
                case platform::TouchPhase::cancelled:
                    state->dragging = false;
                    input->setFocus({}, e.id);
                    break;
            }
            return true;
        });
}

}  // namespace tarvenon::ui
