/*
 * Lays out a black card from top to bottom, where each builder returns a height or lower edge that
 * the next one starts from. create therefore fixes the order of calls: the description reads
 * title_, and the tap strip needs continue_. The unlock is looked up and applied before any of
 * this. When none is found, the card still appears with its heading and the way onward, so the
 * user is not stuck.
 */
#include "scenes/unlock.h"

#include <algorithm>

#include "data/unlockables.h"
#include "game/gamesettings.h"
#include "platform/easing.h"
#include "platform/platform.h"
#include "scenes/campaignui.h"
#include "scenes/scenecontext.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

namespace {

// Missing parameters and a missing key both give an empty string, so callers need no null test.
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
    // Without an unlock there is no picture, and the continue text moves up to follow the
    // description directly.
    const double pictureBottom = unlock ? buildPicture(*unlock, bodyBottom, titleH) : bodyBottom;
    buildContinue(pictureBottom, titleH);
    buildTapStrip(event.params);
}

// Stored before anything shows, so leaving the card at once keeps the unlock.
const data::Unlockable* UnlockScene::applyUnlock(const std::string& key) {
    // Made on first use and kept in the shared stores, so later cards find it there.
    if (!ctx_.stores.unlockables) ctx_.stores.unlockables = std::make_unique<data::Unlockables>();
    const data::Unlockable* unlock = ctx_.stores.unlockables->find(key);
    // Without game settings the unlock is still returned and shown, but nothing is applied.
    if (unlock && ctx_.stores.gameSettings) unlock->apply(*ctx_.stores.gameSettings);
    if (!unlock) ctx_.print("Unlock card: no unlock named " + key);
    return unlock;
}

// Must be the first object put into the view, since it would cover whatever was added before it.
void UnlockScene::buildBackground() {
    auto back = ctx_.platform.display.newRect(view(), ctx_.screen.screenCX, ctx_.screen.screenCY,
                                              ctx_.screen.screenAW, ctx_.screen.screenAHWithSB);
    back.setFillColor(0, 0, 0, 1);
}

// "You Unlocked:"; returns its height.
double UnlockScene::buildHeading() {
    auto heading = ctx_.platform.display.newText(
        view(), {.text = "You Unlocked:",
                 .x = ctx_.screen.screenCX,
                 .y = 0.4 * (ctx_.screen.screenCY + ctx_.screen.screenT),
                 .font = ctx_.fonts.defaultGameFont,
                 .fontSize = 36,
                 .align = platform::TextAlign::center});
    heading.setName("heading");
    // The height is measured here because buildTitle reckons from the top of the screen plus this
    // height, the same y that the fly-in is given, and not from the heading's present position.
    const double headingH = heading.height();
    titleFlyIn(ctx_, heading, ctx_.screen.screenT + headingH);
    return headingH;
}

// The unlock's title under the heading; returns its height.
double UnlockScene::buildTitle(const data::Unlockable* unlock, double headingH) {
    title_ = ctx_.platform.display.newText(view(), {.text = unlock ? unlock->title : "",
                                                    .x = ctx_.screen.screenCX,
                                                    .width = ctx_.screen.screenAW - 50,
                                                    .fontSize = 22,
                                                    .align = platform::TextAlign::center});
    title_.setName("title");
    title_.setFillColor(1, 1, 1, 0.85f);
    // Measured after wrapping, so a title of two lines also widens the gaps that are based on it.
    // With a heading 40 high and a title 25 high, the title's y is 90 below the top of the screen.
    const double titleH = title_.height();
    title_.setY(ctx_.screen.screenT + headingH + 2 * titleH);
    fadeIn(ctx_, title_, 1000, 1200, false);
    return titleH;
}

