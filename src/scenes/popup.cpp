/*
 * Turns a set of popup parameters into a dialog each time one of two overlay scenes is about to
 * appear. The opening function wraps the parameters and passes them through the navigation; the
 * scene then empties its view, builds panel, texts and buttons in a new group and starts the
 * group's entrance. The first scene leaves the layout to the shared dialog builder, while the
 * second computes its own, because its panel grows with the number of stacked buttons. Sizes are
 * measured from the finished texts, so the panel gets its final height near the end.
 */
#include "scenes/popup.h"

#include "platform/platform.h"
#include "scenes/scenecontext.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

namespace {

// Clears what an earlier opening left and makes the group the dialog is built in. The
// scene manager owns the scene view's own position during its effects, so the entrance and
// the drag move this group.
platform::DisplayObject freshGroup(SceneContext& ctx, platform::DisplayObject view) {
    while (view.numChildren() > 0) view.child(view.numChildren() - 1).removeSelf();
    // Made once the view is empty, so it holds a single dialog however often the same scene object
    // is shown again.
    auto group = ctx.platform.display.newGroup(view);
    group.setName("dialog");
    return group;
}

}  // namespace

void PopupScene::show(platform::SceneEvent& event) {
    // Building in the phase before the effect means the dialog is already there when the overlay
    // moves in, and the later phase does not build it a second time.
    if (event.phase != platform::ScenePhase::will) return;
    auto view = freshGroup(ctx_, this->view());
    group_ = view;
    // Reset before the parameters are checked, so an opening without any does not leave the
    // previous dialog's handles readable.
    dialog_ = {};
    const ui::PopupParams* params =
        event.params ? event.params->get<ui::PopupParams>(ui::kPopupParamsKey) : nullptr;
    if (!params) return;
    std::vector<ui::PopupButton> buttons;
    if (params->button1) buttons.push_back(*params->button1);
    // The third button counts only together with the second: a popup given the first and third
    // shows one button.
    if (params->button2) {
        buttons.push_back(*params->button2);
        if (params->button3) buttons.push_back(*params->button3);
    }
    dialog_ = ui::buildDialog(ctx_.ui(), view, *params, ui::DialogKind::popup,
                              std::make_shared<ui::DialogGuard>(), buttons);
    // The entrance needs the dialog's height, which is known only after it has been built.
    ui::startEntrance(ctx_.ui(), view, *params, dialog_.height);
}

