#include "scenes/standin.h"

#include "app/app.h"
#include "scenes/popup.h"

namespace tarvenon::scenes {

void StandInScene::create(platform::SceneEvent&) {
    auto& p = *app_.platform;
    auto back =
        p.display.newRect(view(), app_.screenCX, app_.screenCY, app_.screenAW, app_.screenAHWithSB);
    back.setFillImage("images/wood.jpg");
    back.setFillColor(0.75f, 0.75f, 0.75f);
    auto title = p.display.newText(view(), {"Tarvenon", app_.screenCX, app_.screenT + 80, 0, 0,
                                            app_.defaultGameFont, 28, platform::TextAlign::center});
    title.setFillColor(1, 1, 1);
}

void StandInScene::show(platform::SceneEvent& event) {
    if (event.phase != platform::ScenePhase::did) return;
    ui::PopupParams params;
    params.titleText = "Welcome";
    params.bodyText = "The game is being built.";
    ui::PopupButton okay;
    okay.title = "Okay";
    App* app = &app_;
    okay.buttonPushed = [app](const platform::TouchEvent& e) {
        if (e.phase == platform::TouchPhase::ended && app->analytics)
            app->analytics->hideOverlayTracked(platform::Effect::fade, 100);
    };
    params.button1 = okay;
    auto sceneParams = std::make_shared<platform::Params>();
    sceneParams->set(ui::kPopupParamsKey, params);
    platform::SceneOptions options{
        .effect = platform::Effect::fade, .time = 100, .params = sceneParams, .isModal = true};
    if (app_.analytics) app_.analytics->showOverlayTracked(kPopupScene, options);
}

void registerStandInScene(App& app) {
    app.platform->composer.registerScene(kStandInScene,
                                         [&app] { return std::make_unique<StandInScene>(app); });
}

}  // namespace tarvenon::scenes
