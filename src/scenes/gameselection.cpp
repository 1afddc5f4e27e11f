// The game scene's tap selection: the move dots of every square, selecting and deselecting a
// piece with its picture, text and buttons, the dots' kinds, and a tap on a dot that asks for
// the move.

#include <cmath>

#include "game/chessboard.h"
#include "game/gamemodel.h"
#include "game/moves.h"
#include "platform/platform.h"
#include "scenes/game.h"
#include "scenes/scenecontext.h"

namespace tarvenon::scenes {

using game::ChessPiece;
using game::PieceType;
using game::Square;
using platform::TouchPhase;

namespace {

// Green is a move legal now, orange a legal king move onto an attacked square, yellow one that can
// only be queued. The fourth value is the alpha of the fill; drawDots() gives the stroke a fixed
// 0.5.
constexpr float kGreen[4] = {0.6f, 1, 0, 1};
constexpr float kOrange[4] = {1, 0.6f, 0, 1};
constexpr float kYellow[4] = {1, 1, 0, 0.75f};

}  // namespace

// Squares count from 1 and the vectors from 0, so {1, 1} is dots_[0][0]. at() throws
// std::out_of_range for a square off the board or before buildDots() has run.
MoveDot& GameScene::dot(Square sq) {
    return dots_.at(sq.x - 1).at(sq.y - 1);
}

platform::Point GameScene::squareCentre(Square sq) const {
    const auto& m = ctx_.game.gameModel;
    const double s = m.squareSize;
    // Measured from the middle of the board: on 5 columns of size 40, column 3 gives (3 - 3) * 40
    // = 0 and column 5 gives 80.
    return {(sq.x - (m.boardWidth + 1) / 2.0) * s, (sq.y - (m.boardHeight + 1) / 2.0) * s};
}

void GameScene::buildDots() {
    auto& display = ctx_.platform.display;
    const auto& model = ctx_.game.gameModel;
    const double s = model.squareSize;
    // All dots are allocated before the first listener takes the address of one. Growing or
    // reassigning the vectors while those listeners are in use would leave them with dangling
    // pointers.
    dots_.assign(model.boardWidth, std::vector<MoveDot>(model.boardHeight));
    for (int x = 1; x <= model.boardWidth; ++x) {
        for (int y = 1; y <= model.boardHeight; ++y) {
            MoveDot& d = dot({x, y});
            d.square = {x, y};
            const platform::Point c = squareCentre({x, y});
            d.group = display.newGroup(dotLayer_);
            d.circle = display.newCircle(d.group, c.x, c.y, 5);
            d.circle.setAlpha(0);
            d.exclaimationPoint = display.newText(d.group, {.text = "!",
                                                            .x = c.x,
                                                            .y = c.y,
                                                            .font = ctx_.fonts.readableTextGameFont,
                                                            .fontSize = 12,
                                                            .align = platform::TextAlign::center});
            d.exclaimationPoint.setFillColor(0, 0, 0);
            d.exclaimationPoint.setVisible(false);
            d.touchBox = display.newRect(d.group, c.x, c.y, s, s);
            d.touchBox.setFillColor(1, 1, 1);
            // The resting alpha, to which onDotTouch() returns the box when a press is given up by
            // dragging away.
            d.touchBox.setAlpha(0.05);
            d.touchBox.setVisible(false);
            MoveDot* dp = &d;
            d.touchBox.setTouchListener(
                [this, dp](const platform::TouchEvent& e) { return onDotTouch(*dp, e); });
        }
    }
}

// Works with nothing selected too, and leaves the piece's queued move alone.
void GameScene::deselect() {
    auto& transition = ctx_.platform.transition;
    for (auto& column : dots_) {
        for (MoveDot& d : column) {
            // Tweens are stopped first; one still running from drawDots() would raise the circle's
            // alpha to 1 again after it is set to 0 here.
            transition.cancel(d.circle);
            transition.cancel(d.exclaimationPoint);
            d.circle.setAlpha(0);
            d.exclaimationPoint.setVisible(false);
            d.touchBox.setVisible(false);
            d.kind = MoveDot::Kind::none;
        }
    }
    setButtonEnabled(deselect_, false);
    setButtonEnabled(dequeue_, false);
    setButtonEnabled(prioritize_, false);
    if (gameGroup_.pieceSelected) gameGroup_.pieceSelected->selected = false;
    gameGroup_.pieceSelected = nullptr;
    selImage_.setVisible(false);
    selText_.setText("");
}

void GameScene::selectedByTapping(ChessPiece* piece, bool refresh) {
    if (ctx_.game.chessboard.gameOver || !piece) return;
    // A second tap on the selected piece switches the selection off. refresh skips this, so the
    // same piece can be drawn again after the position has changed.
    if (!refresh && piece == gameGroup_.pieceSelected) {
        deselect();
        return;
    }
    selImage_.setFillImage(piece->texture);
    selImage_.setVisible(true);
    selText_.setText(piece->description);
    playSound("pip");
    if (gameGroup_.pieceSelected && gameGroup_.pieceSelected != piece)
        gameGroup_.pieceSelected->selected = false;
    // The selection is recorded before drawDots(), which calls deselect() when there is no square
    // to offer and must find this piece there to clear its flag. pieceSelected can therefore be
    // null when this method returns.
    gameGroup_.pieceSelected = piece;
    piece->selected = true;
    setButtonEnabled(deselect_, true);
    setButtonEnabled(dequeue_, piece->moveQueued.has_value());
    setButtonEnabled(prioritize_, piece->moveQueued.has_value());
    drawDots(*piece, refresh);
}

void GameScene::drawDots(ChessPiece& piece, bool refresh) {
    auto& transition = ctx_.platform.transition;
    auto& moves = ctx_.game.moves;
    auto& board = ctx_.game.chessboard;
    const auto& model = ctx_.game.gameModel;
    int shown = 0;
    for (auto& column : dots_) {
        for (MoveDot& d : column) {
            const Square sq = d.square;
            const platform::Point c = squareCentre(sq);
            d.touchBox.setPosition(c.x, c.y);
            d.touchBox.setVisible(true);
            MoveDot::Kind kind = MoveDot::Kind::none;
            if (moves.isMoveValid(piece, sq, false, board.board)) {
                kind = MoveDot::Kind::green;
                if (piece.pieceType == PieceType::King) {
                    // The king is tried on a copy, so the live board stays as it is. Clearing his
                    // old square matters: going from (5, 1) to (6, 1) with an enemy rook on (1,
                    // 1), he would otherwise shield the target himself. Putting him on sq also
                    // takes off a piece he would capture there.
                    game::BoardGrid copy = board.getChessBoardCopy();
                    copy.put(piece.pos, nullptr);
                    copy.put(sq, &piece);
                    // Orange only warns; the dot still takes touches and requests the move.
                    if (moves.isSpaceUnderAttack(piece, sq, copy)) kind = MoveDot::Kind::orange;
                }
            } else if (model.queueMoves && moves.isMovePossiblyValid(piece, sq)) {
                kind = MoveDot::Kind::yellow;
            }
            d.kind = kind;
            if (kind == MoveDot::Kind::none) {
                d.circle.setAlpha(0);
                d.exclaimationPoint.setVisible(false);
                d.touchBox.setVisible(false);
                continue;
            }
            ++shown;
            const float* fill = kind == MoveDot::Kind::green    ? kGreen
                                : kind == MoveDot::Kind::orange ? kOrange
                                                                : kYellow;
            const double scale = kind == MoveDot::Kind::yellow ? 1 : 1.5;
            // A fresh selection starts large, at scale 2 with a stroke of 10, and shrinks to its
            // final size. A refresh tweens from the present state, so dots already shown do not
            // jump.
            if (!refresh) {
                d.circle.setAlpha(0.75);
                d.circle.setScale(2, 2);
                d.circle.setStrokeWidth(10);
                d.circle.setPosition(c.x, c.y);
            }
            // An earlier tween left running would fight the new one over the same scale and alpha.
            transition.cancel(d.circle);
            d.circle.setFillColor(fill[0], fill[1], fill[2], fill[3]);
            d.circle.setStrokeColor(fill[0], fill[1], fill[2], 0.5f);
            transition.to(
                d.circle,
                {.time = 200,
                 .props = {
                     {"alpha", 1}, {"strokeWidth", 3}, {"xScale", scale}, {"yScale", scale}}});
            if (kind == MoveDot::Kind::orange) {
                d.exclaimationPoint.setPosition(c.x, c.y);
                if (!refresh) d.exclaimationPoint.setScale(0.1, 0.1);
                transition.to(d.exclaimationPoint,
                              {.time = 100, .props = {{"xScale", 1.5}, {"yScale", 1.5}}});
                d.exclaimationPoint.setVisible(true);
            } else {
                d.exclaimationPoint.setVisible(false);
            }
        }
    }
    if (shown == 0) deselect();
}

bool GameScene::onDotTouch(MoveDot& d, const platform::TouchEvent& e) {
    auto& input = ctx_.platform.input;
    auto& transition = ctx_.platform.transition;
    const double s = ctx_.game.gameModel.squareSize;
    switch (e.phase) {
        case TouchPhase::began:
            input.setFocus(d.touchBox, e.id);
            d.isDown = true;
            transition.cancel(d.touchBox);
            d.touchBox.setScale(1.5, 1.5);
            d.touchBox.setAlpha(0.7);
            transition.to(
                d.touchBox,
                {.time = 200, .props = {{"xScale", 0.9}, {"yScale", 0.9}, {"alpha", 0.5}}});
            break;
        case TouchPhase::moved:
            if (d.isDown) {
                const platform::Point local = gameGroup_.group.contentToLocal(e.x, e.y);
                const platform::Point c = squareCentre(d.square);
                // Both points are in the board group's coordinates. The press holds up to 1.5
                // squares from the centre on either axis, which is 60 for a square size of 40.
                // Beyond that isDown is cleared, and coming back does not set it again, so the
                // release asks for no move.
                if (std::abs(local.x - c.x) > 1.5 * s || std::abs(local.y - c.y) > 1.5 * s) {
                    d.isDown = false;
                    input.setFocus({}, e.id);
                    transition.cancel(d.touchBox);
                    transition.to(
                        d.touchBox,
                        {.time = 200, .props = {{"xScale", 1}, {"yScale", 1}, {"alpha", 0.05}}});
                }
            }
            break;
        case TouchPhase::cancelled:
            d.isDown = false;
            input.setFocus({}, e.id);
            break;
        case TouchPhase::ended:
            if (d.isDown && gameGroup_.pieceSelected) {
                ChessPiece* piece = gameGroup_.pieceSelected;
                piece->requestQueueMove(d.square);
                d.isDown = false;
                // Read again instead of relying on the test above, in case the request has already
                // ended the selection.
                if (gameGroup_.pieceSelected) deselect();
                playSound("pop");
            }
            // Cleared on each release, so that a later one needs a new press to count.
            d.isDown = false;
            input.setFocus({}, e.id);
            break;
    }
    return true;
}

}  // namespace tarvenon::scenes
