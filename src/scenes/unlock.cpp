#include "scenes/unlock.h"

#include "app/app.h"

namespace tarvenon::scenes {

void UnlockScene::create(platform::SceneEvent& event) {
    auto& p = *app_.platform;
    auto text = [&](const char* key) {
        const std::string* v = event.params ? event.params->get<std::string>(key) : nullptr;
        return v ? *v : std::string();
    };
    if (!app_.unlockables) app_.unlockables = std::make_unique<data::Unlockables>();
    const data::Unlockable* unlock = app_.unlockables->find(text("key"));
    if (unlock && app_.gameSettings) unlock->apply(*app_.gameSettings);
    if (!unlock) app_.print("Unlock card: no unlock named " + text("key"));

    auto back =
        p.display.newRect(view(), app_.screenCX, app_.screenCY, app_.screenAW, app_.screenAHWithSB);
    back.setFillColor(0, 0, 0, 0.9f);
    const double w = 0.85 * app_.screenAW;
    auto title =
        p.display.newText(view(), {unlock ? unlock->title : "", app_.screenCX, app_.screenT + 70, w,
                                   0, app_.defaultGameFont, 30, platform::TextAlign::center});
    title.setName("title");
    const double side = std::min(0.6 * app_.screenAW, 0.35 * app_.screenAH);
    if (unlock) {
        auto picture = p.display.newImageRect(view(), unlock->image, side, side);
        picture.setPosition(app_.screenCX, app_.screenCY - side / 4);
        picture.setName("picture");
    }
    auto body = p.display.newText(
        view(), {unlock ? unlock->description : "", app_.screenCX, app_.screenCY + side / 4 + 60, w,
                 0, app_.readableTextGameFont, 16, platform::TextAlign::center});
    body.setName("description");

    continue_ =
        p.display.newText(view(), {kUnlockContinueText, app_.screenCX, app_.screenB - 50, 0, 0,
                                   app_.defaultGameFont, 22, platform::TextAlign::center});
    const std::string next = text("nextScene");
    platform::ParamsRef nextParams;
    if (event.params)
        if (auto* np = event.params->get<platform::ParamsRef>("nextParams")) nextParams = *np;
    App* app = &app_;
    bool* leaving = &leaving_;
    continue_.setTapListener([app, next, nextParams, leaving](const platform::TapEvent&) {
        if (*leaving) return true;  // one tap leaves; a second one during the fade does not
        *leaving = true;
        platform::SceneOptions o{
            .effect = platform::Effect::crossFade, .time = 400, .params = nextParams};
        if (app->analytics)
            app->analytics->gotoSceneTracked(next, o);
        else
            app->platform->composer.gotoScene(next, o);
        return true;
    });
}

void UnlockScene::hide(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::did) app_.platform->composer.removeScene(kUnlockScene);
}

void registerUnlockScene(App& app) {
    app.platform->composer.registerScene(kUnlockScene,
                                         [&app] { return std::make_unique<UnlockScene>(app); });
}

}  // namespace tarvenon::scenes
