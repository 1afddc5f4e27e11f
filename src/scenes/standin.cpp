#include "scenes/standin.h"

#include "app/app.h"
#include "scenes/popup.h"
#include "ui/scenenames.h"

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
    App* app = &app_;
    params.button1 =
        ui::popupButton("Okay", {}, [app] { app::hideOverlay(*app, platform::Effect::fade, 100); });
    showPopup(app_, std::move(params), platform::Effect::fade, 100);
}

void registerStandInScene(App& app) {
    app.platform->composer.registerScene(ui::kStandInScene,
                                         [&app] { return std::make_unique<StandInScene>(app); });
}

}  // namespace tarvenon::scenes
