// A piece's own touch handling: the drag with its hover marker, the release that requests,
// cancels or selects, and the feedback of a piece that may not move yet.

#include <cmath>
#include <cstdlib>

#include "game/arrow.h"
#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "game/moves.h"
#include "platform/platform.h"

namespace tarvenon::game {

namespace {

platform::TweenParams tween(double time, platform::PropList props) {
    platform::TweenParams p;
    p.time = time;
    p.props = std::move(props);
    return p;
}

}  // namespace

bool ChessPiece::touch(const platform::TouchEvent& e) {
    if (!services_ || dying) return true;
    if (!interactionAllowed || gameOver()) {
        if (selected) abandonDrag();
        return true;
    }
    const bool accepted = board_->gameModel().premoves || coolDownTime == 0;
    if (!accepted) {
        if (selected) abandonDrag();
        doNotFeedback();
        return true;
    }
    switch (e.phase) {
        case platform::TouchPhase::began:
            piece.setAlpha(0.75);
            topGroup.toFront();
            currentSquare.setVisible(true);
            selected = true;
            touchId_ = e.id;
            services_->platform->input.setFocus(pieceSquare, e.id);
            animateCurrentSquare();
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
            const auto centre = pieceSquare.localToContent(0, 0);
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
    const auto parent = topGroup.parent();
    const auto local =
        parent ? parent.contentToLocal(contentX, contentY) : platform::Point{contentX, contentY};
    const Point centre = boardPositionToGamePosition(pos);
    const int ox = static_cast<int>(std::floor((local.x - centre.x) / s + 0.5));
    const int oy = static_cast<int>(std::floor((local.y - centre.y) / s + 0.5));
    hoverSquare.setPosition(ox * s, oy * s);
    const Square hovered = hoveredSquare();
    if (hovered != lastHoverEvaluated_) {
        updateHoverSquare(hovered);
        lastHoverEvaluated_ = hovered;
    }
}

Square ChessPiece::hoveredSquare() const {
    const double s = squareSize();
    if (s <= 0) return pos;
    return {pos.x + static_cast<int>(std::lround(hoverSquare.x() / s)),
            pos.y + static_cast<int>(std::lround(hoverSquare.y() / s))};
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
    if (!services_) return;
    piece.setAlpha(1);
    piece.setPosition(0, 0);
    currentSquare.setVisible(false);
    hoverSquare.setVisible(false);
    hoverLine.setVisible(false);
    hoverSquare.setPosition(0, 0);
    selected = false;
    if (touchId_ >= 0) {
        auto& input = services_->platform->input;
        if (input.focus(touchId_) == pieceSquare) input.setFocus({}, touchId_);
        touchId_ = -1;
    }
}

void ChessPiece::updateHoverSquare(Square square) {
    if (!services_) return;
    auto hide = [this] {
        hoverSquare.setVisible(false);
        hoverLine.setVisible(false);
    };
    if (!selected || square == pos || !board_->spaceIsOnBoard(square) || !board_->moves) {
        hide();
        return;
    }
    hoverSquare.setVisible(true);
    hoverLine.setVisible(true);
    Moves& moves = *board_->moves;
    if (moves.isMoveValid(*this, square, false, board_->board)) {
        hoverSquare.setFillColor(0.6f, 1, 0);
        hoverLine.setStrokeColor(0.45f, 0.75f, 0);
        hoverLine.setStrokeWidth(14);
    } else if (board_->gameModel().queueMoves && moves.isMovePossiblyValid(*this, square)) {
        hoverSquare.setFillColor(1, 1, 0);
        hoverLine.setStrokeColor(0.75f, 0.75f, 0);
        hoverLine.setStrokeWidth(4);
    } else {
        hide();
    }
    animateHoverSquare();
    const int dx = square.x - pos.x;
    const int dy = square.y - pos.y;
    hoverLine.setYScale(std::sqrt(double(dx) * dx + double(dy) * dy));
    hoverLine.setRotation(180 + Arrow::rotationFor(dx, dy));
}

void ChessPiece::animateCurrentSquare() {
    if (!services_) return;
    auto& transition = services_->platform->transition;
    transition.cancel(currentSquare);
    currentSquare.setScale(1.5, 1.5);
    currentSquare.setAlpha(0.5);
    transition.to(currentSquare, tween(400, {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}}));
}

void ChessPiece::animateHoverSquare() {
    if (!services_) return;
    auto& transition = services_->platform->transition;
    transition.cancel(hoverSquare);
    transition.cancel(hoverLine);
    hoverSquare.setScale(1.25, 1.25);
    hoverSquare.setAlpha(0.75);
    hoverSquare.setFillEffectParam("innerRadius", 0);
    hoverSquare.setFillEffectParam("outerRadius", 1);
    transition.to(hoverSquare, tween(400, {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}}));
    transition.to(hoverSquare, tween(1000, {{"fill.effect.innerRadius", 0.3},
                                            {"fill.effect.outerRadius", 0.5}}));
    hoverLine.setAlpha(0.5);
    transition.to(hoverLine, tween(400, {{"alpha", 0.25}, {"strokeWidth", 1}}));
}

void ChessPiece::doNotFeedback() {
    auto& transition = services_->platform->transition;
    transition.cancel(doNot);
    piece.setAlpha(0.5);
    pieceTimeRect.setFillColor(1, 0.8f, 0.8f);
    pieceTimeRect.setStrokeColor(1, 0.3f, 0.3f);
    pieceTimeRect.setStrokeWidth(2);
    doNot.setScale(1, 1);
    transition.to(doNot, tween(30, {{"alpha", 0.85}, {"xScale", 0.95}, {"yScale", 0.95}}));
    transition.to(pieceTimeRect, tween(30, {{"xScale", 1.15}}));
    after(30, [this] {
        auto& t = services_->platform->transition;
        t.to(pieceTimeRect, tween(230, {{"xScale", 1}, {"strokeWidth", 0}}));
        auto out = tween(100, {{"xScale", 1.25}, {"yScale", 1.25}, {"alpha", 0}});
        out.onComplete = [this](platform::DisplayObject) {
            piece.setAlpha(1);
            pieceTimeRect.setFillColor(1, 1, 1);
        };
        t.to(doNot, std::move(out));
    });
}

}  // namespace tarvenon::game
