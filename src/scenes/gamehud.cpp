// The game scene's HUD: the selected piece's picture and text, the result banner, the three
// buttons under the board, the log strip, Exit / Pause, the sandbox's title, Create Replay
// and queue switches, and the controls' exit at a game's end.

#include <algorithm>

#include "game/gamemodel.h"
#include "game/logs.h"
#include "game/movequeue.h"
#include "platform/platform.h"
#include "scenes/game.h"
#include "scenes/scenecontext.h"
#include "scenes/scenehelpers.h"
#include "ui/logstrip.h"
#include "ui/scenenames.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

using game::ChessPiece;

using platform::rgb;

// gameGroup_.wantedY must be set before this, since the move buttons and the log strip are placed
// from it and the board's height. The parts share hud_, and the banner comes before the buttons
// and the strip, which is why dropBanner() has to bring it to the front.
void GameScene::buildHud(double boardH) {
    buildSelectionInfo();
    buildBanner();
    buildMoveButtons(boardH);
    buildLogStrip(boardH);
    buildExitButton();
}

// The selected piece's picture and description.
void GameScene::buildSelectionInfo() {
    const SceneContext& s = ctx_;
    auto& display = ctx_.platform.display;
    const auto& model = ctx_.game.gameModel;
    const bool classic = model.mode == game::gamemode::classic;
    const bool sandbox = model.mode == game::gamemode::sandbox;
    // A campaign game shifts left to leave the right edge to the clock and hearts. In the sandbox
    // the 40 high picture is centred 60 down and so starts where the Create Replay button ends, at
    // 40.
    const double selRight = s.screen.screenR - (classic ? 50 : 20);
    const double selY = s.screen.screenT + (sandbox ? 60 : 20);
    // With the screen's right edge at 320, a campaign game's picture spans 230 to 270 and the text
    // ends at 225.
    selImage_ = display.newRect(hud_, selRight - 20, selY, 40, 40);
    selImage_.setVisible(false);
    selText_ = display.newText(hud_, {.text = "",
                                      .x = selRight - 45,
                                      .y = selY,
                                      .font = ctx_.fonts.defaultGameFont,
                                      .fontSize = 22,
                                      .align = platform::TextAlign::right});
    // The right edge is the fixed point, so a longer description grows to the left, away from the
    // picture.
    selText_.setAnchor(1, 0.5);
}

// The result banner, waiting above the screen.
void GameScene::buildBanner() {
    const SceneContext& s = ctx_;
    auto& display = ctx_.platform.display;
    banner_ = display.newGroup(hud_);
    // The texts lie around y 0 inside the group, so moving the group alone carries both. It waits
    // here until dropBanner() moves it.
    banner_.setY(-300);
    // Made before the text so that it is drawn behind it; the offset of 2 and the slightly larger
    // scale let its edge show.
    bannerShadow_ = display.newText(banner_, {.text = "",
                                              .x = s.screen.screenCX + 2,
                                              .y = 2,
                                              .font = ctx_.fonts.defaultGameFont,
                                              .fontSize = 52,
                                              .align = platform::TextAlign::center});
    bannerShadow_.setFillColor(0, 0, 0);
    bannerShadow_.setScale(1.15, 1.05);
    bannerText_ = display.newText(banner_, {.text = "",
                                            .x = s.screen.screenCX,
                                            .y = 0,
                                            .font = ctx_.fonts.defaultGameFont,
                                            .fontSize = 52,
                                            .align = platform::TextAlign::center});
    bannerText_.setScale(1.1, 1);
    bannerText_.setName("bannerText");
}

