/*
 * Reports a finished classic campaign's time to a leaderboard, then builds a column of texts and a
 * picture in which each part is placed from the one above. The builders hand positions on through
 * the members subtitle_, clock_, picture_ and backLabel_, so their order in create must not
 * change. Showing the scene sends away the cover left by the game, and hiding it removes the
 * scene. As the posting happens in create, a scene that was kept would post nothing for the next
 * win.
 */
#include "scenes/winclassic.h"

#include <algorithm>

#include "data/classicmodedata.h"
#include "data/leaderboardpaths.h"
#include "platform/easing.h"
#include "platform/effects.h"
#include "platform/platform.h"
#include "scenes/campaignui.h"
#include "scenes/game.h"
#include "scenes/gamesteps.h"
#include "scenes/scenecontext.h"
#include "ui/chesstransition.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

using platform::easing::outQuad;

// The difficulty counts from 1 and is clamped before it becomes an index: 2 gives "MEDIUM MODE
// COMPLETE", 0 is treated as 1 and 7 as 3.
std::string winClassicSubtitle(int difficulty) {
    static constexpr const char* kModes[3] = {"EASY MODE", "MEDIUM MODE", "HARD MODE"};
    return std::string(kModes[std::clamp(difficulty, 1, 3) - 1]) + " COMPLETE";
}

void WinClassicScene::create(platform::SceneEvent&) {
    // The classic data may be absent; difficulty 1 and time 0 then stand in, so the screen can
    // still be built.
    const data::ClassicModeData* c = ctx_.stores.levelData.classic.get();
    const int diff = c ? c->diff : 1;
    const int time = c ? c->time : 0;
    const data::Leaderboard& board = postCampaignTime(diff, time);

    buildBackground();
    buildHeadings(diff);
    buildClock(time);
    const double side = ctx_.screen.screenAW / 2;
    buildPicture(board.image, side);
    buildLinks(side);
}

// The campaign's time goes to the difficulty's leaderboard; returns that leaderboard.
const data::Leaderboard& WinClassicScene::postCampaignTime(int diff, int time) {
    // Made on first use. The callback captures the context's address and not this, because the
    // stored object outlives the scene.
    if (!ctx_.stores.leaderboardPaths)
        ctx_.stores.leaderboardPaths = std::make_unique<data::LeaderboardPaths>(
            [a = &ctx_] { return a->platform.native.systemInfo(); }, ctx_.console());
    // Clamped in the same way as the subtitle, so the text and the leaderboard agree on the
    // difficulty and the index stays within 0 to 2.
    const data::Leaderboard& board =
        ctx_.stores.leaderboardPaths->classic[std::clamp(diff, 1, 3) - 1];
    // The time is sent multiplied by 1000, so 95 goes out as 95000. The factor is a double, so a
    // large time cannot overflow an int.
    ctx_.stores.leaderboardPaths->apply(board.googleLeadId, board.appleLeadId, time * 1000.0);
    return board;
}

void WinClassicScene::buildBackground() {
    auto& d = ctx_.platform.display;
    auto view = this->view();
    auto back = d.newRect(view, ctx_.screen.screenCX, ctx_.screen.screenCY, ctx_.screen.screenAW,
                          ctx_.screen.screenAHWithSB);
    back.setFillColor(0, 0, 0, 1);
    // The falling pieces, behind everything else.
    platform::DisplayObject falling = ctx_.game.chessTransition
                                          ? ctx_.game.chessTransition->getFallingPieces(40)
                                          : d.newGroup(view);
    // getFallingPieces is not given the view, so the group is put in here: after the black
    // rectangle, to be seen, and before the texts, to stay behind them.
    view.insert(falling);
    falling.setAlpha(0.2);
    falling.setName("fallingPieces");
}

// "Congratulations!", the difficulty completed and the rule under it.
void WinClassicScene::buildHeadings(int diff) {
    auto& p = ctx_.platform;
    auto& d = p.display;
    auto view = this->view();
    // The heading's final y. It is created lower and flies up: with screenT 0 and screenCY 240 it
    // starts at 96 and is sent to 36. What follows is placed from this value, because heading_.y()
    // does not yet hold it.
    const double headingY = 0.15 * (ctx_.screen.screenT + ctx_.screen.screenCY);
    heading_ = d.newText(view, {.text = "Congratulations!",
                                .x = ctx_.screen.screenCX,
                                .y = 0.4 * (ctx_.screen.screenCY + ctx_.screen.screenT),
                                .font = ctx_.fonts.defaultGameFont,
                                .fontSize = 36,
                                .align = platform::TextAlign::center});
    titleFlyIn(ctx_, heading_, headingY);

    subtitle_ = d.newText(view, {.text = winClassicSubtitle(diff),
                                 .x = ctx_.screen.screenCX,
                                 .font = ctx_.fonts.readableTextGameFont,
                                 .fontSize = 14,
                                 .align = platform::TextAlign::center});
    subtitle_.setAnchor(0.5, 0);
    // The heading is placed by its middle and the subtitle by its upper edge, so half the
    // heading's height plus a gap of 15 is added: 36 + 22 + 15 = 73 for a heading 44 high.
    subtitle_.setY(headingY + heading_.height() / 2 + 15);
    fadeIn(ctx_, subtitle_, 300, 1250, false);

    auto rule = d.newRect(view, ctx_.screen.screenCX, subtitle_.y() + subtitle_.height() + 2,
                          1.1 * subtitle_.width(), 1);
    rule.setFillColor(1, 1, 1, 1);
    rule.setName("rule");
    rule.setAlpha(0);
    // The rule starts at a tenth of its width and spreads from its middle, with the same time and
    // delay figures as the subtitle's fade, so the two appear together.
    rule.setXScale(0.1);
    p.transition.to(rule, {.time = 300, .delay = 1250, .props = {{"alpha", 1}, {"xScale", 1}}});
}

