/*
 * Runs a ten-second countdown over a preview of the start position and settles when the match
 * begins. create() configures the game model, builds the board and texts, hooks leave() into the
 * multiplayer module's STATIC_GAME_DATA and starts the timer. tick() and tapReady() send their
 * messages through that module, and sendReady() keeps a device to one ready message. leave()
 * enlarges the board and goes to the game scene with the standard setup. destroy() clears alive_
 * and cancels the timers, so that no callback reaches a screen that is gone.
 */
#include "scenes/readyscreen.h"

#include <algorithm>
#include <cmath>

#include "data/classicmodedata.h"
#include "game/gamemodel.h"
#include "online/multiplayer.h"
#include "platform/easing.h"
#include "platform/platform.h"
#include "scenes/campaignui.h"
#include "scenes/game.h"
#include "scenes/scenecontext.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

namespace {

// The default set's picture for a two-character cell code ("wp", "bk", ...).
std::string pieceImage(const std::string& code) {
    // A code too short to name a piece gives an empty file name, as does an unknown letter below;
    // buildPreview() skips such cells. "wp" asks for player 1's texture, "bk" for player 2's, and
    // a first character other than 'w' counts as player 2.
    if (code.size() < 2) return {};
    const auto type = game::pieceTypeFromLetter(code[1]);
    if (!type) return {};
    return game::pieceTexture("default", code[0] == 'w' ? 1 : 2, *type);
}

}  // namespace

void ReadyScreen::create(platform::SceneEvent&) {
    // Comes first because buildPreview() reads the chessboard's name from this model.
    online::configureQuickMatchGame(ctx_.game.gameModel);
    buildTitle();
    // The narrower limit wins: a screen of 400 by 900 gives min(300, 450) = 300. The names and the
    // countdown are placed from the same side length.
    const double side = std::min(0.75 * ctx_.screen.screenAW, 0.5 * ctx_.screen.screenAH);
    buildPreview(side);
    buildNames(side);
    buildCountdown(side);
    listenForLeave();
    // Ten runs, one a second, match count_left_ = 10: the tenth brings it to 0, where tick() sends
    // its message even if nobody has tapped.
    countdown_ = ctx_.platform.runtime.performWithDelay(
        1000, [this](const platform::TimerEvent&) { tick(); }, 10);
    buildReadyButton();
}

void ReadyScreen::buildTitle() {
    auto title = ctx_.platform.display.newText(
        view(), {.text = "Multiplayer Match",
                 .x = ctx_.screen.screenCX,
                 .y = 0.4 * (ctx_.screen.screenCY + ctx_.screen.screenT),
                 .font = ctx_.fonts.defaultGameFont,
                 .fontSize = 36,
                 .align = platform::TextAlign::center});
    title.setFillColor(1, 1, 1);
    titleFlyIn(ctx_, title, 0.15 * (ctx_.screen.screenT + ctx_.screen.screenCY));
}

// The start position as this device's player sees it, its pieces fading in one by one.
void ReadyScreen::buildPreview(double side) {
    auto& p = ctx_.platform;
    auto& d = p.display;
    auto& tr = p.transition;
    const auto& facts = ctx_.online.multiplayerModule->STATIC_GAME_DATA;
    const auto& m = ctx_.game.gameModel;
    board_ = d.newGroup(view());
    board_.setName("preview");
    board_.setPosition(ctx_.screen.screenCX, ctx_.screen.screenCY);
    board_.setRotation(-5);
    tr.to(board_,
          {.time = 1200, .transition = platform::easing::outQuad, .props = {{"rotation", 0}}});
    auto image = d.newImageRect(board_, "images/chessboards/" + m.chessboard + "/chessboard.png",
                                side, side);
    image.setAlpha(0.5f);
    const int me = facts.THIS_DEVICE_PLAYER_NUMBER;
    // True if this device's player has the black pieces, for example player 2 while P1_IS_WHITE is
    // set. A player number other than 1 or 2 keeps White's view.
    const bool black = (me == 1 && !facts.P1_IS_WHITE) || (me == 2 && facts.P1_IS_WHITE);
    const double sq = side / 8;
    int k = 0;
    const auto& setup = ctx_.stores.levelData.standardSetup;
    for (std::size_t r = 0; r < setup.size(); ++r) {
        for (std::size_t c = 0; c < setup[r].size(); ++c) {
            const std::string file = pieceImage(setup[r][c]);
            // Empty cells do not advance k, so the fade-in has no pauses between pieces.
            if (file.empty()) continue;
            auto piece = d.newImageRect(board_, file, sq, sq);
            piece.setName("previewPiece");
            // Offset of the cell's centre from the board's centre, in squares: column 0 gives
            // -3.5, column 7 gives 3.5. Negating both offsets below turns the position by half a
            // turn for Black, while the pictures stay upright.
            const double dx = static_cast<double>(c + 1) - 4.5;
            const double dy = static_cast<double>(r + 1) - 4.5;
            piece.setPosition((black ? -dx : dx) * sq, (black ? -dy : dy) * sq);
            piece.setAlpha(0);
            // Piece k starts at 300 + 50k ms. With 32 pieces the last one starts at 1850 ms and is
            // done at 2150 ms.
            tr.to(piece, {.time = 300,
                          .delay = 300.0 + 50.0 * k,
                          .transition = platform::easing::outQuad,
                          .props = {{"alpha", 0.5}}});
            ++k;
        }
    }
    // A slow growth over the ten seconds of the countdown; leave() continues from whatever scale
    // it has reached.
    tr.to(board_, {.time = 10000, .props = {{"xScale", 1.05}, {"yScale", 1.05}}});
}