// The three buttons between the board and the bottom of the screen.
void GameScene::buildMoveButtons(double boardH) {
    const SceneContext& s = ctx_;
    auto& widget = ctx_.platform.widget;
    // This is the board's bottom edge. With the board centred at 240, 320 high, and the screen
    // ending at 480, top is 400 and the buttons are 80 high, centred at 440.
    const double top = gameGroup_.wantedY + boardH / 2;
    // A board reaching past the bottom of the screen gives buttons of no height instead of a
    // negative one.
    const double h = std::max(0.0, s.screen.screenB - top);
    const double w = s.screen.screenAW / 3;
    // Buttons start disabled at half alpha, the same look setButtonEnabled() gives, so the two
    // must be changed together. Index i picks the third of the screen's width, counted from the
    // left.
    auto makeButton = [&](int i, const char* label, platform::Color color, auto action) {
        auto b = widget.newButton(
            hud_, {.id = label,
                   .x = s.screen.screenL + w * (i + 0.5),
                   .y = top + h / 2,
                   .width = w,
                   .height = h,
                   .shape = platform::ButtonShape::roundedRect,
                   .cornerRadius = 20,
                   .label = label,
                   .font = ctx_.fonts.defaultGameFont,
                   .fontSize = 22,
                   .labelColor = {color, {color.r, color.g, color.b, 0.5f}},
                   .fillColor = {{0.15f, 0.15f, 0.15f, 1}, {0.25f, 0.25f, 0.25f, 1}},
                   .isEnabled = false,
                   .onRelease = action});
        b.view().setAlpha(0.5);
        return b;
    };
    prioritize_ = makeButton(0, "Prioritize", rgb(0.5f, 1, 0.5f), [this](const auto&) {
        ChessPiece* p = gameGroup_.pieceSelected;
        // Only a piece that has a queued move and is not dying can have that move put first.
        if (p && p->moveQueued && !p->dying) p->queueMoveToFront(*p->moveQueued);
        // The selection is read afresh instead of through p, so deselect() is not called if the
        // step above has already cleared it.
        if (gameGroup_.pieceSelected) deselect();
    });
    dequeue_ = makeButton(1, "Dequeue", rgb(1, 0.5f, 0.5f), [this](const auto&) {
        ChessPiece* p = gameGroup_.pieceSelected;
        if (p) p->dequeueMove();
        if (gameGroup_.pieceSelected) deselect();
    });
    deselect_ = makeButton(2, "Deselect", rgb(1, 1, 1), [this](const auto&) {
        if (gameGroup_.pieceSelected) deselect();
    });
}

// The log strip above the board.
void GameScene::buildLogStrip(double boardH) {
    const SceneContext& s = ctx_;
    // The strip's centre lies 10 above the board's top edge: a board centred at 240 and 320 high
    // puts it at 70. slideControlsOff() uses the same 10 for the shrunken board.
    const double stripY = gameGroup_.wantedY - boardH / 2 - 10;
    auto strip = ui::newLogStrip(ctx_.platform.display, hud_, s.screen.screenCX, stripY,
                                 s.screen.screenAW, ctx_.fonts.readableTextGameFont);
    // These handles are kept because the end of a game moves the strip, and the banner's resting
    // place depends on the back's height.
    stripBack_ = strip.back;
    tickerBack_ = strip.tickerBack;
    logClip_ = strip.clip;
    logText_ = strip.text;
}

// Exit, or Pause in a campaign game.
void GameScene::buildExitButton() {
    const SceneContext& s = ctx_;
    const bool classic = ctx_.game.gameModel.mode == game::gamemode::classic;
    // Being placed by its centre, half a width in from the left puts its edge on the screen's
    // edge. The label follows the mode, but onExit() makes its own choice of dialog.
    exit_ = ctx_.platform.widget.newButton(hud_, {.id = "exit",
                                                  .x = s.screen.screenL + kExitButtonWidth / 2,
                                                  .y = s.screen.screenT + 20,
                                                  .width = kExitButtonWidth,
                                                  .height = 40,
                                                  .shape = platform::ButtonShape::roundedRect,
                                                  .cornerRadius = 5,
                                                  .label = classic ? "Pause" : "Exit",
                                                  .font = ctx_.fonts.defaultGameFont,
                                                  .fontSize = 18,
                                                  .onRelease = [this](const auto&) { onExit(); }});
}

