/*
 * Runs the pause before a campaign level: it moves the campaign on, previews the position and
 * counts down to play, to the use of a free heart or to a restart. In create the parameters first
 * change the shared campaign data, then the lives left pick one of three states, and the builders
 * take their texts, visibility and tweens from that state. The last tick and a tap on the strip
 * both end in act, where acted_ lets only the first one through. From there the position and any
 * saved cool-downs go on to the game scene, or the campaign passes through the restart scene back
 * to here.
 */
#include "scenes/classicmodesetup.h"

#include <algorithm>

#include "data/classicmodedata.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "platform/easing.h"
#include "platform/platform.h"
#include "scenes/campaignui.h"
#include "scenes/game.h"
#include "scenes/gamesteps.h"
#include "scenes/restart.h"
#include "scenes/scenecontext.h"
#include "scenes/scenehelpers.h"
#include "services/storemanager.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"
#include "ui/textfit.h"

namespace tarvenon::scenes {

using platform::easing::inOutQuad;
using platform::easing::outQuad;

// Lives come before free hearts: 2 lives and no hearts is ready, 0 lives and 1 heart is freeHeart,
// and none of either is gameOver. Negative counts are treated like zero.
IntroState chooseIntroState(int lives, int freeHeartsLeft) {
    if (lives > 0) return IntroState::ready;
    return freeHeartsLeft > 0 ? IntroState::freeHeart : IntroState::gameOver;
}

// The result sets the number of timer ticks as well as the length of the preview's slow zoom, so a
// change here keeps the two in step.
int introCountdownSeconds(IntroState state) {
    switch (state) {
        case IntroState::ready:
            return 10;
        case IntroState::freeHeart:
            return 15;
        case IntroState::gameOver:
            break;
    }
    return 30;
}

// freeHeartsLeft is the count before the heart is spent, hence the minus one: n = 15 with 3 hearts
// reads "Using a free heart in 15 seconds. You will have 2 left." When ready, the bare number is
// the whole text.
std::string introCountdownText(IntroState state, int n, int freeHeartsLeft) {
    const std::string s = std::to_string(n);
    switch (state) {
        case IntroState::ready:
            return s;
        case IntroState::freeHeart:
            return "Using a free heart in " + s + " seconds. You will have " +
                   std::to_string(freeHeartsLeft - 1) + " left.";
        case IntroState::gameOver:
            break;
    }
    return "You ran out of lives. Restarting at level 1 in " + s + " seconds.";
}

std::string introTapLabel(IntroState state) {
    switch (state) {
        case IntroState::ready:
            return "TAP TO START NOW";
        case IntroState::freeHeart:
            return "TAP TO USE AND START";
        case IntroState::gameOver:
            break;
    }
    return "RESTART";
}

// Both timers call back into this object, so neither may fire after it is gone.
ClassicModeSetupScene::~ClassicModeSetupScene() {
    countdownTimer_.cancel();
    enterTimer_.cancel();
}

// The steps depend on each other: the state needs the updated campaign, the hearts need the title
// and clock, the counters need the pause label, and the tap strip needs the countdown. The
// countdown starts last, once its text exists.
void ClassicModeSetupScene::create(platform::SceneEvent& event) {
    const int selectedDiff =
        settingInt(ctx_, game::settingskey::currentDifficultySelectedClassic, 1);
    const nlohmann::json* saveData = advanceCampaign(event.params, selectedDiff);
    // Looked up only now, because advanceCampaign may have changed the level and has brought it
    // into range.
    const data::ClassicLevelVariant& v =
        data::ClassicModeData::variant(ctx_.stores.levelData.classic->level, selectedDiff);
    const std::string text = choosePosition(v, saveData);
    chooseState();
    setUpGameModel(v.diff);

    buildBackdrop();
    buildTitle();
    buildClock();
    buildHearts();
    buildPauseLabel();
    buildCounters();

    // The board takes three quarters of the width unless half the height is less: 375 by 667 gives
    // 281.25, the smaller of 281.25 and 333.5.
    const double side = std::min(0.75 * ctx_.screen.screenAW, 0.5 * ctx_.screen.screenAH);
    buildPreview(side, coolDowns_ ? &*coolDowns_ : nullptr);
    buildMessage(text, side);
    buildCountdown(side);
    buildTapStrip();
    startCountdown();
}

// The parameters move the campaign; the save record it resumes from, if any.
const nlohmann::json* ClassicModeSetupScene::advanceCampaign(const platform::ParamsRef& params,
                                                             int selectedDiff) {
    // At most one parameter takes effect, tried in the order init, saveData, nextLevel. With none
    // of them the campaign keeps its level and its lives. The returned pointer belongs to the
    // parameters, so it is to be used only while they exist.
    data::ClassicModeData& c = *ctx_.stores.levelData.classic;
    const int selectedSpeed = settingInt(ctx_, game::settingskey::currentSpeedSelectedClassic, 2);
    const nlohmann::json* saveData = nullptr;
    // Missing parameters, a missing key and a stored false all count as not set.
    auto isSet = [&](const char* key) {
        const bool* b = params ? params->get<bool>(key) : nullptr;
        return b && *b;
    };
    if (isSet("init")) {
        c.init(selectedDiff, selectedSpeed);
    } else if (params && (saveData = params->get<nlohmann::json>("saveData"))) {
        // saveData was assigned in the condition, so it stays null on the other paths and also
        // tells choosePosition whether this is a resume.
        c.initFromSaveData(*saveData);
    } else if (isSet("nextLevel")) {
        c.level += 1;
    }
    // A record written between the final win and its removal names level 7: that campaign
    // plays its last level again.
    c.level = std::clamp(c.level, 1, data::kCampaignLevels);
    return saveData;
}

// The level variant, or the resumed position; the message to show with it.
std::string ClassicModeSetupScene::choosePosition(const data::ClassicLevelVariant& v,
                                                  const nlohmann::json* saveData) {
    std::string text = v.message;
    // The variant's board stands unless the record yields one of its own. Cool-downs are taken
    // only together with a saved board, since they belong to its squares.
    position_ = v.board;
    if (saveData) {
        text = "Resuming your game. " + v.message;
        if (auto board = data::savedBoard(*saveData)) {
            position_ = *board;
            coolDowns_ = data::savedCoolDowns(*saveData);
        }
    }
    return text;
}

// Takes its values once, before act spends a heart: later changes to the campaign don't alter the
// state or the number shown on this screen.
void ClassicModeSetupScene::chooseState() {
    const data::ClassicModeData& c = *ctx_.stores.levelData.classic;
    freeHeartsLeft_ = c.numberOfFreeHeartsLeft;
    state_ = chooseIntroState(c.lives, c.numberOfFreeHeartsLeft);
    secondsLeft_ = introCountdownSeconds(state_);
}

void ClassicModeSetupScene::setUpGameModel(int computerLevel) {
    const data::ClassicModeData& c = *ctx_.stores.levelData.classic;
    auto& m = ctx_.game.gameModel;
    // Comes first because it fills in defaults that the lines below replace for the campaign. The
    // preview later reads the chessboard and cool-down time from this model.
    m.startWithTwoPlayerDefault();
    // A speed that has no cool-down time of its own falls back to 5.
    m.coolDownTime = m.currentSpeedToCoolDownTime(c.speed).value_or(5);
    // The second entry is the computer, playing at the variant's level; the same entry is the one
    // marked not visible in the next line.
    m.controls = {0, computerLevel, 0, 0};
    m.visiblePlayers = {true, false, true, true};
    m.mode = game::gamemode::classic;
}

void ClassicModeSetupScene::buildBackdrop() {
    auto back = ctx_.platform.display.newRect(view(), ctx_.screen.screenCX, ctx_.screen.screenCY,
                                              ctx_.screen.screenAW, ctx_.screen.screenAHWithSB);
    back.setFillColor(0, 0, 0, 1);
}

void ClassicModeSetupScene::buildTitle() {
    auto& p = ctx_.platform;
    const data::ClassicModeData& c = *ctx_.stores.levelData.classic;
    // Where the title flies in; it then rises to 0.15 of the same sum. With screenT 0 and screenCY
    // 240 it moves from 96 to 36.
    const double titleY = 0.4 * (ctx_.screen.screenT + ctx_.screen.screenCY);
    title_ = p.display.newText(view(), {.text = state_ == IntroState::gameOver
                                                    ? "Game Over"
                                                    : "Level " + std::to_string(c.level) + " of 6",
                                        .x = ctx_.screen.screenCX,
                                        .y = titleY,
                                        .font = ctx_.fonts.defaultGameFont,
                                        .fontSize = 36,
                                        .align = platform::TextAlign::center});
    title_.setName("title");
    titleFlyIn(ctx_, title_, 0.15 * (ctx_.screen.screenT + ctx_.screen.screenCY));
    // The fly-in is over at 1550 ms, so the title stays for one second before it fades.
    if (state_ == IntroState::freeHeart)
        p.transition.to(
            title_, {.time = 300, .delay = 2550, .transition = outQuad, .props = {{"alpha", 0}}});
}

void ClassicModeSetupScene::buildClock() {
    clock_ = ctx_.platform.display.newText(
        view(), {.text = campaignClockText(ctx_.stores.levelData.classic->time),
                 .font = ctx_.fonts.readableTextGameFont,
                 .fontSize = 14});
    clock_.setAnchor(1, 0);
    clock_.setPosition(ctx_.screen.screenR - 5, ctx_.screen.screenT + 5);
    clock_.setName("clock");
    fadeIn(ctx_, clock_, 300, 750, true);
    // Hidden rather than left out, because buildHearts places its row by the clock's bounds.
    if (state_ == IntroState::gameOver) clock_.setVisible(false);
}

// The hearts under the clock; they go, stay or move to the middle with the state.
void ClassicModeSetupScene::buildHearts() {
    auto& p = ctx_.platform;
    const int lives = std::max(ctx_.stores.levelData.classic->lives, 0);
    // A twentieth of the screen's height, at most 30: a height of 480 gives 24.
    const double h = std::min(30.0, 0.05 * ctx_.screen.screenAH);
    hearts_ = std::make_unique<ui::LivesLeft>(
        p.display, view(), ui::LivesLeftOptions{.height = h, .currentLives = lives});
    auto row = hearts_->group();
    row.setPosition(ctx_.screen.screenR - 5, clock_.contentBounds().yMax + 8 + h / 2);
    // The title comes to rest on the hearts' rows, centred: it keeps clear of them.
    ui::fitText(title_, 36, 2 * (row.contentBounds().xMin - 5 - ctx_.screen.screenCX));
    fadeIn(ctx_, row, 300, 850, true);
    // The row is fully visible from 1150 ms and starts to go at 2750. With a free heart in use
    // neither this tween nor the next applies, and it stays under the clock.
    if (state_ == IntroState::ready)
        p.transition.to(
            row, {.time = 800, .delay = 2750, .transition = outQuad, .props = {{"alpha", 0}}});
    // With h = 24 the row ends at x = screenCX + 41 and y = screenT + 88.6.
    if (state_ == IntroState::gameOver)
        p.transition.to(row, {.time = 800,
                              .delay = 1650,
                              .transition = inOutQuad,
                              .props = {{"x", ctx_.screen.screenCX + 3 * h / 2 + 5},
                                        {"y", ctx_.screen.screenT + 13 + 3.15 * h}}});
}

void ClassicModeSetupScene::buildPauseLabel() {
    auto& p = ctx_.platform;
    pause_ = p.display.newText(
        view(), {.text = "PAUSE", .font = ctx_.fonts.readableTextGameFont, .fontSize = 14});
    pause_.setAnchor(0, 0);
    pause_.setPosition(ctx_.screen.screenL + 5, ctx_.screen.screenT + 5);
    pause_.setName("pause");
    if (state_ == IntroState::gameOver) {
        pause_.setAlpha(0);
        // Waits until the hearts have finished their move, at 2450 ms.
        p.transition.to(pause_, {.time = 800,
                                 .delay = 2850,
                                 .transition = inOutQuad,
                                 .props = {{"alpha", 1}, {"xScale", 0.95}, {"yScale", 0.95}}});
    } else {
        fadeIn(ctx_, pause_, 300, 750, true);
    }
    // The listener doesn't check whether a pause is possible; pause does that itself.
    pause_.setTouchListener([this](const platform::TouchEvent& e) {
        if (e.phase == platform::TouchPhase::ended) pause();
        return true;
    });
}

void ClassicModeSetupScene::buildCounters() {
    const ui::CounterOptions options{.height = 30, .fontSize = 18, .imageHeightMod = 0.75};
    crowns_ = ui::newCounter(ctx_.ui(), view(), "crowns", options);
    points_ = ui::newCounter(ctx_.ui(), view(), "points", options);
    const double top = pause_.contentBounds().yMax + 5;
    crowns_->group().setPosition(ctx_.screen.screenL + 5, top + 15);
    // 15 is half the counter's height, and 35 is that height of 30 plus a gap of 5.
    points_->group().setPosition(ctx_.screen.screenL + 5, top + 15 + 35);
    const services::StoreManager* store = ctx_.stores.storeManager.get();
    // Without a store both counters show 0.
    crowns_->set(store ? store->getCrowns() : 0);
    points_->set(store ? store->getPoints() : 0);
    for (ui::Counter* c : {crowns_.get(), points_.get()}) {
        // The counters are built even when the economy is hidden, so pause can walk over both
        // without checking for null.
        c->group().setVisible(!ctx_.stores.hideEconomy);
        fadeIn(ctx_, c->group(), 300, 750, true);
    }
}

void ClassicModeSetupScene::buildPreview(double side, const game::CoolDownGrid* coolDowns) {
    auto& p = ctx_.platform;
    auto& d = p.display;
    preview_ = d.newGroup(view());
    // The group's origin is the middle of the board, so the pieces use offsets from there and the
    // rotation and zoom turn about the centre.
    preview_.setPosition(ctx_.screen.screenCX, ctx_.screen.screenCY);
    preview_.setName("preview");
    auto board = d.newImageRect(
        preview_, "images/chessboards/" + ctx_.game.gameModel.chessboard + "/chessboard.png", side,
        side);
    board.setAlpha(0.5);
    const double tile = side / 8;
    const double coolDown = ctx_.game.gameModel.coolDownTime;
    int k = 0;
    // Short rows are accepted, and rows or columns beyond the eighth are ignored.
    for (std::size_t r = 0; r < position_.size() && r < 8; ++r) {
        for (std::size_t col = 0; col < position_[r].size() && col < 8; ++col) {
            const std::string& code = position_[r][col];
            // A piece is two characters, colour then type. Codes of another length or with an
            // unknown letter leave the square empty.
            const auto type = code.size() == 2 ? game::pieceTypeFromLetter(code[1]) : std::nullopt;
            if (!type) continue;
            // Offset of the tile's centre: with a side of 240 the tile is 30, so column 0 lies at
            // -105 and column 7 at 105.
            const double x = (static_cast<double>(col) + 1 - 4.5) * tile;
            const double y = (static_cast<double>(r) + 1 - 4.5) * tile;
            auto piece = d.newImageRect(
                preview_, game::pieceTexture("default", code[0] == 'w' ? 1 : 2, *type), tile, tile);
            piece.setPosition(x, y);
            piece.setName("tile");
            piece.setAlpha(0);
            // k counts pieces, not squares, so they appear one by one without gaps: the third
            // starts at 400 ms, and with 32 pieces the last starts at 1850.
            p.transition.to(piece, {.time = 300,
                                    .delay = 300 + 50.0 * k,
                                    .transition = outQuad,
                                    .props = {{"alpha", 0.5}}});
            ++k;
            // The grid may be absent or smaller than the board; such squares get no bar.
            if (!coolDowns || r >= coolDowns->size() || col >= (*coolDowns)[r].size()) continue;
            const std::optional<double>& c = (*coolDowns)[r][col];
            // Finished cool-downs need no bar, and the check on coolDown keeps the division below
            // from meeting zero.
            if (!c || *c <= 0 || coolDown <= 0) continue;
            // Capped at 1, so that a saved value above the current cool-down time can't make the
            // bar taller than its tile. For 2 left of 5, f is 0.4, the vertical scale 0.406 and
            // the alpha 0.55.
            const double f = std::min(*c / coolDown, 1.0);
            auto bar = d.newRect(preview_, x, y + tile / 2 - 1.5, tile - 3, tile - 3);
            // Anchored at the bottom edge, so the vertical scale shortens the bar from above. The
            // 0.01 in the scale keeps it from reaching zero.
            bar.setAnchor(0.5, 1);
            bar.setYScale(f + 0.01 * (1 - f));
            bar.setAlpha(0.85 * f + 0.35 * (1 - f));
            bar.setName("coolDownBar");
        }
    }
    preview_.setRotation(-5);
    p.transition.to(preview_, {.time = 1200, .transition = outQuad, .props = {{"rotation", 0}}});
    // The zoom lasts as long as the whole countdown. It changes other properties than the rotation
    // tween, so both can run at once.
    p.transition.to(preview_, {.time = 1000.0 * introCountdownSeconds(state_),
                               .props = {{"xScale", 1.05}, {"yScale", 1.05}}});
    if (state_ != IntroState::ready)
        p.transition.to(preview_, {.time = 400, .delay = 2400, .props = {{"alpha", 0.75}}});
}

void ClassicModeSetupScene::buildMessage(const std::string& text, double side) {
    message_ = ctx_.platform.display.newText(view(), {.text = text,
                                                      .x = ctx_.screen.screenCX,
                                                      .y = ctx_.screen.screenCY - side / 2 - 30,
                                                      .width = ctx_.screen.screenAW - 50,
                                                      .fontSize = 14,
                                                      .align = platform::TextAlign::center});
    message_.setFillColor(1, 1, 1, 0.85f);
    message_.setName("message");
    // Only a ready level shows its message; in the other states the countdown line explains what
    // happens.
    if (state_ == IntroState::ready)
        fadeIn(ctx_, message_, 1000, 1200, false);
    else
        message_.setVisible(false);
}

void ClassicModeSetupScene::buildCountdown(double side) {
    // Placed as far below the board as the message is above it. Its text comes from the same
    // function as in tick, so the first number matches the later ones.
    countdown_ = ctx_.platform.display.newText(
        view(), {.text = introCountdownText(state_, secondsLeft_, freeHeartsLeft_),
                 .x = ctx_.screen.screenCX,
                 .y = ctx_.screen.screenCY + side / 2 + 30,
                 .width = ctx_.screen.screenAW - 10,
                 .font = ctx_.fonts.readableTextGameFont,
                 .fontSize = 14,
                 .align = platform::TextAlign::center});
    countdown_.setFillColor(1, 1, 1, 0.85f);
    countdown_.setName("countdown");
    fadeIn(ctx_, countdown_, 1000, 300, false);
}

// The label under the countdown and the strip that takes the tap for it.
void ClassicModeSetupScene::buildTapStrip() {
    tapLabel_ = ctx_.platform.display.newText(view(), {.text = introTapLabel(state_),
                                                       .x = ctx_.screen.screenCX,
                                                       .width = ctx_.screen.screenAW - 5,
                                                       .font = ctx_.fonts.readableTextGameFont,
                                                       .fontSize = 14,
                                                       .align = platform::TextAlign::center});
    tapLabel_.setAnchor(0.5, 0);
    // y() is the countdown's centre and the label hangs from its top, so a countdown 17 high
    // leaves 10.5 between them. The label must be in place before tapStrip reads its bounds.
    tapLabel_.setY(countdown_.y() + countdown_.height() + 2);
    tapLabel_.setName("tapLabel");
    fadeIn(ctx_, tapLabel_, 300, 1750, true);
    strip_ = tapStrip(ctx_, view(), tapLabel_, [this] {
        // Ignores taps once the countdown has run out or the player has chosen to quit.
        if (acted_) return;
        // The label blinks and ends hidden.
        for (int i = 0; i < 7; ++i) {
            // Even steps hide and odd ones show: seven steps from 0 to 120 ms, the last of them a
            // hide.
            const double a = i % 2 ? 1 : 0;
            ctx_.platform.transition.to(tapLabel_,
                                        {.time = 0, .delay = 20.0 * i, .props = {{"alpha", a}}});
        }
        // No tick may follow, or it would change the countdown's text while the screen is leaving.
        countdownTimer_.cancel();
        act();
    });
}

void ClassicModeSetupScene::startCountdown() {
    // One tick for each second left, so the tenth tick of a ready level brings the count to 0 and
    // acts.
    countdownTimer_ = ctx_.platform.runtime.performWithDelay(
        1000, [this](const platform::TimerEvent&) { tick(); }, secondsLeft_);
}

void ClassicModeSetupScene::tick() {
    // Never goes below 0, so the text can't show a negative number.
    secondsLeft_ = std::max(secondsLeft_ - 1, 0);
    countdown_.setText(introCountdownText(state_, secondsLeft_, freeHeartsLeft_));
    if (secondsLeft_ == 0) act();
}

void ClassicModeSetupScene::act() {
    if (acted_) return;
    // Set before the work begins, so that neither a second tap nor a late tick can spend another
    // heart or start the level twice.
    acted_ = true;
    data::ClassicModeData& c = *ctx_.stores.levelData.classic;
    switch (state_) {
        case IntroState::freeHeart:
            // One heart moves from the free ones to the extra ones and becomes a life. These
            // counts belong to the shared campaign, so they outlast this screen. Lives below zero
            // are raised to 0 first, so the result is 1 in either case.
            c.numberOfExtraHeartsGotten += 1;
            c.numberOfFreeHeartsLeft -= 1;
            c.lives = std::max(c.lives, 0) + 1;
            startLevel();
            return;
        case IntroState::ready:
            startLevel();
            return;
        case IntroState::gameOver:
            break;
    }
    // These parameters travel through the restart scene and come back to a new instance of this
    // one, where init begins the campaign afresh.
    auto pass = std::make_shared<platform::Params>();
    pass->set("init", true);
    ctx_.nav.gotoScene(ui::kRestartScene,
                       {.effect = platform::Effect::fade,
                        .time = 100,
                        .params = restartParams({.title = "Loading...",
                                                 .goBackToThisScene = ui::kClassicModeSetupScene,
                                                 .goToThisScene = ui::kClassicModeSetupScene,
                                                 .passParams = pass})});
}

void ClassicModeSetupScene::startLevel() {
    auto& t = ctx_.platform.transition;
    // The slow zoom may still be running, and it drives the same two scales as the tween below.
    t.cancel(preview_);
    // Undoes the three-quarter width of the preview: a board 240 wide on a screen of 320 grows to
    // 320. It also rises by a fortieth of the height.
    t.to(preview_, {.time = 400,
                    .props = {{"xScale", 4.0 / 3},
                              {"yScale", 4.0 / 3},
                              {"y", ctx_.screen.screenCY - 0.025 * ctx_.screen.screenAH}}});
    auto params = std::make_shared<platform::Params>();
    params->set("chessboard", std::string("default"));
    params->set(kCustomLevelKey, position_);
    // Passed only for a resumed position that had them; otherwise the key is left out.
    if (coolDowns_) params->set(kCustomCoolDownsKey, *coolDowns_);
    // The game scene is registered the first time a level starts, and later levels find it there.
    if (!ctx_.platform.composer.isRegistered(ui::kGameScene)) registerGameScene(ctx_);
    // The cross-fade begins halfway through the 400 ms zoom. The timer is kept in a member so that
    // it can be cancelled if the scene goes away first.
    enterTimer_ =
        ctx_.platform.runtime.performWithDelay(200, [this, params](const platform::TimerEvent&) {
            ctx_.nav.gotoScene(
                ui::kGameScene,
                {.effect = platform::Effect::crossFade, .time = 400, .params = params});
        });
}

void ClassicModeSetupScene::pause() {
    // Once the screen has acted, or while the countdown isn't running, there is nothing to hold,
    // and no alert opens.
    if (acted_ || !countdownTimer_.isActive()) return;
    countdownTimer_.pause();
    // The counters stop and go on together with the countdown.
    for (ui::Counter* c : {crowns_.get(), points_.get()}) c->pause();
    ctx_.nav.showAlert2(
        "Classic Mode Paused",
        "You may resume or quite. Your progress in classic mode is autosaved, so you "
        "can close the app and come back later.",
        {ui::alertButton("Resume", {0.5f, 1, 0.5f}), ui::alertButton("Quit", {1, 0.5f, 0.5f})},
        [this](int index) {
            // Index 1 is Resume, the first button; other answers are taken as Quit.
            if (index == 1) {
                countdownTimer_.resume();
                for (ui::Counter* c : {crowns_.get(), points_.get()}) c->resume();
                return;
            }
            countdownTimer_.cancel();
            // Blocks the strip during the fade to the menu, so that a tap can't start the level
            // after all.
            acted_ = true;
            ctx_.nav.gotoScene(ui::kMenuScene, {.effect = platform::Effect::fade});
        });
}

void ClassicModeSetupScene::hide(platform::SceneEvent& event) {
    // Removal makes the next visit build a new scene. That matters here because create is what
    // applies nextLevel and the other parameters to the campaign.
    if (event.phase == platform::ScenePhase::did)
        ctx_.platform.composer.removeScene(ui::kClassicModeSetupScene);
}

// Also stops a level start that is still waiting out its 200 ms.
void ClassicModeSetupScene::destroy(platform::SceneEvent&) {
    countdownTimer_.cancel();
    enterTimer_.cancel();
}

// Each showing after a removal gets a fresh object, so acted_ and the chosen state don't carry
// over. ctx is held by reference and must outlive the registration.
void registerClassicModeSetupScene(SceneContext& ctx) {
    ctx.platform.composer.registerScene(ui::kClassicModeSetupScene, [&ctx] {
        return std::make_unique<ClassicModeSetupScene>(ctx);
    });
}

}  // namespace tarvenon::scenes
