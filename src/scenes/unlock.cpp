#include "scenes/unlock.h"

#include <algorithm>

#include "app/app.h"
#include "platform/easing.h"
#include "scenes/campaignui.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {

namespace {

std::string textParam(const platform::ParamsRef& params, const char* key) {
    const std::string* v = params ? params->get<std::string>(key) : nullptr;
    return v ? *v : std::string();
}

}  // namespace

void UnlockScene::create(platform::SceneEvent& event) {
    const data::Unlockable* unlock = applyUnlock(textParam(event.params, "key"));
    buildBackground();
    const double headingH = buildHeading();
    // The title's height spaces the rest of the card.
    const double titleH = buildTitle(unlock, headingH);
    const double bodyBottom = buildDescription(unlock, titleH);
    const double pictureBottom = unlock ? buildPicture(*unlock, bodyBottom, titleH) : bodyBottom;
    buildContinue(pictureBottom, titleH);
    buildTapStrip(event.params);
}

// Stored before anything shows, so leaving the card at once keeps the unlock.
const data::Unlockable* UnlockScene::applyUnlock(const std::string& key) {
    if (!app_.unlockables) app_.unlockables = std::make_unique<data::Unlockables>();
    const data::Unlockable* unlock = app_.unlockables->find(key);
    if (unlock && app_.gameSettings) unlock->apply(*app_.gameSettings);
    if (!unlock) app_.print("Unlock card: no unlock named " + key);
    return unlock;
}

void UnlockScene::buildBackground() {
    auto back = app_.platform->display.newRect(view(), app_.screenCX, app_.screenCY, app_.screenAW,
                                               app_.screenAHWithSB);
    back.setFillColor(0, 0, 0, 1);
}

// "You Unlocked:"; returns its height.
double UnlockScene::buildHeading() {
    auto heading =
        app_.platform->display.newText(view(), {.text = "You Unlocked:",
                                                .x = app_.screenCX,
                                                .y = 0.4 * (app_.screenCY + app_.screenT),
                                                .font = app_.defaultGameFont,
                                                .fontSize = 36,
                                                .align = platform::TextAlign::center});
    heading.setName("heading");
    const double headingH = heading.height();
    titleFlyIn(app_, heading, app_.screenT + headingH);
    return headingH;
}

// The unlock's title under the heading; returns its height.
double UnlockScene::buildTitle(const data::Unlockable* unlock, double headingH) {
    title_ = app_.platform->display.newText(view(), {.text = unlock ? unlock->title : "",
                                                     .x = app_.screenCX,
                                                     .width = app_.screenAW - 50,
                                                     .fontSize = 22,
                                                     .align = platform::TextAlign::center});
    title_.setName("title");
    title_.setFillColor(1, 1, 1, 0.85f);
    const double titleH = title_.height();
    title_.setY(app_.screenT + headingH + 2 * titleH);
    fadeIn(app_, title_, 1000, 1200, false);
    return titleH;
}

// The unlock's text under its title; returns its lower edge.
double UnlockScene::buildDescription(const data::Unlockable* unlock, double titleH) {
    auto body = app_.platform->display.newText(view(), {.text = unlock ? unlock->description : "",
                                                        .x = app_.screenCX,
                                                        .width = app_.screenAW - 50,
                                                        .fontSize = 18,
                                                        .align = platform::TextAlign::center});
    body.setName("description");
    body.setFillColor(1, 1, 1, 0.85f);
    body.setAnchor(0.5, 0);
    body.setY(title_.contentBounds().yMax + titleH / 2);
    fadeIn(app_, body, 1000, 2750, false);
    return body.contentBounds().yMax;
}

// The unlock's picture, turning upright as it fades in; returns its lower edge.
double UnlockScene::buildPicture(const data::Unlockable& unlock, double top, double titleH) {
    const double W = app_.screenAW;
    auto picture = app_.platform->display.newImageRect(view(), unlock.image, W / 2, W / 2);
    picture.setAnchor(0.5, 0);
    picture.setPosition(app_.screenCX, top + titleH / 2);
    picture.setName("picture");
    picture.setRotation(-5);
    picture.setAlpha(0);
    app_.platform->transition.to(picture, {.time = 1200,
                                           .delay = 1250,
                                           .transition = platform::easing::outQuad,
                                           .props = {{"rotation", 0}, {"alpha", 1}}});
    return picture.y() + W / 2;
}

// "TAP HERE TO CONTINUE" under the card, kept on screen.
void UnlockScene::buildContinue(double top, double titleH) {
    continue_ = app_.platform->display.newText(view(), {.text = kUnlockContinueText,
                                                        .x = app_.screenCX,
                                                        .font = app_.readableTextGameFont,
                                                        .fontSize = 14,
                                                        .align = platform::TextAlign::center});
    continue_.setAnchor(0.5, 0);
    continue_.setY(std::min(top + titleH, app_.screenB - continue_.height()));
    continue_.setName("tapLabel");
    fadeIn(app_, continue_, 300, 4750, true);
}

// The strip under the continue text leads on to the scene the parameters name.
void UnlockScene::buildTapStrip(const platform::ParamsRef& params) {
    const std::string next = textParam(params, "nextScene");
    platform::ParamsRef nextParams;
    if (params)
        if (auto* np = params->get<platform::ParamsRef>("nextParams")) nextParams = *np;
    strip_ = tapStrip(app_, view(), continue_, [this, next, nextParams] {
        if (leaving_) return;  // one tap leaves; a second one during the fade does not
        leaving_ = true;
        app::gotoScene(app_, next,
                       {.effect = platform::Effect::crossFade, .time = 400, .params = nextParams});
    });
}

void UnlockScene::hide(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::did)
        app_.platform->composer.removeScene(ui::kUnlockScene);
}

void registerUnlockScene(App& app) {
    app.platform->composer.registerScene(ui::kUnlockScene,
                                         [&app] { return std::make_unique<UnlockScene>(app); });
}

}  // namespace tarvenon::scenes
