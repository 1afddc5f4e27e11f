/*
 * Swaps scenes by way of a short title screen. restartParams packs a request into scene
 * parameters, and show unpacks them in two phases: the title is drawn before the scene appears,
 * and the removal and the jump are scheduled once it has.
 */
#include "scenes/restart.h"

#include "platform/platform.h"
#include "scenes/scenecontext.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

platform::ParamsRef restartParams(const RestartRequest& r) {
    auto p = std::make_shared<platform::Params>();
    // Empty fields are left out; show reads a missing key back as an empty string.
    if (!r.title.empty()) p->set("title", r.title);
    p->set("goBackToThisScene", r.goBackToThisScene);
    if (!r.goToThisScene.empty()) p->set("goToThisScene", r.goToThisScene);
    if (r.passParams) p->set("passParams", r.passParams);
    return p;
}

void RestartScene::show(platform::SceneEvent& event) {
    auto view = this->view();
    auto& p = ctx_.platform;
    auto text = [&](const char* key) {
        const std::string* v = event.params ? event.params->get<std::string>(key) : nullptr;
        return v ? *v : std::string();
    };
    if (event.phase == platform::ScenePhase::will) {
        // Removes the title of an earlier visit, as the scene object may be shown again.
        title_.removeSelf();
        std::string title = text("title");
        if (title.empty()) title = kRestartDefaultTitle;
        title_ =
            p.display.newText(view, {title, ctx_.screen.screenCX, ctx_.screen.screenCY, 0, 0,
                                     ctx_.fonts.defaultGameFont, 22, platform::TextAlign::center});
        return;
    }
    const std::string back = text("goBackToThisScene");
    const std::string to = text("goToThisScene");
    platform::ParamsRef pass;
    if (event.params)
        if (auto* pp = event.params->get<platform::ParamsRef>("passParams")) pass = *pp;
    SceneContext* ctx = &ctx_;
    // The callback holds copies and the context pointer, so it needs neither the event nor this
    // scene when it fires. Removal comes before the jump, because a scene left in place would keep
    // its old state.
    p.runtime.performWithDelay(10, [ctx, back, to, pass](const platform::TimerEvent&) {
        auto& composer = ctx->platform.composer;
        composer.removeScene(back);
        if (!to.empty()) composer.removeScene(to);
        platform::SceneOptions options{
            .effect = platform::Effect::fade, .time = 100, .params = pass};
        const std::string target = to.empty() ? back : to;
        ctx->nav.gotoScene(target, options);
    });
}

void registerRestartScene(SceneContext& ctx) {
    ctx.platform.composer.registerScene(ui::kRestartScene,
                                        [&ctx] { return std::make_unique<RestartScene>(ctx); });
}

}  // namespace tarvenon::scenes
