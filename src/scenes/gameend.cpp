// The game scene after a move and at a game's end: the landing's sound and check warnings,
// the capture of a king with its zoom and dimming, the bookkeeping, the banner, the result
// popup, and a game error's way back to the menu.

#include <algorithm>

#include "game/chessboard.h"
#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "game/logs.h"
#include "game/moves.h"
#include "online/multiplayer.h"
#include "platform/platform.h"
#include "scenes/game.h"
#include "scenes/popup.h"
#include "scenes/scenecontext.h"
#include "scenes/scenehelpers.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {

using game::ChessPiece;
using game::Square;
using ui::popupButton;

void GameScene::onMoveExecuted(ChessPiece& mover, bool tookPiece) {
    const double t = 70 * ctx_.game.gameModel.coolDownTime + 50;
    // The mover's record outlives it; its newest movement entry is this move's by then.
    std::shared_ptr<game::MoveData> record = mover.moveData;
    after(t, [this, tookPiece, record] { landing(tookPiece, record); });
    after(1, [this] {
        if (gameGroup_.pieceSelected) selectedByTapping(gameGroup_.pieceSelected, true);
    });
}

void GameScene::landing(bool tookPiece, const std::shared_ptr<game::MoveData>& record) {
    if (tookPiece) {
        playSound("death");
        if (record && !record->moves.empty()) record->moves.back().thereIsAKill = true;
    } else {
        playSound("set");
    }
    auto& board = ctx_.game.chessboard;
    for (int slot = 1; slot <= ctx_.game.gameModel.playerNum; ++slot) {
        ChessPiece* king = board.king(slot);
        if (!king) continue;
        const Square at = king->pos;
        const auto attackers = ctx_.game.moves.getPiecesAttackingSpace(*king, at, board.board);
        if (attackers.empty()) continue;
        const bool here = ctx_.game.gameModel.controlOf(slot) == 0;
        if (here) king->freakOutBecauseYouAreInCheck();
        king->logFreakOut(at, true);
        for (ChessPiece* a : attackers) {
            if (here) a->showYouCanKillKingAt(at);
            a->logFreakOut(at);
        }
        if (here) playSound("alarm");
    }
}

void GameScene::onKingCaptured(ChessPiece&, int result) {
    const double t = 70 * ctx_.game.gameModel.coolDownTime + 50;
    auto g = gameGroup_.group;
    ctx_.platform.transition.to(
        g, {.time = 1000,
            .delay = t,
            .transition = platform::easing::outElastic,
            .props = {{"xScale", g.xScale() * 0.85}, {"yScale", g.yScale() * 0.85}}});
    after(t, [this] {
        after(
            5,
            // The timer hands its callback a fresh copy each run, so the count lives outside.
            [this, n = std::make_shared<int>(0)] {
                const double v = 0.01 * (*n)++;
                const float bg = static_cast<float>(0.25 - std::min(0.25, v) * 0.9);
                const float pic = static_cast<float>(1 - 0.15 * v);
                background_.setFillColor(bg, bg, bg);
                boardImage_.setFillColor(pic, pic, pic);
            },
            50);
    });
    gameIsOver(result);
    if (gameGroup_.pieceSelected) selectedByTapping(gameGroup_.pieceSelected, false);
}

void GameScene::gameIsOver(int result) {
    auto& model = ctx_.game.gameModel;
    const bool won = result == 1;
    const bool classic = model.mode == game::gamemode::classic;

    if (!flag(game::settingskey::hasPlayedAGameBefore) && ctx_.stores.gameSettings) {
        ctx_.stores.gameSettings->setData(game::settingskey::hasPlayedAGameBefore, true);
    }
    exit_.setEnabled(false);
    model.gameIsActive = false;
    // Both devices saw the king taken: the match is over, and both stay in their room.
    if (onlineUnfinished_ && ctx_.online.multiplayerModule)
        ctx_.online.multiplayerModule->finishMatch();
    onlineUnfinished_ = false;
    const double stripY = slideControlsOff();

    if (classic) recordCampaignResult(won);

    const std::string title = resultTitle(won, classic);
    bannerText_.setText(title);
    bannerShadow_.setText(title);

    if (won && model.mode == game::gamemode::standard) unlockStandardLevels();

    // The banner drops once the capturing piece has landed; then the log closes and the
    // next screen or the result popup follows.
    const EndTimeline times = EndTimeline::forCoolDown(model.coolDownTime);
    dropBanner(times.bannerDrop, stripY);
    after(times.closeLog, [this, classic, title] {
        ctx_.game.logs.close();
        if (!classic) showResultPopup(title);
    });
    if (classic) after(times.nextScreen, [this, won] { campaignNext(won); });
}

// A standard win unlocks this level and the next two.
void GameScene::unlockStandardLevels() {
    if (!ctx_.stores.gameSettings) return;
    const int n = settingInt(ctx_, game::settingskey::currentPracticeDifficulty, 1);
    for (int level : standardLevelsToUnlock(n))
        ctx_.stores.gameSettings->unlockThisStandardLevel(level);
}

void GameScene::showResultPopup(const std::string& title) {
    ui::PopupParams popup;
    popup.titleText = title;
    popup.bodyText = "";
    popup.startY = "bottom";
    popup.buttonDelay = 200;
    popup.button1 = popupButton(
        " Play\nAgain!", {0.7f, 1, 0.7f},
        [this] {
            closeDialog(false);
            // The room of an online match is done with: no game may send into it again.
            if (ctx_.game.gameModel.isOnline && ctx_.online.multiplayerModule)
                playAgainOnline();
            else
                goRestart("", "", nullptr);
        },
        17);
    popup.button2 = popupButton("Quit", {1, 0.7f, 0.7f}, [this] {
        closeDialog(false);
        goMenu();
    });
    popup.button3 = popupButton("Replay", {1, 1, 1}, [this] {
        closeDialog(false);
        auto pass = std::make_shared<platform::Params>();
        pass->set(kLogKey, ctx_.game.logs.getReplayLog());
        goRestart("Loading...", ui::kReplayScene, pass);
    });
    openDialog(std::move(popup), platform::Effect::none, 0);
}

void GameScene::playAgainOnline() {
    auto& m = *ctx_.online.multiplayerModule;
    // Out of the finished match's room; the search connects afresh and joins another.
    m.disconnect();
    ctx_.currentScreen = ui::MenuPage::online;
    goMenu();
    m.showQuickMatchUI();
    m.startQuickMatchSearch();
}

void GameScene::gameError(const std::string& title, const std::string& text) {
    ctx_.nav.showAlert2(title, text, std::vector<std::string>{"OK"});
    goMenu();
}

}  // namespace tarvenon::scenes
