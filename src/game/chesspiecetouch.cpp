// A piece's own touch handling: the drag with its hover marker, the release that requests,
// cancels or selects, and the feedback of a piece that may not move yet.

#include <cmath>
#include <cstdlib>

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "game/moves.h"
#include "game/pieceview.h"
#include "platform/input.h"

namespace tarvenon::game {

bool ChessPiece::touch(const platform::TouchEvent& e) {
    if (!view_ || dying) return true;
    if (!interactionAllowed || gameOver()) {
        if (selected) abandonDrag();
        return true;
    }
    const bool accepted = board_->gameModel().premoves || coolDownTime == 0;
    if (!accepted) {
        if (selected) abandonDrag();
        view_->doNotFeedback();
        return true;
    }
    switch (e.phase) {
        case platform::TouchPhase::began:
            selected = true;
            view_->startDrag(e.id);
            lastHoverEvaluated_ = {-1, -1};
            snapHover(e.x, e.y);
            break;
        case platform::TouchPhase::moved: {
            if (!selected) break;
            const GameGroup* group = services_->gameGroup;
            if (!group || !group->pieceSelected) {
                snapHover(e.x, e.y);
                break;
            }
            // While a piece is selected by tapping, only a release near the piece counts.
            const auto centre = view_->touchTargetCentre();
            const double limit = 1.5 * squareSize();
            if (std::abs(e.x - centre.x) > limit || std::abs(e.y - centre.y) > limit) {
                abandonDrag();
            }
            break;
        }
        case platform::TouchPhase::ended:
        case platform::TouchPhase::cancelled:
            if (selected) endDrag();
            break;
    }
    return true;
}

void ChessPiece::snapHover(double contentX, double contentY) {
    const double s = squareSize();
    if (s <= 0) return;
    // Measured from the piece's board square at rest, so that a drag during the slide or the
    // lift after a move still lands on whole squares.
    const auto local = view_->toBoardLocal(contentX, contentY);
    const Point centre = boardPositionToGamePosition(pos);
    const int ox = static_cast<int>(std::floor((local.x - centre.x) / s + 0.5));
    const int oy = static_cast<int>(std::floor((local.y - centre.y) / s + 0.5));
    hoverOffset_ = {ox, oy};
    view_->placeHoverMarker(ox * s, oy * s);
    const Square hovered = hoveredSquare();
    if (hovered != lastHoverEvaluated_) {
        updateHoverSquare(hovered);
        lastHoverEvaluated_ = hovered;
    }
}

void ChessPiece::endDrag() {
    const Square hovered = hoveredSquare();
    abandonDrag();
    if (!board_->spaceIsOnBoard(hovered)) {
        dequeueMove();
    } else if (hovered == pos) {
        GameGroup* group = services_->gameGroup;
        if (group && group->selectedByTapping) group->selectedByTapping(*this, false);
    } else {
        requestQueueMove(hovered);
    }
}

void ChessPiece::abandonDrag() {
    if (!view_) return;
    view_->clearDrag();
    hoverOffset_ = {0, 0};
    selected = false;
    view_->releaseTouch();
}

void ChessPiece::updateHoverSquare(Square square) {
    if (!view_) return;
    if (!selected || square == pos || !board_->spaceIsOnBoard(square) || !board_->moves) {
        view_->hideHover();
        return;
    }
    Moves& moves = *board_->moves;
    if (moves.isMoveValid(*this, square, false, board_->board)) {
        view_->showHover(HoverKind::legal);
    } else if (board_->gameModel().queueMoves && moves.isMovePossiblyValid(*this, square)) {
        view_->showHover(HoverKind::possible);
    } else {
        view_->hideHover();
    }
    animateHoverSquare();
    view_->pointHoverLine(square.x - pos.x, square.y - pos.y);
}

void ChessPiece::animateCurrentSquare() {
    if (view_) view_->animateCurrentSquare();
}

void ChessPiece::animateHoverSquare() {
    if (view_) view_->animateHoverSquare();
}

}  // namespace tarvenon::game
