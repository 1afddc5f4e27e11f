/*
 * Builds a dialog inside a caller's group, then lets it be dragged and moved into place.
 * buildDialog creates the texts first, because their measured heights decide the panel's size and
 * every y position. The buttons and the panel are tied together by the shared DialogGuard: the
 * button listeners read it when an event arrives, so buildDialog can fill in handToPanel after the
 * buttons exist. Dragging and startEntrance move only the group, never its children. startEntrance
 * needs the panel's final height, so it comes after buildDialog.
 */
#include "ui/dialog.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "ui/screenmetrics.h"

namespace tarvenon::ui {

platform::Color colorFromList(const std::optional<std::vector<float>>& c,
                              platform::Color fallback) {
    // An empty list counts as no colour; without this test it would reach the default case and
    // read v[0] to v[3] out of range.
    if (!c || c->empty()) return fallback;
    const auto& v = *c;
    switch (v.size()) {
        case 1:
            return {v[0], v[0], v[0], 1};
        case 2:
            return {v[0], v[0], v[0], v[1]};
        case 3:
            return {v[0], v[1], v[2], 1};
        // Four or more values land here; those past the fourth are ignored.
        default:
            return {v[0], v[1], v[2], v[3]};
    }
}

platform::Button makeDialogButton(const UiContext& ui, platform::DisplayObject parent,
                                  const PopupButton& b, double width, double height,
                                  const std::shared_ptr<DialogGuard>& guard, std::string id) {
    platform::ButtonOptions o;
    o.id = std::move(id);
    o.width = width;
    o.height = height;
    o.shape = platform::ButtonShape::roundedRect;
    o.cornerRadius = 20;
    o.label = b.title.value_or("");
    o.font = ui.defaultGameFont;
    o.fontSize = b.fontSize.value_or(20);
    o.fitLabel = true;
    o.labelColor = {colorFromList(b.color, {1, 1, 1, 1}), {1, 1, 1, 1}};
    o.fillColor = {{1, 1, 1, 0.1f}, {1, 1, 1, 0.5f}};
    o.strokeColor = {{1, 1, 1, 0}, {1, 1, 1, 0.1f}};
    o.strokeWidth = 1;
    auto listener = b.buttonPushed;
    // The flag is set before the listener runs, so an event that arrives while the listener is
    // working is already blocked. Phases before "ended" pass through and leave the guard open.
    // Only vertical travel hands the finger to the panel; a sideways slide stays with the button.
    o.onEvent = [guard, listener](const platform::TouchEvent& e) {
        if (guard->acted) return;
        if (e.phase == platform::TouchPhase::ended) guard->acted = true;
        if (listener) listener(e);
        if (e.phase == platform::TouchPhase::moved && guard->handToPanel &&
            std::abs(e.y - e.yStart) > platform::Input::kTapDistance)
            guard->handToPanel(e);
    };
    return ui.platform.widget.newButton(parent, std::move(o));
}

void fadeIn(const UiContext& ui, platform::Button button, double delay) {
    auto v = button.view();
    // Hidden at once rather than by the transition, so the button stays invisible during the
    // delay.
    v.setAlpha(0);
    ui.platform.transition.to(
        v, {.time = 200, .delay = std::max(0.0, delay), .props = {{"alpha", 1}}});
}

// The panel's listener and the returned function share one DragState, so a drag begun by either is
// continued by the panel's "moved" case. minY must not exceed maxY, as std::clamp requires.
std::function<void(const platform::TouchEvent&)> makeDraggable(const UiContext& ui,
                                                               platform::DisplayObject panel,
                                                               platform::DisplayObject group,
                                                               double minY, double maxY) {
    struct DragState {
        double lastY = 0;
        bool dragging = false;
    };
    auto state = std::make_shared<DragState>();
    auto* input = &ui.platform.input;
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
                        // Updated even when the clamp held the group still, so the group follows
                        // as soon as the finger turns back.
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
    // Catches up with the distance the finger covered on the button: from yStart 200 to y 215 the
    // group jumps 15. lastY then starts at 215, so later moves add only new travel. dragging must
    // be set here because the panel ignores "moved" without it.
    return [state, input, panel, group, minY, maxY](const platform::TouchEvent& e) mutable {
        if (!panel.isValid()) return;
        state->dragging = true;
        state->lastY = e.y;
        group.setY(std::clamp(group.y() + (e.y - e.yStart), minY, maxY));
        input->takeOver(panel, e.id, e.x, e.y);
    };
}

}  // namespace tarvenon::ui

