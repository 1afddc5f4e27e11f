// A piece's move requests: its one queued move in the shared move queue, executed when the
// queue finds the piece rested and the move legal. Online, requests travel through the room
// and change the queue only when the room delivers them back; only the host orders executions.

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "game/movequeue.h"
#include "game/moves.h"
#include "game/pieceview.h"

namespace tarvenon::game {

// An installed sender is not enough: while the configuration allows local moves the piece still
// plays offline and changes the queue itself.
bool ChessPiece::isOnline() const {
    return services_ && services_->online.installed() && !board_->gameModel().allowLocalMoves;
}

int ChessPiece::thisDevicePlayerNumber() const {
    return services_ && services_->online.installed() ? services_->online.thisDevicePlayerNumber()
                                                      : 0;
}

void ChessPiece::hideOnlinePending() {
    pointOnlineLine(0, 0);
    if (view_) view_->setOnlineRingVisible(false);
}

// True means the caller must leave moveQueued and the queue alone, even when nothing was sent
// because an earlier request or the host's execute order is still on its way.
bool ChessPiece::sendOnlineQueueRequest(const std::function<void(const OnlineMoveSender&)>& send,
                                        std::optional<Square> target) {
    if (!isOnline()) return false;
    if (!processingOnlineQueueRequest && !processingOnlineMoveRequest) {
        send(services_->online);
        if (target) {
            // The line takes an offset, not a square: from (4, 2) to target (4, 4) it gets (0, 2).
            pointOnlineLine(target->x - pos.x, target->y - pos.y);
        } else {
            pointOnlineLine(0, 0);
        }
        view_->setOnlineRingVisible(!target);
    }
    // Raised even when the send was skipped; the room's queue messages and position() lower it
    // again.
    processingOnlineQueueRequest = true;
    return true;
}

void ChessPiece::requestQueueMove(Square target) {
    if (dying || !board_ || !board_->moves) return;
    Moves& moves = *board_->moves;
    if (moves.isMoveValid(*this, target, false, board_->board)) {
        queueMove(target);
    } else if (board_->gameModel().queueMoves && moves.isMovePossiblyValid(*this, target)) {
        queueMove(target);
    } else {
        // An impossible target also costs the piece the move it had queued before.
        dequeueMove();
    }
}

void ChessPiece::queueMove(Square target) {
    if (gameOver()) return;
    if (sendOnlineQueueRequest([&](const auto& online) { online.queueMove(*this, target); },
                               target)) {
        return;
    }
    // Only reached offline, so this clears at once and the piece never holds two entries. It also
    // wipes the computer opponent's notes if a move was queued, so notes for the new move must be
    // written after this call.
    dequeueMove();
    // Must be set before the add, which may execute the move at once:
    // checkIfQueuedMoveCanExecute() refuses a piece without a queued move.
    moveQueued = target;
    if (!services_ || !services_->movequeue) return;
    services_->movequeue->add(*this, target);
    // The move may have executed within the add; an arrow at no offset is left alone.
    view_->pointArrow(target.x - pos.x, target.y - pos.y);
}

void ChessPiece::queueMoveToFront(Square target) {
    if (gameOver() || !moveQueued) return;
    if (sendOnlineQueueRequest([&](const auto& online) { online.queueMoveToFront(*this, target); },
                               target)) {
        return;
    }
    dequeueMove();
    // The dequeue above has just emptied moveQueued, so it is filled again before the piece
    // rejoins the queue.
    moveQueued = target;
    if (services_ && services_->movequeue) services_->movequeue->addToFront(*this, target);
}

void ChessPiece::dequeueMove() {
    if (!moveQueued) return;
    if (sendOnlineQueueRequest([&](const auto& online) { online.dequeueMove(*this); },
                               std::nullopt)) {
        return;
    }
    clearQueuedMove();
}

// Changes local state without asking the room, so the room's own messages can use it;
// dequeueMove() there would send a new request.
void ChessPiece::clearQueuedMove() {
    protectingSpace.reset();
    attackingSpace.reset();
    movingToSpace.reset();
    moveQueued.reset();
    if (services_ && services_->movequeue) services_->movequeue->remove(*this);
}

bool ChessPiece::executeOnBoard(Square target) {
    Moves& moves = *board_->moves;
    // Asked before the request, because a promotion takes this pawn off the board.
    const bool promotes =
        pieceType == PieceType::Pawn && moves.checkIfPawnAtEndOfBoard(*this, target);
    // A refusal leaves the queued move and the notes as they were, so a later scan can try again.
    if (!moves.requestMoveToSpace(*this, target)) return false;
    // A promoted pawn is gone; its queen stands on the target, counted and placed.
    if (!promotes) {
        moveCount += 1;
        position(target);
    }
    // Online, position() may only send a dequeue and leave the notes standing, so they are cleared
    // here too.
    protectingSpace.reset();
    attackingSpace.reset();
    movingToSpace.reset();
    return true;
}

bool ChessPiece::checkIfQueuedMoveCanExecute() {
    // The exact comparison works because position() clamps the cool-down at 0 and endCoolDown()
    // writes a plain 0.
    if (dying || !moveQueued || coolDownTime != 0 || !board_ || !board_->moves) return false;
    const Square target = *moveQueued;
    Moves& moves = *board_->moves;
    if (isOnline()) {
        if (thisDevicePlayerNumber() == 1 && !processingOnlineMoveRequest &&
            moves.isMoveValid(*this, target, false, board_->board)) {
            services_->online.executeMove(*this, target);
            // Keeps later scans from ordering the same move again until executeMoveFromOnline() or
            // position() lowers it.
            processingOnlineMoveRequest = true;
        }
        return false;
    }
    return executeOnBoard(target);
}

void ChessPiece::queueMoveFromOnline(Square target) {
    if (!gameOver()) {
        dequeueMoveFromOnline();
        moveQueued = target;
        if (services_ && services_->movequeue) services_->movequeue->add(*this, target);
        if (view_) view_->pointArrow(target.x - pos.x, target.y - pos.y);
        hideOnlinePending();
    }
    processingOnlineQueueRequest = false;
}

void ChessPiece::queueMoveToFrontFromOnline(Square target) {
    if (!gameOver() && moveQueued) {
        dequeueMoveFromOnline();
        moveQueued = target;
        if (services_ && services_->movequeue) services_->movequeue->addToFront(*this, target);
        hideOnlinePending();
    }
    // Lowered even when the message was ignored, or the piece could send no further requests.
    processingOnlineQueueRequest = false;
}

void ChessPiece::dequeueMoveFromOnline() {
    if (moveQueued) {
        clearQueuedMove();
        hideOnlinePending();
    }
    processingOnlineQueueRequest = false;
}

bool ChessPiece::executeMoveFromOnline(Square target) {
    if (!board_ || !board_->moves) return false;
    // This execute has come back; the host may order the piece again once it is legal.
    const bool executed = executeOnBoard(target);
    processingOnlineMoveRequest = false;
    if (!executed) return false;
    // On a device other than the host, position() may just have sent a dequeue and shown the
    // circle; this takes it down again.
    hideOnlinePending();
    return true;
}

}  // namespace tarvenon::game