// Both players' names above the preview.
void ReadyScreen::buildNames(double side) {
    std::vector<std::string> players = ctx_.online.multiplayerModule->STATIC_GAME_DATA.PLAYERS;
    // The list is a copy, cut or filled to two entries, so a missing name shows as empty text and
    // the indexing below stays in range.
    players.resize(2);
    const std::string names = players[0] + "     vs.     " + players[1];
    auto namesText = ctx_.platform.display.newText(view(), {.text = names,
                                                            .x = ctx_.screen.screenCX,
                                                            .width = ctx_.screen.screenAW - 50,
                                                            .fontSize = 14,
                                                            .align = platform::TextAlign::center});
    namesText.setName("names");
    namesText.setFillColor(1, 1, 1, 0.85f);
    const double boardTop = ctx_.screen.screenCY - side / 2;
    // Starts 30 px above the board and rises to 40 while fading in, from 1200 ms on, when the
    // board has finished turning straight.
    namesText.setY(boardTop - 30);
    namesText.setAlpha(0);
    ctx_.platform.transition.to(
        namesText, {.time = 1000, .delay = 1200, .props = {{"alpha", 1}, {"y", boardTop - 40}}});
}

// The seconds left, below the preview.
void ReadyScreen::buildCountdown(double side) {
    const double boardBottom = ctx_.screen.screenCY + side / 2;
    count_ = ctx_.platform.display.newText(view(), {.text = "10",
                                                    .x = ctx_.screen.screenCX,
                                                    .y = boardBottom + 30,
                                                    .font = ctx_.fonts.readableTextGameFont,
                                                    .fontSize = 14,
                                                    .align = platform::TextAlign::center});
    count_.setFillColor(1, 1, 1, 0.85f);
    count_.setName("countdown");
    fadeIn(ctx_, count_, 1000, 300, false);
}

// The start message leaves through this screen while it is still up.
void ReadyScreen::listenForLeave() {
    // The module holds this function beyond the screen's life. The weak pointer covers the time
    // after the object is freed, the flag the time between destroy() and then.
    std::weak_ptr<bool> alive = alive_;
    ctx_.online.multiplayerModule->STATIC_GAME_DATA.SETUP_SCREEN_FUNCTION_LEAVE = [this, alive] {
        if (auto a = alive.lock(); a && *a) leave();
    };
}

// "READY?" under the countdown, with the strip that takes the tap.
void ReadyScreen::buildReadyButton() {
    ready_ = ctx_.platform.display.newText(view(), {.text = kReadyScreenText,
                                                    .x = ctx_.screen.screenCX,
                                                    .font = ctx_.fonts.readableTextGameFont,
                                                    .fontSize = 14,
                                                    .align = platform::TextAlign::center});
    ready_.setAnchor(0.5, 0);
    // Placed from the countdown's bounds, so buildCountdown() has to run before this.
    ready_.setY(count_.contentBounds().yMax + 20);
    ready_.setFillColor(1, 1, 1);
    ready_.setName("ready");
    fadeIn(ctx_, ready_, 300, 1750, true);
    strip_ = tapStrip(ctx_, view(), ready_, [this] { tapReady(); });
}

