// A piece's arrival on a square, its cool-down, its capture and removal, the check warnings it
// takes part in and the writers of its replay record.

#include <cmath>
#include <random>

#include "game/arrow.h"
#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "game/logs.h"
#include "game/movequeue.h"
#include "platform/platform.h"

namespace tarvenon::game {

namespace {

constexpr const char* kCoolDownProp = "coolDownTime";
constexpr platform::Color kYellow{1, 1, 0, 1};
constexpr platform::Color kRed{1, 0, 0, 1};

platform::TweenParams tween(double time, platform::PropList props, platform::Easing easing = {},
                            double delay = 0) {
    platform::TweenParams p;
    p.time = time;
    p.delay = delay;
    p.transition = std::move(easing);
    p.props = std::move(props);
    return p;
}

}  // namespace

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
        if (services_) {
            bottomGroup.setPosition(p.x, p.y);
            topGroup.setPosition(p.x, p.y);
        }
        return;
    }
    const double f = elapsedFraction;
    const double remaining = gameCoolDown() * (1 - f);
    if (!services_) {
        // A rested piece must read exactly 0: the queue executes only those.
        coolDownTime = remaining > 0 ? remaining : 0;
        return;
    }
    // A drag of a piece that may not move while cooling would be left hanging.
    if (selected && !board_->gameModel().premoves) abandonDrag();
    startCoolDown(remaining, f, !noAnimation, p);
}

void ChessPiece::startCoolDown(double remaining, double f, bool animate, Point p) {
    auto& transition = services_->platform->transition;
    const double cd = gameCoolDown();
    const double r = remaining > 0 ? remaining : 0;
    const double ms = 1000 * r;

    coolDownSync_.cancel();
    transition.cancel(pieceTimeRect);
    coolDownTime = r;
    pieceTimeRect.setProperty(kCoolDownProp, r);
    pieceTimeRect.setYScale((1 - f) + 0.01 * f);
    pieceTimeRect.setAlpha(0.85 * (1 - f) + 0.35 * f);
    pieceTimeRect.setVisible(f > 0);
    // The bar first: both end in the same update, and the end of the cool-down clears the bar.
    transition.to(pieceTimeRect, tween(ms, {{"yScale", 0.01}, {"alpha", 0.35}}));
    auto clock = tween(ms, {{kCoolDownProp, 0}});
    clock.onComplete = [this](platform::DisplayObject) { endCoolDown(); };
    transition.to(pieceTimeRect, std::move(clock));
    if (r > 0) {
        // The tween drives the number; the field follows it once a frame.
        coolDownSync_ = services_->platform->runtime.performWithDelay(
            1,
            [this](const platform::TimerEvent&) {
                coolDownTime = pieceTimeRect.property(kCoolDownProp);
            },
            0);
    }

    const double rest = cd * (1 - f);
    const double slide = 70 * rest + 50;
    if (animate) {
        transition.to(bottomGroup, tween(slide, {{"x", p.x}, {"y", p.y}}));
        auto top = tween(slide, {{"x", p.x}, {"y", p.y}});
        top.onComplete = [this](platform::DisplayObject) { pieceTimeRect.setVisible(true); };
        transition.to(topGroup, std::move(top));
        transition.to(topGroup,
                      tween(10 * rest + 50, {{"xScale", 1.5}, {"yScale", 1.5}, {"alpha", 0.75}},
                            platform::easing::inOutBounce));
        transition.to(topGroup, tween(400 * (1 - f), {{"xScale", 1}, {"yScale", 1}, {"alpha", 1}},
                                      platform::easing::outExpo, 66 * rest + 50));
    } else {
        bottomGroup.setPosition(p.x, p.y);
        topGroup.setPosition(p.x, p.y);
        after(slide, [this] { pieceTimeRect.setVisible(true); });
    }
}

