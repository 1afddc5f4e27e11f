#include "scenes/unlock.h"

#include <algorithm>

#include "app/app.h"
#include "platform/easing.h"
#include "scenes/campaignui.h"

namespace tarvenon::scenes {

void UnlockScene::create(platform::SceneEvent& event) {
    auto& p = *app_.platform;
    auto& d = p.display;
    auto text = [&](const char* key) {
        const std::string* v = event.params ? event.params->get<std::string>(key) : nullptr;
        return v ? *v : std::string();
    };
    if (!app_.unlockables) app_.unlockables = std::make_unique<data::Unlockables>();
    // Stored before anything shows, so leaving the card at once keeps the unlock.
    const data::Unlockable* unlock = app_.unlockables->find(text("key"));
    if (unlock && app_.gameSettings) unlock->apply(*app_.gameSettings);
    if (!unlock) app_.print("Unlock card: no unlock named " + text("key"));

    auto view = this->view();
    auto back = d.newRect(view, app_.screenCX, app_.screenCY, app_.screenAW, app_.screenAHWithSB);
    back.setFillColor(0, 0, 0, 1);
    const double W = app_.screenAW;

    auto heading = d.newText(view, {.text = "You Unlocked:",
                                    .x = app_.screenCX,
                                    .y = 0.4 * (app_.screenCY + app_.screenT),
                                    .font = app_.defaultGameFont,
                                    .fontSize = 36,
                                    .align = platform::TextAlign::center});
    heading.setName("heading");
    const double headingH = heading.height();
    titleFlyIn(app_, heading, app_.screenT + headingH);

    auto title = d.newText(view, {.text = unlock ? unlock->title : "",
                                  .x = app_.screenCX,
                                  .width = W - 50,
                                  .fontSize = 22,
                                  .align = platform::TextAlign::center});
    title.setName("title");
    title.setFillColor(1, 1, 1, 0.85f);
    const double titleH = title.height();
    title.setY(app_.screenT + headingH + 2 * titleH);
    fadeIn(app_, title, 1000, 1200, false);

    auto body = d.newText(view, {.text = unlock ? unlock->description : "",
                                 .x = app_.screenCX,
                                 .width = W - 50,
                                 .fontSize = 18,
                                 .align = platform::TextAlign::center});
    body.setName("description");
    body.setFillColor(1, 1, 1, 0.85f);
    body.setAnchor(0.5, 0);
    body.setY(title.contentBounds().yMax + titleH / 2);
    fadeIn(app_, body, 1000, 2750, false);

    double pictureBottom = body.contentBounds().yMax;
    if (unlock) {
        auto picture = d.newImageRect(view, unlock->image, W / 2, W / 2);
        picture.setAnchor(0.5, 0);
        picture.setPosition(app_.screenCX, pictureBottom + titleH / 2);
        picture.setName("picture");
        picture.setRotation(-5);
        picture.setAlpha(0);
        p.transition.to(picture, {.time = 1200,
                                  .delay = 1250,
                                  .transition = platform::easing::outQuad,
                                  .props = {{"rotation", 0}, {"alpha", 1}}});
        pictureBottom = picture.y() + W / 2;
    }

    continue_ = d.newText(view, {.text = kUnlockContinueText,
                                 .x = app_.screenCX,
                                 .font = app_.readableTextGameFont,
                                 .fontSize = 14,
                                 .align = platform::TextAlign::center});
    continue_.setAnchor(0.5, 0);
    continue_.setY(std::min(pictureBottom + titleH, app_.screenB - continue_.height()));
    continue_.setName("tapLabel");
    fadeIn(app_, continue_, 300, 4750, true);

    const std::string next = text("nextScene");
    platform::ParamsRef nextParams;
    if (event.params)
        if (auto* np = event.params->get<platform::ParamsRef>("nextParams")) nextParams = *np;
    strip_ = tapStrip(app_, view, continue_, [this, next, nextParams] {
        if (leaving_) return;  // one tap leaves; a second one during the fade does not
        leaving_ = true;
        app::gotoScene(app_, next,
                       {.effect = platform::Effect::crossFade, .time = 400, .params = nextParams});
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
