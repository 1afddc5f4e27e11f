/*
 * Turns touches on pieces into queued moves, and executed moves into slides and cool-down bars. A
 * drop goes from onTouch() to requestQueueMove(), which stores the target on the piece and adds it
 * to the shared move queue. The queue calls back through the hooks set by install();
 * checkIfQueuedMoveCanExecute() then carries out the move and hands it to placed(), which starts
 * the cool-down whose end makes the queue try again. Views are keyed by piece address and looked
 * up afresh, because sweep() can erase one in the middle of a request.
 */
#include "scenes/gamepieces.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/app.h"

namespace tarvenon::scenes {

using game::ChessPiece;
using game::Square;

namespace {

constexpr double kBarWidth = 0.8;    // of a square
constexpr double kBarHeight = 0.08;  // of a square
constexpr double kDeathFadeMs = 300;

}  // namespace

GamePieces::GamePieces(App& app, Layers layers) : app_(app), layers_(std::move(layers)) {}

// The hooks capture this, so they must be gone before the object is.
GamePieces::~GamePieces() {
    uninstall();
}

void GamePieces::install() {
    auto& hooks = app_.movequeue.hooks;
    hooks.checkIfQueuedMoveCanExecute = [this](ChessPiece& p) {
        return checkIfQueuedMoveCanExecute(p);
    };
    hooks.setBubbleText = [this](ChessPiece& p, int place, int total, game::Rgb c) {
        setBubbleText(p, place, total, c);
    };
}

void GamePieces::uninstall() {
    auto& hooks = app_.movequeue.hooks;
    hooks.checkIfQueuedMoveCanExecute = nullptr;
    hooks.setBubbleText = nullptr;
}

// Squares count from 1 and the origin is the middle of the board: with 8 columns of size 40,
// column 1 gives (1 - 4.5) * 40 = -140 and column 8 gives 140.
platform::Point GamePieces::squareCentre(Square sq) const {
    const auto& m = app_.gameModel;
    const double s = m.squareSize;
    return {(sq.x - (m.boardWidth + 1) / 2.0) * s, (sq.y - (m.boardHeight + 1) / 2.0) * s};
}

std::optional<Square> GamePieces::squareAt(double cx, double cy) const {
    const auto& m = app_.gameModel;
    const double s = m.squareSize;
    if (s <= 0) return std::nullopt;
    const platform::Point local = layers_.gameGroup.contentToLocal(cx, cy);
    // Inverse of squareCentre(): half the board shifts the origin to the edge, and 1 is added
    // because squares count from 1. With 8 columns of size 40, local x -140 gives floor(-3.5 + 4 +
    // 1) = 1.
    const Square sq{static_cast<int>(std::floor(local.x / s + m.boardWidth / 2.0 + 1)),
                    static_cast<int>(std::floor(local.y / s + m.boardHeight / 2.0 + 1))};
    if (!app_.chessboard.spaceIsOnBoard(sq)) return std::nullopt;
    return sq;
}

void GamePieces::addView(ChessPiece& piece) {
    auto& display = app_.platform->display;
    const double s = app_.gameModel.squareSize;
    PieceView v;
    v.piece = &piece;
    v.square = piece.pos;
    const platform::Point at = squareCentre(piece.pos);
    v.bottom = display.newGroup(layers_.lower);
    v.bottom.setPosition(at.x, at.y);
    v.top = display.newGroup(layers_.pieces);
    v.top.setPosition(at.x, at.y);
    v.top.setName("piece");
    v.image = display.newImageRect(v.top, piece.texture, s, s);
    v.bar = display.newRect(v.top, -kBarWidth * s / 2, 0.42 * s, kBarWidth * s, kBarHeight * s);
    // Anchored at the left end, so the scaling in enterFrame() drains the bar towards the left.
    v.bar.setAnchor(0, 0.5);
    v.bar.setFillColor(1, 0.85f, 0.2f);
    v.bar.setVisible(false);
    v.bubbleCircle = display.newCircle(v.top, 0, 0, 0.18 * s);
    v.bubbleText = display.newText(v.top, {.text = "",
                                           .font = app_.gameServices.bodyFont,
                                           .fontSize = 0.25 * s,
                                           .align = platform::TextAlign::center});
    v.arrow = game::Arrow::create({.platform = app_.platform.get(),
                                   .gameModel = &app_.gameModel,
                                   .parent = &piece,
                                   .layer = v.bottom});
    v.arrow->setQueuePositionBubble(v.bubbleCircle, v.bubbleText);
    auto [it, inserted] = views_.insert_or_assign(&piece, std::move(v));
    PieceView* pv = &it->second;
    // std::map never moves its nodes, so pv stays valid until the entry is erased; a pointer to
    // the local v would dangle.
    pv->image.setTouchListener(
        [this, pv](const platform::TouchEvent& e) { return onTouch(*pv, e); });
    if (piece.coolDownTime > 0) startCoolDown(*pv);
}

PieceView* GamePieces::view(const ChessPiece& piece) {
    auto it = views_.find(&piece);
    return it == views_.end() ? nullptr : &it->second;
}

// Control value 0 is the only one that takes touches. A piece still cooling down takes them only
// when premoves are on.
bool GamePieces::takesTouches(const ChessPiece& piece) const {
    const auto& m = app_.gameModel;
    if (app_.chessboard.gameOver || piece.dying || !piece.interactionAllowed) return false;
    if (m.controlOf(piece.playerOwnershipID) != 0) return false;
    return piece.coolDownTime == 0 || m.premoves;
}

bool GamePieces::onTouch(PieceView& v, const platform::TouchEvent& e) {
    auto& input = app_.platform->input;
    ChessPiece& piece = *v.piece;
    const platform::Point home = squareCentre(piece.pos);
    switch (e.phase) {
        case platform::TouchPhase::began:
            if (!takesTouches(piece)) return false;
            input.setFocus(v.image, e.id);
            v.touchId = e.id;
            v.top.toFront();
            return true;
        case platform::TouchPhase::moved:
            if (v.touchId != e.id) return false;
            if (app_.chessboard.gameOver) {
                v.top.setPosition(home.x, home.y);
                return true;
            }
            {
                const platform::Point local = layers_.gameGroup.contentToLocal(e.x, e.y);
                v.top.setPosition(local.x, local.y);
            }
            return true;
        case platform::TouchPhase::ended:
        case platform::TouchPhase::cancelled: {
            if (v.touchId != e.id) return false;
            // Focus, touchId and position are settled before the request, because a promotion
            // executed inside it can make sweep() erase this view; v must not be used afterwards.
            // A move that is merely queued also needs the piece back home, as placed() does not
            // run then.
            input.setFocus({}, e.id);
            v.touchId = -1;
            v.top.setPosition(home.x, home.y);
            if (e.phase == platform::TouchPhase::cancelled || app_.chessboard.gameOver) {
                return true;
            }
            const std::optional<Square> sq = squareAt(e.x, e.y);
            if (!sq) {
                dequeueMove(piece);
            } else if (*sq == piece.pos) {
                if (onTapped) onTapped(piece);
            } else {
                requestQueueMove(piece, *sq);
            }
            return true;
        }
    }
    return false;
}

void GamePieces::requestQueueMove(ChessPiece& piece, Square target) {
    if (piece.dying) return;
    auto& moves = app_.moves;
    // A target is accepted if it is legal now or, with queueMoves on, if it might become legal. A
    // refused target also cancels the move already queued.
    const bool legal = moves.isMoveValid(piece, target, false, app_.chessboard.board);
    if (!legal && !(app_.gameModel.queueMoves && moves.isMovePossiblyValid(piece, target))) {
        dequeueMove(piece);
        return;
    }
    if (app_.chessboard.gameOver) return;
    // The old entry goes first, as a piece has one queued move. moveQueued is set before add(),
    // which may try the move at once, and checkIfQueuedMoveCanExecute() gives up without it.
    dequeueMove(piece);
    piece.moveQueued = target;
    app_.movequeue.add(piece, target);
    // The move may have executed within add; then there is nothing left to point at.
    if (PieceView* v = view(piece); v && piece.moveQueued) {
        // The arrow takes an offset in squares: from (2, 1) to (3, 3) it gets (1, 2).
        v->arrow->setTileToPointTo(target.x - piece.pos.x, target.y - piece.pos.y);
    }
}

// Needs a move already queued. target is a copy, so a caller can pass *piece.moveQueued although
// dequeueMove() runs before it is used.
void GamePieces::queueMoveToFront(ChessPiece& piece, Square target) {
    if (app_.chessboard.gameOver || !piece.moveQueued || piece.dying) return;
    dequeueMove(piece);
    piece.moveQueued = target;
    app_.movequeue.addToFront(piece, target);
}

void GamePieces::dequeueMove(ChessPiece& piece) {
    if (!piece.moveQueued) return;
    piece.dequeueMove();
    app_.movequeue.remove(piece);
}

bool GamePieces::checkIfQueuedMoveCanExecute(ChessPiece& piece) {
    // The cool-down must be exactly 0, a value enterFrame() never writes while the tween runs.
    if (piece.dying || !piece.moveQueued || piece.coolDownTime != 0) return false;
    const Square target = *piece.moveQueued;
    const Square from = piece.pos;
    if (!app_.moves.requestMoveToSpace(piece, target)) return false;
    // What stands on the target tells how the move ended: the piece itself still has to be
    // positioned and taken off the queue here, another piece has replaced it.
    ChessPiece* mover = app_.chessboard.board.at(target);
    if (mover == &piece) {
        ++piece.moveCount;
        piece.position(target);
        app_.movequeue.remove(piece);
        piece.protectingSpace.reset();
        piece.attackingSpace.reset();
        piece.movingToSpace.reset();
        placed(piece, from, true);
    } else if (mover) {
        // A promotion: the rules placed the queen; the pawn has left the board.
        placed(*mover, from, true);
        // placed() has already recorded the queen's square, so this does not slide it again; it
        // removes the pawn's view.
        sweep();
    }
    return true;
}

void GamePieces::placed(ChessPiece& piece, Square from, bool animate) {
    PieceView* v = view(piece);
    if (!v) return;
    v->square = piece.pos;
    const platform::Point to = squareCentre(piece.pos);
    if (animate && from != piece.pos) {
        // Milliseconds, growing with the game's cool-down: a value of 5 gives 70 * 5 + 50 = 400.
        const double ms = 70 * app_.gameModel.coolDownTime + 50;
        const platform::Point start = squareCentre(from);
        v->top.setPosition(start.x, start.y);
        v->bottom.setPosition(to.x, to.y);
        app_.platform->transition.to(v->top, {.time = ms,
                                              .transition = platform::easing::outQuad,
                                              .props = {{"x", to.x}, {"y", to.y}}});
    } else {
        v->top.setPosition(to.x, to.y);
        v->bottom.setPosition(to.x, to.y);
    }
    startCoolDown(*v);
}

void GamePieces::startCoolDown(PieceView& v) {
    auto& transition = app_.platform->transition;
    transition.cancel(v.coolDown);
    v.coolDown = {};
    ChessPiece* piece = v.piece;
    if (piece->coolDownTime <= 0) {
        v.bar.setVisible(false);
        return;
    }
    // The length of a full bar. With 2 seconds left in a 5-second game this is 5, so the bar
    // starts at 2 / 5 = 0.4 of its width.
    v.coolDownStart = std::max(piece->coolDownTime, app_.gameModel.coolDownTime);
    v.top.setProperty("coolDown", piece->coolDownTime);
    v.bar.setVisible(true);
    App* app = &app_;
    // The tween counts the seconds down in a property of the top group, which enterFrame() copies
    // to the piece. On completion the exact 0 is written before the queue is asked, since a piece
    // not at 0 is refused.
    v.coolDown = transition.to(v.top, {.time = piece->coolDownTime * 1000,
                                       .props = {{"coolDown", 0}},
                                       .onComplete = [app, piece](platform::DisplayObject) {
                                           piece->coolDownTime = 0;
                                           if (piece->moveQueued)
                                               app->movequeue.checkIfAnyQueuedMovesCanExecute();
                                       }});
}

void GamePieces::setBubbleText(ChessPiece& piece, int place, int total, game::Rgb color) {
    PieceView* v = view(piece);
    if (!v) return;
    // Zero in either number hides arrow and bubble. Place 1 of 1 shows the arrow alone, 2 of 3
    // adds the bubble with "2".
    if (place == 0 || total == 0) {
        v->arrow->hideBottom();
        v->arrow->hideTop();
        return;
    }
    v->arrow->setColor(color, place);
    v->bubbleText.setText(std::to_string(place));
    v->arrow->showBottom();
    // A move alone in its group carries no number.
    if (total > 1) {
        v->arrow->showTop();
    } else {
        v->arrow->hideTop();
    }
}

void GamePieces::sweep(const ChessPiece* mover) {
    const auto& live = app_.chessboard.board;
    // Changes are collected first, since removeView() erases from views_ and would invalidate the
    // loop's iterator.
    std::vector<ChessPiece*> gone;
    std::vector<std::pair<ChessPiece*, Square>> moved;
    for (auto& [key, v] : views_) {
        ChessPiece* p = v.piece;
        if (p == mover) continue;
        if (p->dying || live.at(p->pos) != p) {
            gone.push_back(p);
        } else if (v.square != p->pos) {
            moved.push_back({p, v.square});
        }
    }
    for (auto [p, from] : moved) placed(*p, from, true);
    for (ChessPiece* p : gone) {
        p->dequeueMove();
        if (app_.movequeue.contains(*p)) app_.movequeue.remove(*p);
        removeView(views_.find(p));
    }
}

void GamePieces::removeView(std::map<const ChessPiece*, PieceView>::iterator it) {
    if (it == views_.end()) return;
    PieceView& v = it->second;
    if (v.touchId >= 0) app_.platform->input.setFocus({}, v.touchId);
    v.arrow->destroy();
    v.bottom.removeSelf();
    auto& transition = app_.platform->transition;
    // Must precede the fade, which runs on the same group. It stops a slide or cool-down there, so
    // that the cool-down's completion does not act on a removed piece.
    transition.cancel(v.top);
    // The listener points at this map entry, which is erased below while the picture is still
    // fading.
    v.image.setTouchListener(nullptr);
    transition.to(v.top, {.time = kDeathFadeMs,
                          .props = {{"alpha", 0}},
                          .onComplete = [](platform::DisplayObject o) { o.removeSelf(); }});
    views_.erase(it);
}

void GamePieces::enterFrame(double boardRotation) {
    for (auto& [key, v] : views_) {
        v.image.setRotation(-boardRotation);
        v.bubbleText.setRotation(-boardRotation);
        if (v.coolDown) {
            const double c = v.top.property("coolDown");
            // The floor of 1e-6 leaves it to the completion handler to write 0, so no queued move
            // runs before the tween has ended.
            v.piece->coolDownTime = std::max(c, 1e-6);
            v.bar.setXScale(v.coolDownStart > 0 ? std::clamp(c / v.coolDownStart, 0.0, 1.0) : 0);
        } else if (v.bar.isVisible()) {
            v.bar.setVisible(false);
        }
    }
}

// Unlike removeView() this has no fade, and it leaves the move queue untouched.
void GamePieces::clear() {
    for (auto& [key, v] : views_) {
        if (v.touchId >= 0) app_.platform->input.setFocus({}, v.touchId);
        v.arrow->destroy();
        v.bottom.removeSelf();
        v.top.removeSelf();
    }
    views_.clear();
}

}  // namespace tarvenon::scenes
