#include "scenes/restart.h"

#include "app/app.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {

platform::ParamsRef restartParams(const RestartRequest& r) {
    auto p = std::make_shared<platform::Params>();
    if (!r.title.empty()) p->set("title", r.title);
    p->set("goBackToThisScene", r.goBackToThisScene);
    if (!r.goToThisScene.empty()) p->set("goToThisScene", r.goToThisScene);
    if (r.passParams) p->set("passParams", r.passParams);
    return p;
}

void RestartScene::show(platform::SceneEvent& event) {
    auto view = this->view();
    auto& p = *app_.platform;
    auto text = [&](const char* key) {
        const std::string* v = event.params ? event.params->get<std::string>(key) : nullptr;
        return v ? *v : std::string();
    };
    if (event.phase == platform::ScenePhase::will) {
        title_.removeSelf();
        std::string title = text("title");
        if (title.empty()) title = kRestartDefaultTitle;
        title_ = p.display.newText(view, {title, app_.screenCX, app_.screenCY, 0, 0,
                                          app_.defaultGameFont, 22, platform::TextAlign::center});
        return;
    }
    const std::string back = text("goBackToThisScene");
    const std::string to = text("goToThisScene");
    platform::ParamsRef pass;
    if (event.params)
        if (auto* pp = event.params->get<platform::ParamsRef>("passParams")) pass = *pp;
    App* app = &app_;
    p.runtime.performWithDelay(10, [app, back, to, pass](const platform::TimerEvent&) {
        auto& composer = app->platform->composer;
        composer.removeScene(back);
        if (!to.empty()) composer.removeScene(to);
        platform::SceneOptions options{
            .effect = platform::Effect::fade, .time = 100, .params = pass};
        const std::string target = to.empty() ? back : to;
        app::gotoScene(*app, target, options);
    });
}

void registerRestartScene(App& app) {
    app.platform->composer.registerScene(ui::kRestartScene,
                                         [&app] { return std::make_unique<RestartScene>(app); });
}

}  // namespace tarvenon::scenes
