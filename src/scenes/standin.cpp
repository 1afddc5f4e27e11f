/*
 * Draws a wood background with a title and, once the scene is on show, puts a welcome dialog over
 * it. The background is made before the title, and the dialog waits for the show event.
 */
#include "scenes/standin.h"

#include "platform/platform.h"
#include "scenes/popup.h"
#include "scenes/scenecontext.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

void StandInScene::create(platform::SceneEvent&) {
    auto& p = ctx_.platform;
    auto back = p.display.newRect(view(), ctx_.screen.screenCX, ctx_.screen.screenCY,
                                  ctx_.screen.screenAW, ctx_.screen.screenAHWithSB);
    back.setFillImage("images/wood.jpg");
    back.setFillColor(0.75f, 0.75f, 0.75f);
    auto title =
        p.display.newText(view(), {"Tarvenon", ctx_.screen.screenCX, ctx_.screen.screenT + 80, 0, 0,
                                   ctx_.fonts.defaultGameFont, 28, platform::TextAlign::center});
    title.setFillColor(1, 1, 1);
}

void StandInScene::show(platform::SceneEvent& event) {
    // Other phases are passed over, so one showing opens one dialog; a later showing opens it
    // again.
    if (event.phase != platform::ScenePhase::did) return;
    ui::PopupParams params;
    params.titleText = "Welcome";
    params.bodyText = "The game is being built.";
    // The button's action keeps a pointer to the context and not to this scene, so it needs only
    // the context to be alive when Okay is pressed.
    SceneContext* ctx = &ctx_;
    params.button1 =
        ui::popupButton("Okay", {}, [ctx] { ctx->nav.hideOverlay(platform::Effect::fade, 100); });
    showPopup(ctx_, std::move(params), platform::Effect::fade, 100);
}

void registerStandInScene(SceneContext& ctx) {
    ctx.platform.composer.registerScene(ui::kStandInScene,
                                        [&ctx] { return std::make_unique<StandInScene>(ctx); });
}

}  // namespace tarvenon::scenes
