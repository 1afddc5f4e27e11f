// A piece's arrival on a square, its cool-down, its capture and removal, the check warnings it
// takes part in and the writers of its replay record.

#include <random>

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "game/logs.h"
#include "game/movequeue.h"
#include "game/pieceview.h"

namespace tarvenon::game {

void ChessPiece::position(Square square, bool noCoolDown, bool noAnimation,
                          double elapsedFraction) {
    addMovementToLogData(square, noCoolDown, noAnimation);
    const Point p = boardPositionToGamePosition(square);
    pos = square;
    if (isOnline()) {
        // Requests on their way name the square the piece has just left; the room's module
        // drops them on arrival, so they must not keep the piece waiting. The host's own
        // execute of this move still stands while the piece dequeues, so only the other device
        // sends that dequeue.
        processingOnlineQueueRequest = false;
        dequeueMove();
        processingOnlineMoveRequest = false;
    } else {
        dequeueMove();
    }
    if (noCoolDown) {
        if (view_) view_->placeAt(p);
        return;
    }
    const double f = elapsedFraction;
    const double remaining = gameCoolDown() * (1 - f);
    // A rested piece must read exactly 0: the queue executes only those.
    const double r = remaining > 0 ? remaining : 0;
    if (!view_) {
        coolDownTime = r;
        return;
    }
    // A drag of a piece that may not move while cooling would be left hanging.
    if (selected && !board_->gameModel().premoves) abandonDrag();
    coolDownTime = r;
    view_->startCoolDown(
        {.seconds = r,
         .fraction = f,
         .gameCoolDown = gameCoolDown(),
         .animate = !noAnimation,
         .to = p},
        [this](double left) { coolDownTime = left; }, [this] { endCoolDown(); });
}

void ChessPiece::endCoolDown() {
    if (dying) return;
    coolDownTime = 0;
    view_->hideCoolDownBar();
    if (moveQueued && services_->movequeue) services_->movequeue->checkIfAnyQueuedMovesCanExecute();
}

void ChessPiece::kill() {
    if (dying || !board_) return;
    board_->board.put(pos, nullptr);
    bool endsGame = false;
    if (pieceType == PieceType::King) {
        for (auto& king : board_->kings) {
            if (king == this) king = nullptr;
        }
        if (board_->gameModel().mode != gamemode::sandbox) {
            board_->gameOver = true;
            endsGame = true;
        }
    }
    destroy(false);
    dying = true;
    // Touches stop with the game; a drag in progress must not stay on screen.
    if (endsGame) board_->forEachPieceOnBoard([](ChessPiece& p) { p.abandonDrag(); });
}

void ChessPiece::destroy(bool noAnimation) {
    if (dying || !view_) return;
    storeInLog();
    if (services_->movequeue) services_->movequeue->remove(*this);
    abandonDrag();
    view_->detach();
    // A taken or promoted piece must not leave its dots and buttons behind.
    if (GameGroup* group = services_->gameGroup; group && group->pieceSelected == this) {
        if (group->deselect) group->deselect();
        group->pieceSelected = nullptr;
    }
    if (noAnimation) {
        moveData->deathTime = gameTime();
        moveData->animateDeath = false;
        view_->removeNow();
        return;
    }
    const DeathFling fling = drawDeathFling();
    view_->playDeath(boardPositionToGamePosition(pos), 70 * gameCoolDown() + 50, fling,
                     services_->gameGroup);
    moveData->deathTime = gameTime();
    moveData->animateDeath = true;
    moveData->directionX = fling.dx;
    moveData->directionY = fling.dy;
    moveData->directionR = fling.dr;
    moveData->gameGroupRotationChange = fling.gr;
    moveData->gameGroupXChange = fling.gx;
    moveData->gameGroupYChange = fling.gy;
}

DeathFling ChessPiece::drawDeathFling() const {
    std::minstd_rand rng(static_cast<unsigned>(id) ^ static_cast<unsigned>(gameTime() * 7919));
    auto sign = [&rng] { return std::uniform_int_distribution<int>(0, 1)(rng) ? 1 : -1; };
    auto k = [&rng] { return std::uniform_int_distribution<int>(100, 200)(rng); };
    DeathFling f;
    f.dx = sign();
    f.dy = sign();
    f.dr = sign();
    f.gr = sign() * k() * 0.005;
    f.gx = sign() * k() * 0.025 * 0.25;
    f.gy = sign() * k() * 0.05 * 0.25;
    return f;
}

void ChessPiece::storeInLog() {
    if (storedInLog_ || !moveData || !services_ || !services_->logs) return;
    services_->logs->addPieceMoveDataToGameReplayLog(moveData);
    storedInLog_ = true;
}

void ChessPiece::freakOutBecauseYouAreInCheck() {
    if (dying || !view_) return;
    view_->flashCheck();
}

void ChessPiece::showYouCanKillKingAt(Square kingSquare) {
    if (dying || !view_) return;
    freakOutBecauseYouAreInCheck();
    // Pointed from wherever the piece stands at each step.
    view_->flashKillLine([this, kingSquare] { return kingSquare - pos; });
}

void ChessPiece::logFreakOut(Square square, bool isKing) {
    addFreakOutToLogData(square, isKing);
}

void ChessPiece::addMovementToLogData(Square square, bool noCoolDown, bool noAnimation) {
    if (!moveData) return;
    MovementEntry entry;
    entry.square = square;
    entry.noCoolDown = noCoolDown;
    entry.noAnimation = noAnimation;
    moveData->addMovementToLogData(entry, gameTime());
}

void ChessPiece::addQueueToLogData(const QueueEntry& entry) {
    if (moveData) moveData->addQueueToLogData(entry, pos, gameTime());
}

void ChessPiece::addFreakOutToLogData(Square square, bool isKing) {
    if (moveData) moveData->addFreakOutToLogData(square, isKing, gameTime());
}

void ChessPiece::addEnPassantToLog(bool canEnPassant, bool isLit) {
    if (moveData) moveData->addEnPassantToLog(canEnPassant, isLit, gameTime());
}

}  // namespace tarvenon::game