void ChessPiece::endCoolDown() {
    coolDownSync_.cancel();
    if (dying) return;
    coolDownTime = 0;
    pieceTimeRect.setAlpha(0);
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
        if (board_->gameModel().mode != "sandbox") {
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
    if (dying || !services_) return;
    storeInLog();
    if (services_->movequeue) services_->movequeue->remove(*this);
    abandonDrag();
    pieceSquare.setTouchListener(nullptr);
    if (arrow) arrow->destroy();
    cancelTimers();
    // A taken or promoted piece must not leave its dots and buttons behind.
    if (GameGroup* group = services_->gameGroup; group && group->pieceSelected == this) {
        if (group->deselect) group->deselect();
        group->pieceSelected = nullptr;
    }
    if (noAnimation) {
        moveData->deathTime = gameTime();
        moveData->animateDeath = false;
        bottomGroup.removeSelf();
        topGroup.removeSelf();
        return;
    }
    deathAnimation(boardPositionToGamePosition(pos));
}

void ChessPiece::deathAnimation(Point p) {
    auto& transition = services_->platform->transition;
    const double t = 70 * gameCoolDown() + 50;
    std::minstd_rand rng(static_cast<unsigned>(id) ^ static_cast<unsigned>(gameTime() * 7919));
    auto sign = [&rng] { return std::uniform_int_distribution<int>(0, 1)(rng) ? 1 : -1; };
    auto k = [&rng] { return std::uniform_int_distribution<int>(100, 200)(rng); };
    const int dx = sign();
    const int dy = sign();
    const int dr = sign();

    transition.cancel(topGroup);
    transition.cancel(bottomGroup);
    topGroup.toFront();
    topGroup.setAlpha(0.5);
    topGroup.setPosition(p.x, p.y);
    bottomGroup.setPosition(p.x, p.y);
    transition.to(bottomGroup, tween(400, {{"alpha", 0}}));
    transition.to(coolDownGroup, tween(400, {{"alpha", 0}}));
    transition.to(
        topGroup,
        tween(1500,
              {{"xScale", 1.5}, {"yScale", 1.5}, {"rotation", topGroup.rotation() + 1440 * dr}},
              platform::easing::outInQuad, t));
    transition.to(topGroup, tween(500, {{"x", p.x - 30 * dx}}, platform::easing::outCubic, t));
    transition.to(topGroup,
                  tween(500, {{"y", p.y + 30 * dy}}, platform::easing::outCubic, t + 100));
    transition.to(topGroup,
                  tween(1000, {{"x", p.x + 30 * dx}}, platform::easing::outCubic, t + 500));
    transition.to(topGroup, tween(1000, {{"y", p.y - 30 * dy}, {"alpha", 0}},
                                  platform::easing::outCubic, t + 700));
    after(2000, [this] {
        bottomGroup.removeSelf();
        topGroup.removeSelf();
    });

    const double gr = sign() * k() * 0.005;
    const double gx = sign() * k() * 0.025 * 0.25;
    const double gy = sign() * k() * 0.05 * 0.25;
    if (GameGroup* g = services_->gameGroup) {
        transition.to(g->group, tween(100,
                                      {{"x", g->wantedX + gx},
                                       {"y", g->wantedY + gy},
                                       {"rotation", g->wantedRotation + gr}},
                                      platform::easing::outElastic, t));
        transition.to(g->group, tween(500,
                                      {{"x", g->wantedX + gx / 2},
                                       {"y", g->wantedY + gy / 2},
                                       {"rotation", g->wantedRotation + gr / 2}},
                                      platform::easing::outElastic, t + 100));
    }
    moveData->deathTime = gameTime();
    moveData->animateDeath = true;
    moveData->directionX = dx;
    moveData->directionY = dy;
    moveData->directionR = dr;
    moveData->gameGroupRotationChange = gr;
    moveData->gameGroupXChange = gx;
    moveData->gameGroupYChange = gy;
}

void ChessPiece::storeInLog() {
    if (storedInLog || !moveData || !services_ || !services_->logs) return;
    services_->logs->addPieceMoveDataToGameReplayLog(moveData);
    storedInLog = true;
}

void ChessPiece::freakOutBecauseYouAreInCheck() {
    if (dying || !currentSquare) return;
    auto flash = [this](platform::Color c, bool shown) {
        if (dying || !currentSquare) return;
        currentSquare.setFillColor(c);
        currentSquare.setVisible(shown);
    };
    flash(kRed, true);
    after(300, [flash] { flash(kYellow, false); });
    after(560, [flash] { flash(kRed, true); });
    after(860, [flash] { flash(kYellow, false); });
}

void ChessPiece::showYouCanKillKingAt(Square kingSquare) {
    if (dying) return;
    freakOutBecauseYouAreInCheck();
    auto point = [this, kingSquare](bool shown) {
        if (dying) return;
        if (shown) {
            pointKillKingLine(kingSquare.x - pos.x, kingSquare.y - pos.y);
        } else {
            pointKillKingLine(0, 0);
        }
    };
    point(true);
    after(300, [point] { point(false); });
    after(560, [point] { point(true); });
    after(860, [point] { point(false); });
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