// The unlock's text under its title; returns its lower edge.
double UnlockScene::buildDescription(const data::Unlockable* unlock, double titleH) {
    auto body = ctx_.platform.display.newText(view(), {.text = unlock ? unlock->description : "",
                                                       .x = ctx_.screen.screenCX,
                                                       .width = ctx_.screen.screenAW - 50,
                                                       .fontSize = 18,
                                                       .align = platform::TextAlign::center});
    body.setName("description");
    body.setFillColor(1, 1, 1, 0.85f);
    // Anchored at its upper edge, so longer text grows downward and never up into the title.
    body.setAnchor(0.5, 0);
    body.setY(title_.contentBounds().yMax + titleH / 2);
    fadeIn(ctx_, body, 1000, 2750, false);
    return body.contentBounds().yMax;
}

// The unlock's picture, turning upright as it fades in; returns its lower edge.
double UnlockScene::buildPicture(const data::Unlockable& unlock, double top, double titleH) {
    // The picture is a square of half the screen's width: 160 on a width of 320.
    const double W = ctx_.screen.screenAW;
    auto picture = ctx_.platform.display.newImageRect(view(), unlock.image, W / 2, W / 2);
    picture.setAnchor(0.5, 0);
    picture.setPosition(ctx_.screen.screenCX, top + titleH / 2);
    picture.setName("picture");
    picture.setRotation(-5);
    picture.setAlpha(0);
    // Starts after 1250 ms and runs for 1200 ms, so the picture is upright and opaque at 2450 ms.
    ctx_.platform.transition.to(picture, {.time = 1200,
                                          .delay = 1250,
                                          .transition = platform::easing::outQuad,
                                          .props = {{"rotation", 0}, {"alpha", 1}}});
    // The anchor is the upper edge, so adding the side gives the lower edge of the upright
    // picture; the starting tilt is left out of the layout.
    return picture.y() + W / 2;
}

// "TAP HERE TO CONTINUE" under the card, kept on screen.
void UnlockScene::buildContinue(double top, double titleH) {
    continue_ = ctx_.platform.display.newText(view(), {.text = kUnlockContinueText,
                                                       .x = ctx_.screen.screenCX,
                                                       .font = ctx_.fonts.readableTextGameFont,
                                                       .fontSize = 14,
                                                       .align = platform::TextAlign::center});
    continue_.setAnchor(0.5, 0);
    // A long card would push the text off the bottom. With screenB 480, a label 17 high, top 470
    // and titleH 25, the smaller of 495 and 463 is taken, so the label moves up and may overlap
    // the card instead of vanishing.
    continue_.setY(std::min(top + titleH, ctx_.screen.screenB - continue_.height()));
    continue_.setName("tapLabel");
    fadeIn(ctx_, continue_, 300, 4750, true);
}

// The strip under the continue text leads on to the scene the parameters name.
void UnlockScene::buildTapStrip(const platform::ParamsRef& params) {
    const std::string next = textParam(params, "nextScene");
    platform::ParamsRef nextParams;
    if (params)
        if (auto* np = params->get<platform::ParamsRef>("nextParams")) nextParams = *np;
    // The scene name and its parameters are captured by value, because the tap comes long after
    // the create event has ended. If no nextParams were given, the default ParamsRef is passed on.
    strip_ = tapStrip(ctx_, view(), continue_, [this, next, nextParams] {
        if (leaving_) return;  // one tap leaves; a second one during the fade does not
        leaving_ = true;
        ctx_.nav.gotoScene(
            next, {.effect = platform::Effect::crossFade, .time = 400, .params = nextParams});
    });
}

// Waits for the did phase, because the card is still visible in the cross-fade before it.
void UnlockScene::hide(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::did)
        ctx_.platform.composer.removeScene(ui::kUnlockScene);
}

// The factory keeps a reference to ctx, which must outlive the registration. Each new scene starts
// with leaving_ false, so its strip takes a tap again.
void registerUnlockScene(SceneContext& ctx) {
    ctx.platform.composer.registerScene(ui::kUnlockScene,
                                        [&ctx] { return std::make_unique<UnlockScene>(ctx); });
}

}  // namespace tarvenon::scenes