void PopupListButtonsScene::show(platform::SceneEvent& event) {
    if (event.phase != platform::ScenePhase::will) return;
    auto view = freshGroup(ctx_, this->view());
    group_ = view;
    auto& p = ctx_.platform;
    // Four invalid handles go in first, so the index always matches the button's number and the
    // layout loop below can tell which ones are missing.
    buttons_.assign(4, platform::Button());
    const ui::PopupParams* params =
        event.params ? event.params->get<ui::PopupParams>(ui::kPopupParamsKey) : nullptr;
    if (!params) return;
    const double P = 0.9 * ctx_.screen.screenAW, Bh = 0.1 * ctx_.screen.screenAH;
    const double cx = ctx_.screen.screenCX, cy = ctx_.screen.screenCY;
    // The height of 10 is provisional. The panel is created first so that the texts and buttons
    // lie above it, and is resized once they have been measured.
    panel_ = p.display.newRoundedRect(view, cx, cy, P, 10, 30);
    panel_.setName("panel");
    panel_.setFillColor(0, 0, 0, 0.85f);
    auto title =
        p.display.newText(view, {params->titleText, cx, cy, 0, 0, ctx_.fonts.defaultGameFont, 28,
                                 platform::TextAlign::center});
    // The buttons of one opening share this guard, and a new one each time keeps its state from
    // carrying over to the next dialog.
    auto guard = std::make_shared<ui::DialogGuard>();
    const std::optional<ui::PopupButton>* entries[] = {&params->button1, &params->button2,
                                                       &params->button3, &params->button4};
    // Read from the top, the rows are button3, button4, button2 and button1. A row belongs to its
    // button even if others are missing, so a gap is not closed up.
    const int slot[] = {1, 2, 4, 3};  // rows from the bottom
    for (int i = 0; i < 4; ++i) {
        if (!*entries[i]) continue;
        auto b = ui::makeDialogButton(ctx_.ui(), view, **entries[i], 0.75 * ctx_.screen.screenAW,
                                      Bh, guard, "button1");
        // With a height of 480 and a bottom of 480, row 1 is centred at 480 - 52.8 + 24 = 451.2
        // and row 2 at 398.4; the 48-high buttons are thus 4.8 apart.
        b.view().setPosition(cx,
                             ctx_.screen.screenB - slot[i] * 0.11 * ctx_.screen.screenAH + Bh / 2);
        buttons_[i] = b;
    }
    const std::string bodyText = params->bodyText.value_or("");
    auto body = p.display.newText(
        view, {bodyText, cx, cy - 10, 0.9 * P - 10, 0, "", 14, platform::TextAlign::center});
    // The listener decides whether there is a text box; a default text without a listener shows
    // nothing.
    if (params->textInput) {
        platform::TextFieldOptions o;
        o.x = cx;
        o.y = cy - 20;
        o.width = P - 10;
        o.height = 20;
        o.multiline = true;
        o.text = params->textInputDefault.value_or("");
        o.listener = params->textInput;
        p.widget.setKeyboardFocus(p.widget.newTextField(view, std::move(o)));
    }
    const double th = title.height(), bh = body.height();
    title.setY(cy - bh / 2 - th);
    // Example with a body 40 high, a title 30 high and the centre at 240: the height starts at 40
    // + 90 + 20 = 150, which puts the panel's top edge at 165.
    double height = bh + 3 * th + 20, panelY = cy, shift = 5;
    // Without a body the lower edge rises by 30 and the top edge stays, as the centre moves by
    // half of that. The buttons go along: -25 in place of 5 is the same 30.
    if (bodyText.empty()) {
        height -= 30;
        panelY -= 15;
        shift = -25;
    }
    // Each button present adds its height plus 2, and the centre sinks by half as much, so the
    // panel grows downwards only. Two buttons 48 high turn 150 at 240 into 250 at 290, with the
    // top edge still at 165.
    for (int i = 0; i < 4; ++i) {
        if (!buttons_[i].isValid()) continue;
        buttons_[i].view().translate(0, shift);
        height += Bh + 2;
        panelY += (Bh + 2) / 2;
    }
    panel_.setHeight(height);
    panel_.setY(panelY);
    // The limits are offsets from the panel's place in the group. For a panel 250 high at 290 on a
    // screen from 0 to 480 they are -290 and 190 + 37.5 = 227.5.
    ui::makeDraggable(ctx_.ui(), panel_, view, ctx_.screen.screenT - panelY,
                      ctx_.screen.screenB - panelY + 0.15 * height);
    auto& t = p.transition;
    // Both entrances start with the group moved down by the screen's bottom coordinate and differ
    // in time, fading and resting offset. On a 480-high screen centred at 240, a panel 250 high
    // rests at an offset of 115 here and of -10 in the other case.
    if (params->startY && *params->startY == "bottom") {
        view.setY(ctx_.screen.screenB);
        view.setAlpha(0);
        t.to(view, {.time = 900,
                    .props = {{"y", ctx_.screen.screenB - ctx_.screen.screenCY - height / 2},
                              {"alpha", 1}}});
    } else {
        view.setY(ctx_.screen.screenB);
        t.to(view,
             {.time = 10, .props = {{"y", ctx_.screen.screenB - ctx_.screen.screenCY - height}}});
    }
}

void registerPopupScenes(SceneContext& ctx) {
    auto& c = ctx.platform.composer;
    c.registerScene(ui::kPopupScene, [&ctx] { return std::make_unique<PopupScene>(ctx); });
    c.registerScene(ui::kPopupListButtonsScene,
                    [&ctx] { return std::make_unique<PopupListButtonsScene>(ctx); });
}

void showPopup(SceneContext& ctx, ui::PopupParams popup, platform::Effect effect, double time,
               const std::string& scene) {
    // The popup is moved into a shared parameter object that the overlay request carries, so the
    // caller's own copy may go at once. The chosen scene must read the same key.
    auto params = std::make_shared<platform::Params>();
    params->set(ui::kPopupParamsKey, std::move(popup));
    ctx.nav.showOverlay(scene, {.effect = effect, .time = time, .params = params, .isModal = true});
}

}  // namespace tarvenon::scenes