// The sandbox's title, its Create Replay button and its queue switches.
void GameScene::buildSandboxControls(double boardH) {
    const SceneContext& s = ctx_;
    auto& widget = ctx_.platform.widget;

    // A button that is never pressed serves as the title. Its width leaves 100 free on each side
    // for Exit and Create Replay, so a 320 wide screen gives it 120.
    sandboxTitle_ = widget.newButton(hud_, {.id = "sandboxTitle",
                                            .x = s.screen.screenCX,
                                            .y = s.screen.screenT + 20,
                                            .width = s.screen.screenAW - 200,
                                            .height = 40,
                                            .label = "Sandbox Mode",
                                            .font = ctx_.fonts.defaultGameFont,
                                            .fontSize = 15,
                                            .isEnabled = false});
    createReplay_ = widget.newButton(hud_, {.id = "createReplay",
                                            .x = s.screen.screenR - 30,
                                            .y = s.screen.screenT + 20,
                                            .width = 60,
                                            .height = 40,
                                            .label = "Create\nReplay",
                                            .font = ctx_.fonts.defaultGameFont,
                                            .fontSize = 14,
                                            .onRelease = [this](const auto&) {
                                                // The log is closed before the replay is taken from
                                                // it, so the replay comes from a finished log. It
                                                // travels under kLogKey through the restart screen
                                                // to the replay scene.
                                                ctx_.game.logs.close();
                                                auto pass = std::make_shared<platform::Params>();
                                                pass->set(kLogKey, ctx_.game.logs.getReplayLog());
                                                goRestart("Loading log...", ui::kReplayScene, pass);
                                            }});
    buildQueueSwitches(boardH);
}

// Four queue switches just above the log strip, sized as on a phone; the two of a two-player
// game work.
void GameScene::buildQueueSwitches(double boardH) {
    const SceneContext& s = ctx_;
    auto& display = ctx_.platform.display;
    auto& widget = ctx_.platform.widget;
    const auto& model = ctx_.game.gameModel;

    const double boardTop = gameGroup_.wantedY - boardH / 2;
    // The log strip is centred 10 above the board, and the switches another 30 above that, 40 over
    // the board's top in all.
    const double y = boardTop - 10 - 10 - 20;
    // The width of one group before scaling: the label, a gap of 10 and a switch frame of 100.
    const double groupW =
        100 + 10 + display.measureText(ctx_.fonts.readableTextGameFont, 32, "P1 Queues");
    // Four groups share the width after margins of 10 on both sides and three gaps of 5. If the
    // width is 320 and a group measures 250, each gets (300 - 15) / 4 = 71.25, a scale of 0.285,
    // and the second group starts 86.25 from the left edge.
    const double scale = ((queueSwitchWidth(s.screen.screenAW) - 20) - 3 * 5) / 4 / groupW;
    auto sheet = display.newImageSheet("images/switch.png", 100, 100, 2);
    // Slots count from 1, while visiblePlayers is indexed from 0, hence the slot - 1 below.
    for (int slot = 1; slot <= 4; ++slot) {
        auto g = display.newGroup(hud_);
        g.setScale(scale, scale);
        g.setPosition(s.screen.screenL + 10 + (slot - 1) * (groupW * scale + 5), y);
        auto label = display.newText(g, {.text = "P" + std::to_string(slot) + " Queues",
                                         .x = 0,
                                         .y = 0,
                                         .font = ctx_.fonts.readableTextGameFont,
                                         .fontSize = 32});
        label.setAnchor(0, 0.5);
        // The switch's centre lies 60 past the label, which is the gap of 10 plus half a frame,
        // matching the width reckoned in groupW.
        const double lw = label.width();
        if (slot <= 2) {
            switches_.push_back(
                widget.newSwitch(g, {.id = "P" + std::to_string(slot),
                                     .x = lw + 60,
                                     .y = 0,
                                     .sheet = sheet,
                                     .initialSwitchState = model.visiblePlayers[slot - 1],
                                     .onRelease = [this, slot](bool on) {
                                         // The model is written first, so the bubble texts are
                                         // refreshed from the new setting.
                                         ctx_.game.gameModel.visiblePlayers[slot - 1] = on;
                                         ctx_.game.movequeue.updateBubbleTexts();
                                     }}));
        } else {
            // The other two slots get a faint empty box instead of a switch, centred at the same
            // spot, so the row keeps its even spacing.
            label.setAlpha(0.5);
            auto blank = display.newImageRect(g, "images/blankcheck.png", 80, 80);
            blank.setPosition(lw + 60, 0);
            blank.setAlpha(0.15);
        }
    }
}

