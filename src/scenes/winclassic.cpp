#include "scenes/winclassic.h"

#include <algorithm>

#include "app/app.h"
#include "platform/easing.h"
#include "platform/effects.h"
#include "scenes/campaignui.h"
#include "scenes/game.h"
#include "scenes/gamesteps.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {

using platform::easing::outQuad;

std::string winClassicSubtitle(int difficulty) {
    static constexpr const char* kModes[3] = {"EASY MODE", "MEDIUM MODE", "HARD MODE"};
    return std::string(kModes[std::clamp(difficulty, 1, 3) - 1]) + " COMPLETE";
}

void WinClassicScene::create(platform::SceneEvent&) {
    const data::ClassicModeData* c = app_.levelData.classic.get();
    const int diff = c ? c->diff : 1;
    const int time = c ? c->time : 0;
    const data::Leaderboard& board = postCampaignTime(diff, time);

    buildBackground();
    buildHeadings(diff);
    buildClock(time);
    const double side = app_.screenAW / 2;
    buildPicture(board.image, side);
    buildLinks(side);
}

// The campaign's time goes to the difficulty's leaderboard; returns that leaderboard.
const data::Leaderboard& WinClassicScene::postCampaignTime(int diff, int time) {
    if (!app_.leaderboardPaths)
        app_.leaderboardPaths = std::make_unique<data::LeaderboardPaths>(
            [a = &app_] { return a->platform->native.systemInfo(); }, app_.console());
    const data::Leaderboard& board = app_.leaderboardPaths->classic[std::clamp(diff, 1, 3) - 1];
    app_.leaderboardPaths->apply(board.googleLeadId, board.appleLeadId, time * 1000.0);
    return board;
}

void WinClassicScene::buildBackground() {
    auto& d = app_.platform->display;
    auto view = this->view();
    auto back = d.newRect(view, app_.screenCX, app_.screenCY, app_.screenAW, app_.screenAHWithSB);
    back.setFillColor(0, 0, 0, 1);
    // The falling pieces, behind everything else.
    platform::DisplayObject falling =
        app_.chessTransition ? app_.chessTransition->getFallingPieces(40) : d.newGroup(view);
    view.insert(falling);
    falling.setAlpha(0.2);
    falling.setName("fallingPieces");
}

// "Congratulations!", the difficulty completed and the rule under it.
void WinClassicScene::buildHeadings(int diff) {
    auto& p = *app_.platform;
    auto& d = p.display;
    auto view = this->view();
    const double headingY = 0.15 * (app_.screenT + app_.screenCY);
    heading_ = d.newText(view, {.text = "Congratulations!",
                                .x = app_.screenCX,
                                .y = 0.4 * (app_.screenCY + app_.screenT),
                                .font = app_.defaultGameFont,
                                .fontSize = 36,
                                .align = platform::TextAlign::center});
    titleFlyIn(app_, heading_, headingY);

    subtitle_ = d.newText(view, {.text = winClassicSubtitle(diff),
                                 .x = app_.screenCX,
                                 .font = app_.readableTextGameFont,
                                 .fontSize = 14,
                                 .align = platform::TextAlign::center});
    subtitle_.setAnchor(0.5, 0);
    subtitle_.setY(headingY + heading_.height() / 2 + 15);
    fadeIn(app_, subtitle_, 300, 1250, false);

    auto rule = d.newRect(view, app_.screenCX, subtitle_.y() + subtitle_.height() + 2,
                          1.1 * subtitle_.width(), 1);
    rule.setFillColor(1, 1, 1, 1);
    rule.setName("rule");
    rule.setAlpha(0);
    rule.setXScale(0.1);
    p.transition.to(rule, {.time = 300, .delay = 1250, .props = {{"alpha", 1}, {"xScale", 1}}});
}

void WinClassicScene::buildClock(int time) {
    clock_ = app_.platform->display.newText(view(), {.text = campaignClockText(time),
                                                     .x = app_.screenCX,
                                                     .font = app_.readableTextGameFont,
                                                     .fontSize = 24,
                                                     .align = platform::TextAlign::center});
    clock_.setAnchor(0.5, 0);
    clock_.setY(subtitle_.y() + subtitle_.height() / 2 + clock_.height() / 2 + 15);
    fadeIn(app_, clock_, 300, 1450, true);
}

// The leaderboard's picture under the clock, its edges fading out.
void WinClassicScene::buildPicture(const std::string& image, double side) {
    const double clockMiddle = clock_.y() + clock_.height() / 2;
    picture_ = app_.platform->display.newImageRect(view(), image, side, side);
    picture_.setAnchor(0.5, 0);
    picture_.setPosition(app_.screenCX, clockMiddle + 20);
    picture_.setFillEffect(platform::effects::kVignetteMask);
    picture_.setFillEffectParam(platform::effects::kInnerRadius, 0.7);
    picture_.setFillEffectParam(platform::effects::kOuterRadius, 0.1);
}

// "BACK TO MENU" with its tap strip, and "VIEW LEADERBOARDS" below it.
void WinClassicScene::buildLinks(double pictureSide) {
    auto& d = app_.platform->display;
    auto view = this->view();
    backLabel_ = d.newText(view, {.text = "BACK TO MENU",
                                  .x = app_.screenCX,
                                  .font = app_.readableTextGameFont,
                                  .fontSize = 14,
                                  .align = platform::TextAlign::center});
    backLabel_.setAnchor(0.5, 0);
    backLabel_.setY(picture_.y() + pictureSide + 30 + backLabel_.height() / 2);
    fadeIn(app_, backLabel_, 300, 1750, true);
    backStrip_ = tapStrip(app_, view, backLabel_, [this] {
        if (leaving_) return;
        leaving_ = true;
        app::gotoScene(app_, ui::kMenuScene, {.effect = platform::Effect::fade, .time = 100});
    });

    leaderboardLabel_ = d.newText(view, {.text = "VIEW LEADERBOARDS",
                                         .x = app_.screenCX,
                                         .font = app_.readableTextGameFont,
                                         .fontSize = 14,
                                         .align = platform::TextAlign::center});
    leaderboardLabel_.setAnchor(0.5, 0);
    leaderboardLabel_.setY(backLabel_.y() + backLabel_.height() / 2 +
                           leaderboardLabel_.height() / 2 + 30);
    fadeIn(app_, leaderboardLabel_, 300, 1750, true);
}

void WinClassicScene::uncover() {
    // Sends the cover the final win drew away, so this screen shows through.
    if (app_.chessTransition) app_.chessTransition->uncover();
}

void WinClassicScene::show(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::will) uncover();
}

void WinClassicScene::hide(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::did)
        app_.platform->composer.removeScene(ui::kWinClassicScene);
}

void registerWinClassicScene(App& app) {
    app.platform->composer.registerScene(ui::kWinClassicScene,
                                         [&app] { return std::make_unique<WinClassicScene>(app); });
}

}  // namespace tarvenon::scenes
