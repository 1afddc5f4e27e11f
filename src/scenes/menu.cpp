#include "scenes/menu.h"

#include "app/app.h"
#include "scenes/popup.h"

namespace tarvenon::scenes {

void MenuScene::create(platform::SceneEvent&) {
    auto& p = *app_.platform;
    pageTitle_ = p.display.newText(view(), {"", app_.screenCX, app_.screenT + 60, 0, 0,
                                            app_.defaultGameFont, 28, platform::TextAlign::center});
}

void MenuScene::show(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::will) {
        app_.gameModel.mode.clear();
        if (app_.currentScreen.empty()) app_.currentScreen = "main";
        pageTitle_.setText(app_.currentScreen);
        return;
    }
    const bool* forfeit =
        event.params ? event.params->get<bool>("showYouCantLeaveGameLikeThat") : nullptr;
    if (!forfeit || !*forfeit || !app_.analytics) return;
    ui::PopupParams params;
    params.titleText = "You Closed The App";
    params.bodyText = "By closing the app while online you foreit the round.";
    ui::PopupButton okay;
    okay.title = "Okay";
    App* app = &app_;
    okay.buttonPushed = [app](const platform::TouchEvent& e) {
        if (e.phase == platform::TouchPhase::ended)
            app->analytics->hideOverlayTracked(platform::Effect::fade, 100);
    };
    params.button1 = okay;
    auto sp = std::make_shared<platform::Params>();
    sp->set(ui::kPopupParamsKey, params);
    app_.analytics->showOverlayTracked(
        kPopupScene,
        {.effect = platform::Effect::fade, .time = 100, .params = sp, .isModal = true});
}

void MenuScene::hide(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::did) app_.platform->composer.removeScene(kMenuScene);
}

void registerMenuScene(App& app) {
    auto& c = app.platform->composer;
    if (c.isRegistered(kMenuScene)) return;
    c.registerScene(kMenuScene, [&app] { return std::make_unique<MenuScene>(app); });
}

}  // namespace tarvenon::scenes