// Changes touch state and look together, so a dimmed button is also one that does not react. The
// button comes by value, as a handle to the same control.
void GameScene::setButtonEnabled(platform::Button b, bool enabled) {
    b.setEnabled(enabled);
    b.view().setAlpha(enabled ? 1 : 0.5);
}

// At a game's end the controls slide off; the strip follows the board's zoom to 0.85.
double GameScene::slideControlsOff() {
    // The strip's target height is returned because its tween has only just begun, and
    // dropBanner() needs to know where it will come to rest.
    auto& transition = ctx_.platform.transition;
    const auto& model = ctx_.game.gameModel;
    // From here on keepControlsOff() holds the buttons off the screen.
    controlsOff_ = true;
    transition.to(
        exit_.view(),
        {.time = 800, .transition = platform::easing::outElastic, .props = {{"x", exitParkedX()}}});
    for (auto b : {prioritize_, dequeue_, deselect_}) {
        transition.to(b.view(), {.time = 800,
                                 .transition = platform::easing::outElastic,
                                 .props = {{"y", buttonParkedY(b)}}});
    }
    // The board is 8 squares high for two players and 14 otherwise.
    const double boardH = (model.playerNum == 2 ? 8 : 14) * model.squareSize;
    // The 0.85 must match the zoom in onKingCaptured(). With squares of 40 and the board centred
    // at 240, the half height falls from 160 to 136, so the strip moves from 70 down to 94.
    const double stripY = gameGroup_.wantedY - 0.85 * boardH / 2 - 10;
    for (auto part : {stripBack_, tickerBack_, logClip_}) {
        transition.to(
            part,
            {.time = 400, .transition = platform::easing::outElastic, .props = {{"y", stripY}}});
    }
    return stripY;
}

// Measured to the button's centre: at a width of 80 that is 90 left of the screen, leaving its
// right edge 50 outside. The slide and keepControlsOff() share this, so both end in one place.
double GameScene::exitParkedX() const {
    return ctx_.screen.screenL - exit_.view().width() - 10;
}

// The same rule downwards, a full height and 10 more below the screen's bottom.
double GameScene::buttonParkedY(const platform::Button& b) const {
    return ctx_.screen.screenB + b.view().height() + 10;
}

// Puts the controls straight to their parked places, worked out from the screen as it is now.
// Before a game's end it does nothing.
void GameScene::keepControlsOff() {
    if (!controlsOff_) return;
    auto& transition = ctx_.platform.transition;
    // A slide still running would go on overwriting the position set next, so it is cancelled
    // first; the same holds for the three buttons below.
    transition.cancel(exit_.view());
    exit_.view().setX(exitParkedX());
    for (auto b : {prioritize_, dequeue_, deselect_}) {
        transition.cancel(b.view());
        b.view().setY(buttonParkedY(b));
    }
}

// The banner drops once the capturing piece has landed, clear of the log strip at stripY.
void GameScene::dropBanner(double delay, double stripY) {
    const SceneContext& s = ctx_;
    banner_.toFront();
    // Reckoned from the strip's target and not its present position, since the strip is still
    // moving when this is called.
    const double stripTop = stripY - stripBack_.height() / 2;
    // The text's height counts here, so the result must be set on the banner before this call, as
    // gameIsOver() does.
    const double bannerY =
        bannerRestY(s.screen.screenT, s.screen.screenCY, stripTop, bannerText_.height() / 2);
    ctx_.platform.transition.to(banner_, {.time = 1200,
                                          .delay = delay,
                                          .transition = platform::easing::outElastic,
                                          .props = {{"y", bannerY}}});
}

}  // namespace tarvenon::scenes