// Runs once a second on both devices, with different roles: player 1 decides on the start, the
// other device only reports ready when its time is up.
void ReadyScreen::tick() {
    --count_left_;
    count_.setText(std::to_string(count_left_));
    auto& facts = ctx_.online.multiplayerModule->STATIC_GAME_DATA;
    auto& module = *ctx_.online.multiplayerModule;
    if (facts.THIS_DEVICE_PLAYER_NUMBER == 1) {
        // With both flags set the start goes out at the next tick, so up to a second later; at 0
        // it goes out whatever the flags say.
        if ((facts.PLAYERS_READY[0] && facts.PLAYERS_READY[1]) || count_left_ <= 0) {
            // The message is the one-character setup ID and a digit: "0" means start, while
            // sendReady() puts the sender's player number there.
            module.send(std::string(1, module.CHESS_MULT_STATICS.ID.GAME_SETUP) + "0");
            // Without this the next tick would send the start again.
            countdown_.cancel();
        }
    } else if (count_left_ <= 0) {
        sendReady();
        countdown_.cancel();
    }
}

void ReadyScreen::sendReady() {
    // Reached from the tap and, on player 2's device, from the last tick; the second call does
    // nothing.
    if (readySent_) return;
    readySent_ = true;
    auto& module = *ctx_.online.multiplayerModule;
    module.send(std::string(1, module.CHESS_MULT_STATICS.ID.GAME_SETUP) +
                std::to_string(module.STATIC_GAME_DATA.THIS_DEVICE_PLAYER_NUMBER));
}

void ReadyScreen::tapReady() {
    // A second tap would add another set of timers to the blink already running.
    if (tapped_) return;
    tapped_ = true;
    auto& rt = ctx_.platform.runtime;
    // Alpha switches at 0, 20, ... 120 ms. Even steps hide the text, so it ends hidden at 120 ms,
    // when its words change, and comes back at 140 ms.
    for (int i = 0; i <= 6; ++i) {
        auto text = ready_;
        const float a = i % 2 == 0 ? 0.0f : 1.0f;
        // The callbacks hold their own copies of the handles, and blink_ keeps the timers so that
        // destroy() can cancel them.
        blink_.push_back(rt.performWithDelay(
            20.0 * i, [text, a](const platform::TimerEvent&) mutable { text.setAlpha(a); }));
    }
    auto text = ready_;
    auto strip = strip_;
    blink_.push_back(rt.performWithDelay(120, [text, strip](const platform::TimerEvent&) mutable {
        text.setText("waiting for opponent...");
        strip.setAlpha(0.02f);
    }));
    blink_.push_back(rt.performWithDelay(
        140, [text](const platform::TimerEvent&) mutable { text.setAlpha(1); }));
    sendReady();
}

void ReadyScreen::leave() {
    // A repeated start message must not queue a second scene change.
    if (leaving_) return;
    leaving_ = true;
    auto& p = ctx_.platform;
    // Relative to the scale the slow growth has reached: at 1.05 the target is 1.4.
    const double s = board_.xScale() * 4.0 / 3.0;
    p.transition.to(board_, {.time = 400,
                             .props = {{"y", ctx_.screen.screenCY - 0.025 * ctx_.screen.screenAH},
                                       {"xScale", s},
                                       {"yScale", s}}});
    // The scene change begins halfway through the 400-ms zoom, so the cross-fade overlaps the
    // moving board.
    leaveTimer_ = p.runtime.performWithDelay(200, [this](const platform::TimerEvent&) {
        auto params = std::make_shared<platform::Params>();
        params->set("chessboard", std::string("default"));
        params->set(kCustomLevelKey, ctx_.stores.levelData.standardSetup);
        ctx_.nav.gotoScene(ui::kGameScene,
                           {.effect = platform::Effect::crossFade, .time = 400, .params = params});
    });
}

void ReadyScreen::hide(platform::SceneEvent& event) {
    if (event.phase == platform::ScenePhase::did)
        ctx_.platform.composer.removeScene(ui::kReadyScreenScene);
}

// The flag turns off the function left in the multiplayer module. The timers of tick() and leave()
// capture this object, so they have to be cancelled before it is freed.
void ReadyScreen::destroy(platform::SceneEvent&) {
    *alive_ = false;
    countdown_.cancel();
    leaveTimer_.cancel();
    for (auto& t : blink_) t.cancel();
}

void registerReadyScreen(SceneContext& ctx) {
    ctx.platform.composer.registerScene(ui::kReadyScreenScene,
                                        [&ctx] { return std::make_unique<ReadyScreen>(ctx); });
}

}  // namespace tarvenon::scenes