namespace tarvenon::ui {

DialogView buildDialog(const UiContext& ui, platform::DisplayObject group,
                       const PopupParams& params, DialogKind kind,
                       const std::shared_ptr<DialogGuard>& guard,
                       const std::vector<PopupButton>& buttons) {
    auto& p = ui.platform;
    const ScreenMetrics& s = ui.screen;
    DialogView v;
    const double P = 0.9 * s.screenAW;
    const double Bh = 0.1 * s.screenAH;
    const double cx = s.screenCX, cy = s.screenCY;
    const bool alert = kind == DialogKind::alert;

    // The height of 10 is provisional; the real one is set once the texts have been measured.
    v.panel = p.display.newRoundedRect(group, cx, cy, P, 10, 20);
    v.panel.setName("panel");
    v.panel.setFillColor(0, 0, 0, 0.85f);
    v.title = p.display.newText(group, {params.titleText, cx, cy, alert ? P : s.screenAW, 0,
                                        ui.defaultGameFont, 28, platform::TextAlign::center});
    v.title.setName("title");
    const std::string bodyText = params.bodyText.value_or("");
    // The added line break means this text is never empty, so the test for a missing body below
    // looks at bodyText instead.
    v.body = p.display.newText(group, {bodyText + "\n", cx, cy - 10, P - 10, 0,
                                       ui.readableTextGameFont, 14, platform::TextAlign::center});
    v.body.setName("body");
    const double th = v.title.height(), bh = v.body.height();

    // Buttons past the third are dropped.
    const int n = static_cast<int>(std::min<std::size_t>(buttons.size(), 3));
    const double Bw = n <= 1 ? P : n == 2 ? (P - 15) / 2 : (P - 20) / 3;
    double totalWeight = 0;
    for (int i = 0; i < n; ++i) totalWeight += buttons[i].weight.value_or(1);
    // Keeps the division below from dividing by zero.
    if (totalWeight <= 0) totalWeight = n;
    std::vector<double> widths;
    // With P = 300 and two alert buttons of weights 2 and 1, Bw * n is 285, giving widths of 190
    // and 95. A popup ignores the weights and gives both 142.5.
    for (int i = 0; i < n; ++i)
        widths.push_back(alert ? Bw * n * buttons[i].weight.value_or(1) / totalWeight : Bw);
    for (int i = 0; i < n; ++i)
        v.buttons.push_back(makeDialogButton(ui, group, buttons[i], widths[i], Bh, guard));

    // The listener alone decides whether there is a field; a default text without it has no
    // effect.
    if (params.textInput) {
        platform::TextFieldOptions o;
        o.x = cx;
        o.y = cy - 20;
        o.width = P - 10;
        o.height = 20;
        o.text = params.textInputDefault.value_or("");
        o.isSecure = params.textInputIsPassword;
        o.selectAll = params.selectAll;
        o.listener = params.textInput;
        v.field = p.widget.newTextField(group, std::move(o));
        p.widget.setKeyboardFocus(v.field);
    }

    const bool noBody = bodyText.empty();
    v.title.setY(cy - bh / 2 - th);
    // With bh = 40, th = 30 and Bh = 48, an alert is 40 + 60 + 48 = 148 high and a popup 40 + 90 +
    // 30 = 160.
    v.height = alert ? bh + 2 * th + Bh : bh + 3 * th + 30;
    v.panelY = cy;
    double buttonsY = cy + bh / 2 + 32;
    // Closes the gap the body would fill: the panel's top edge rises by 5, its bottom edge by 25
    // and the buttons by 30.
    if (noBody) {
        v.height -= 20;
        v.panelY -= 15;
        buttonsY -= 30;
    }
    v.panel.setHeight(v.height);
    v.panel.setY(v.panelY);

    // Left to right: button2, button3, button1 (button3 a little higher); one is centred.
    auto place = [&](int index, double x, double y) {
        // Ignores slots without a button, so the last branch below also copes with an empty list.
        if (index < n) v.buttons[index].view().setPosition(x, y);
    };
    if (n == 1) {
        place(0, cx, buttonsY);
    } else if (alert) {
        // `left` is the left edge of the next button, since weighted widths rule out fixed
        // offsets. With P = 300 and widths 190 and 95, button2 is centred at cx - 100, then
        // button1 at cx + 45.
        double left = cx - P / 2 + 2.5;
        const int order[] = {1, 2, 0};
        for (int k = 0; k < 3; ++k) {
            int i = order[k];
            if (i >= n) continue;
            place(i, left + widths[i] / 2, buttonsY - (i == 2 ? 2 : 0));
            left += widths[i] + 2.5;
        }
    } else if (n == 2) {
        place(0, cx + Bw / 2 + 2.5, buttonsY);
        place(1, cx - Bw / 2 - 2.5, buttonsY);
    } else {
        // Centres lie Bw + 5 apart, which leaves gaps of 5.
        place(0, cx + Bw + 5, buttonsY);
        place(1, cx - Bw - 5, buttonsY);
        place(2, cx, buttonsY - 2);
    }

    const double delay = params.buttonDelay.value_or(0);
    for (int i = 0; i < n; ++i) {
        // button3 appears 50 ms before the others when a delay is given (500 gives 450), otherwise
        // at once. A delay under 50 goes negative here and fadeIn raises it to 0.
        double d = i == 2 ? (params.buttonDelay ? delay - 50 : 0) : delay;
        fadeIn(ui, v.buttons[i], d);
    }
    // The limits are offsets of the group, hence the subtraction of panelY. At the upper limit the
    // panel's centre is on the screen's top edge; at the lower one it is 0.15 of the height below
    // the bottom edge, leaving 35 % of the panel above it.
    guard->handToPanel = makeDraggable(ui, v.panel, group, s.screenT - v.panelY,
                                       s.screenB - v.panelY + 0.15 * v.height);
    return v;
}

void startEntrance(const UiContext& ui, platform::DisplayObject group, const PopupParams& params,
                   double height) {
    auto& t = ui.platform.transition;
    const ScreenMetrics& s = ui.screen;
    // "bottom" takes precedence over a text field. The target puts the bottom edge of a panel
    // centred on screenCY exactly on screenB.
    if (params.startY && *params.startY == "bottom") {
        group.setY(s.screenB);
        group.setAlpha(0);
        t.to(group,
             {.time = 900, .props = {{"y", s.screenB - s.screenCY - height / 2}, {"alpha", 1}}});
    } else if (params.textInput) {
        // The end offset is negative when screenT is 0: a panel 160 high finishes 80 above its
        // laid-out place.
        group.setY(s.screenB);
        t.to(group, {.time = 90, .props = {{"y", s.screenT - height / 2}}});
    }
}

}  // namespace tarvenon::ui