void WinClassicScene::buildClock(int time) {
    clock_ = ctx_.platform.display.newText(view(), {.text = campaignClockText(time),
                                                    .x = ctx_.screen.screenCX,
                                                    .font = ctx_.fonts.readableTextGameFont,
                                                    .fontSize = 24,
                                                    .align = platform::TextAlign::center});
    clock_.setAnchor(0.5, 0);
    // Both texts are anchored at their upper edges, so the clear gap is 15 plus half the
    // difference of their heights. A subtitle at 73 and 17 high and a clock 29 high give 73 + 8.5
    // + 14.5 + 15 = 111, which is 21 below the subtitle.
    clock_.setY(subtitle_.y() + subtitle_.height() / 2 + clock_.height() / 2 + 15);
    fadeIn(ctx_, clock_, 300, 1450, true);
}

// The leaderboard's picture under the clock, its edges fading out.
void WinClassicScene::buildPicture(const std::string& image, double side) {
    // Placed from the clock's middle, not its lower edge: for a clock at 111 and 29 high the
    // picture begins at 145.5, only 5.5 below it. A much taller clock font would run into the
    // picture.
    const double clockMiddle = clock_.y() + clock_.height() / 2;
    picture_ = ctx_.platform.display.newImageRect(view(), image, side, side);
    picture_.setAnchor(0.5, 0);
    picture_.setPosition(ctx_.screen.screenCX, clockMiddle + 20);
    picture_.setFillEffect(platform::effects::kVignetteMask);
    picture_.setFillEffectParam(platform::effects::kInnerRadius, 0.7);
    picture_.setFillEffectParam(platform::effects::kOuterRadius, 0.1);
}

// "BACK TO MENU" with its tap strip, and "VIEW LEADERBOARDS" below it.
void WinClassicScene::buildLinks(double pictureSide) {
    auto& d = ctx_.platform.display;
    auto view = this->view();
    backLabel_ = d.newText(view, {.text = "BACK TO MENU",
                                  .x = ctx_.screen.screenCX,
                                  .font = ctx_.fonts.readableTextGameFont,
                                  .fontSize = 14,
                                  .align = platform::TextAlign::center});
    backLabel_.setAnchor(0.5, 0);
    // pictureSide must be the side that buildPicture was given, as the picture's lower edge is
    // worked out from it here.
    backLabel_.setY(picture_.y() + pictureSide + 30 + backLabel_.height() / 2);
    fadeIn(ctx_, backLabel_, 300, 1750, true);
    backStrip_ = tapStrip(ctx_, view, backLabel_, [this] {
        // Only the first tap leaves; another one during the 100 ms fade is ignored.
        if (leaving_) return;
        leaving_ = true;
        ctx_.nav.gotoScene(ui::kMenuScene, {.effect = platform::Effect::fade, .time = 100});
    });

    leaderboardLabel_ = d.newText(view, {.text = "VIEW LEADERBOARDS",
                                         .x = ctx_.screen.screenCX,
                                         .font = ctx_.fonts.readableTextGameFont,
                                         .fontSize = 14,
                                         .align = platform::TextAlign::center});
    leaderboardLabel_.setAnchor(0.5, 0);
    // With two labels of equal height the half heights add up to one full label, which leaves
    // exactly 30 clear between them.
    leaderboardLabel_.setY(backLabel_.y() + backLabel_.height() / 2 +
                           leaderboardLabel_.height() / 2 + 30);
    fadeIn(ctx_, leaderboardLabel_, 300, 1750, true);
}

void WinClassicScene::uncover() {
    // Sends the cover the final win drew away, so this screen shows through.
    if (ctx_.game.chessTransition) ctx_.game.chessTransition->uncover();
}

void WinClassicScene::show(platform::SceneEvent& event) {
    // A showing has a will and a did phase; acting only on will sends the cover away once, before
    // the screen is fully shown.
    if (event.phase == platform::ScenePhase::will) uncover();
}

void WinClassicScene::hide(platform::SceneEvent& event) {
    // Removed only after the fade out has ended. The next win then gets a new scene, with leaving_
    // false and its own difficulty and time.
    if (event.phase == platform::ScenePhase::did)
        ctx_.platform.composer.removeScene(ui::kWinClassicScene);
}

// Only the factory is stored here; it holds ctx by reference, so ctx must live as long as the
// composer can build the scene.
void registerWinClassicScene(SceneContext& ctx) {
    ctx.platform.composer.registerScene(ui::kWinClassicScene,
                                        [&ctx] { return std::make_unique<WinClassicScene>(ctx); });
}

}  // namespace tarvenon::scenes
