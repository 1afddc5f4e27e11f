/*
 * Draws one recorded piece as it stood at a moment t, whether time runs forwards or backwards.
 * updateForGameTime is the entry point: it sets the arrow and bubble, then the red flashes, then
 * finds the move in force and derives position, cool-down and death from it. Record times are
 * ticks of 1/60 s and are turned into ms before they reach a tween. The current square, the index
 * of the move last found and two sound marks carry over between frames; the marks stop a sound
 * from repeating and are pulled back when time runs backwards.
 */
#include "replay/logpiece.h"

#include <algorithm>
#include <cmath>

#include "game/arrow.h"
#include "game/chesspiece.h"
#include "game/conflictgroups.h"
#include "game/gamemodel.h"
#include "game/pieceview.h"
#include "platform/platform.h"

namespace tarvenon::replay {

using game::MovementEntry;
using game::Square;
using platform::DisplayObject;

namespace {

bool isRedPhase(double e) {
    // Two flashes in ms, the first from just after 0 up to 300, the second from 560 up to 860.
    return (e > 0 && e < 300) || (e >= 560 && e < 860);
}

}  // namespace

std::unique_ptr<LogPiece> LogPiece::create(const LogPieceServices& services,
                                           const CreateParams& params) {
    return std::make_unique<LogPiece>(services, params);
}

LogPiece::LogPiece(const LogPieceServices& services, const CreateParams& params)
    : moveData(params.moveData), gameGroup(params.gameGroup), services_(services) {
    const game::GameModel& model = *services_.gameModel;
    pieceType = moveData->pieceType;
    playerOwnershipID = moveData->playerOwnershipID;
    texture = game::pieceTexture(model.pieceset, playerOwnershipID,
                                 game::pieceTypeFromLetter(pieceType.empty() ? 'p' : pieceType[0])
                                     .value_or(game::PieceType::Pawn));
    // Puts the origin in the middle of the board: with 4.5, columns 1 and 8 lie 3.5 squares to
    // either side, which at 60 per square is -210 and 210.
    const double offset = model.playerNum == 4 ? 7.5 : 4.5;
    translateOffsetX = offset;
    translateOffsetY = offset;

    auto& display = services_.platform->display;
    const double s = squareSize();

    topGroup = display.newGroup(params.layers.pieces);
    if (pieceType == "p") {
        // A record's owner is 1 to 4; anything else draws as blue.
        const game::PlayerKind* owner = game::playerKind(playerOwnershipID);
        canEnPassantGroup =
            game::newEnPassantBadge(display, topGroup, s, owner ? *owner : game::kPlayerKinds[3],
                                    services_.readableTextGameFont);
    }
    piece = display.newGroup(topGroup);
    pieceSquare = display.newImageRect(piece, texture, s, s);
    // Under the picture, as in the game, so that a cooling black piece still reads as black.
    coolDownGroup = display.newGroup(topGroup);
    topGroup.insert(piece.indexInParent(), coolDownGroup);
    pieceTimeRect = game::newCoolDownBar(display, coolDownGroup, s);

    bottomGroup = display.newGroup(params.layers.lower);
    killKingLine = display.newLine(bottomGroup, 0, 0, 0, s);
    // The line is one square long and is anchored at its start, on the piece's centre, so yScale
    // is a length in squares and a rotation swings only the far end.
    killKingLine.setAnchor(0.5, 0);
    killKingLine.setPosition(0, 0);
    killKingLine.setStrokeColor(1, 0, 0);
    killKingLine.setStrokeWidth(10);
    killKingLine.setYScale(0.01);
    killKingLine.setVisible(false);
    // The arrow keeps the address of dying, so this object must not move while the arrow exists.
    newArrow = ArrowTrans::create({.platform = services_.platform,
                                   .gameModel = services_.gameModel,
                                   .parentDying = &dying,
                                   .layer = bottomGroup});
    currentSquare = display.newRect(bottomGroup, 0, 0, s - 3, s - 3);
    currentSquare.setFillColor(1, 1, 0);
    currentSquare.setVisible(false);

    bubbleGroup = display.newGroup(params.layers.bubbles);
    const game::QueueBubble bubble =
        game::newQueueBubble(display, bubbleGroup, s, services_.readableTextGameFont);
    queuePositionCircle2 = bubble.circle;
    queuePositionText2 = bubble.text;
    // This call puts the shapes into the arrow's own group, so it has to come before the two
    // inserts that move them to the bubble layer. The arrow keeps its handles and goes on fading
    // and placing them.
    newArrow->setQueuePositionBubble(queuePositionCircle2, queuePositionText2);
    bubbleGroup.insert(queuePositionCircle2);
    bubbleGroup.insert(queuePositionText2);
    setBubbleText(0, 0, game::Rgb{1, 1, 1}, 10000);
}

double LogPiece::squareSize() const {
    return services_.gameModel->squareSize;
}

double LogPiece::coolDown() const {
    return services_.gameModel->coolDownTime;
}

platform::Transitions& LogPiece::transitions() const {
    return services_.platform->transition;
}

void LogPiece::play(const std::string& name) const {
    if (services_.playSound) services_.playSound(name);
}

platform::Point LogPiece::boardPositionToGamePosition(Square square) const {
    const double s = squareSize();
    return {(square.x - translateOffsetX) * s, (square.y - translateOffsetY) * s};
}

void LogPiece::position(Square square, bool, bool) {
    pos = square;
    const platform::Point p = boardPositionToGamePosition(square);
    topGroup.setPosition(p.x, p.y);
    bottomGroup.setPosition(p.x, p.y);
}

// Returns a 1-based index. The search starts from the index found last time, so normal playback
// needs only a step or so, and it can walk either way. With times 0, 100 and 200 and the index at
// 1, t = 150 advances to 2 and stops there because 200 is later. The list must not be empty, since
// clamp needs n to be at least 1; updateForGameTime tests that.
int LogPiece::moveInForce(double t) {
    const auto& moves = moveData->moves;
    const int n = static_cast<int>(moves.size());
    int i = std::clamp(currentLogMove, 1, n);
    if (moves[i - 1].time < t) {
        while (i < n && moves[i].time <= t) ++i;
    } else if (t < moves[i - 1].time) {
        int j = i;
        while (j > 1 && moves[j - 1].time > t) --j;
        if (moves[j - 1].time <= t) i = j;
    }
    currentLogMove = i;
    return i;
}

void LogPiece::updateForGameTime(double t, bool showQueues,
                                 const std::array<bool, 4>& visiblePlayers, bool inGroups) {
    const game::MoveData& d = *moveData;
    if (!d.queues.empty() && showQueues) {
        updateArrow(t, visiblePlayers, inGroups);
    } else {
        setBubbleText(0, 0, std::nullopt, 1000);
    }
    updateFreakOuts(t);

    if (!d.moves.empty()) {
        const int i = moveInForce(t);
        const MovementEntry& cur = d.moves[i - 1];
        // The first move has no predecessor and serves as its own source, so its slide stands
        // still.
        const MovementEntry& prev = i > 1 ? d.moves[i - 2] : cur;
        const double e = ticksToMs(t - cur.time);
        // deathDisplay and boardShake dereference these values without testing them.
        const bool animated = d.animateDeath.value_or(false) && d.directionX && d.directionY &&
                              d.directionR && d.gameGroupXChange && d.gameGroupYChange &&
                              d.gameGroupRotationChange;
        if (t < d.creationTime) {
            topGroup.setVisible(false);
            bottomGroup.setVisible(false);
            coolDownGroup.setAlpha(0);
        } else if (d.deathTime && *d.deathTime <= t) {
            if (animated) {
                // moveDisplay comes first because the fling starts only after a delay: until then
                // the piece keeps the position its last slide gives it, and deathDisplay lays its
                // own alpha over that.
                moveDisplay(cur, prev, e, t, i == 1);
                deathDisplay(t);
            } else {
                topGroup.setVisible(false);
                bottomGroup.setVisible(false);
            }
            coolDownGroup.setAlpha(0);
        } else {
            // A frame drawn after the death may have left the piece turned, faded or hidden, so
            // going back in time needs these resets.
            topGroup.setRotation(0);
            topGroup.setAlpha(1);
            topGroup.setVisible(true);
            coolDownGroup.setAlpha(1);
            bottomGroup.setVisible(true);
            bottomGroup.setAlpha(1);
            moveDisplay(cur, prev, e, t, i == 1);
        }
    }
    // Going back behind the mark lets the later landings sound again.
    if (t < furtherestSoundPoint) furtherestSoundPoint = t;
    // Has to follow moveDisplay: the bubble is in a layer of its own and copies the position the
    // piece has just been given.
    bubbleGroup.setPosition(topGroup.x(), topGroup.y());
}

void LogPiece::moveDisplay(const MovementEntry& cur, const MovementEntry& prev, double e, double t,
                           bool first) {
    const double cd = coolDown();
    const double travel = travelTime();
    // A landing sounds at most once per pass: the mark must lie before the move's own time, and it
    // advances to t even when the sound was skipped.
    if (furtherestSoundPoint < t && e > travel && furtherestSoundPoint < cur.time) {
        // Only just after the slide's end: a jump far past it stays silent.
        if (e < travel + 100) play(cur.thereIsAKill ? "death" : "set");
        furtherestSoundPoint = t;
    }
    pos = cur.square;
    const platform::Point target = boardPositionToGamePosition(cur.square);
    const platform::Point source = boardPositionToGamePosition(prev.square);
    coolDownBar(e, first);

    if (cur.noAnimation) {
        for (auto g : {topGroup, bottomGroup}) g.setPosition(target.x, target.y);
        topGroup.setScale(1, 1);
        topGroup.setAlpha(1);
        return;
    }
    auto& tr = transitions();
    for (auto g : {topGroup, bottomGroup}) {
        setExact(tr, g, {.time = travel}, e,
                 {{"x", source.x, target.x}, {"y", source.y, target.y}});
    }
    // With a cool-down of 10 the piece swells for 150 ms and, once the slide is over, settles back
    // within 800 ms. The settling tween must come second: it sets nothing before its delay has
    // passed and then overrides the swollen values.
    setExact(tr, topGroup, {.time = 10 * cd + 50, .curve = platform::easing::inOutBounce}, e,
             {{"xScale", 1, 1.5}, {"yScale", 1, 1.5}, {"alpha", 1, 0.75}});
    setExact(tr, topGroup, {.time = 80 * cd, .delay = travel, .curve = platform::easing::outExpo},
             e, {{"xScale", 1.5, 1}, {"yScale", 1.5, 1}, {"alpha", 0.75, 1}});
    if (cur.noCoolDown && first) topGroup.setScale(1, 1);
}

void LogPiece::coolDownBar(double e, bool first) {
    if (first) {
        pieceTimeRect.setVisible(false);
        return;
    }
    const double length = coolDown() * 1000;
    if (e >= length) {
        pieceTimeRect.setAlpha(0);
    } else {
        // The bar runs from the start of the move, although it is shown only from the end of the
        // slide. With a cool-down of 10, 5000 ms gives alpha 0.5 and yScale 0.505.
        setExact(transitions(), pieceTimeRect, {.time = length}, e,
                 {{"alpha", 0.85, 0.15}, {"yScale", 1, 0.01}});
    }
    pieceTimeRect.setVisible(e >= travelTime());
}

void LogPiece::deathDisplay(double t) {
    const game::MoveData& d = *moveData;
    const double dt = ticksToMs(t - *d.deathTime);
    const double T = travelTime();
    topGroup.setVisible(true);
    bottomGroup.setVisible(true);
    pos = d.moves[currentLogMove - 1].square;
    const platform::Point p = boardPositionToGamePosition(pos);
    topGroup.toFront();
    topGroup.setAlpha(0.5);
    topGroup.setRotation(0);

    auto& tr = transitions();
    using namespace platform::easing;
    const double dx = *d.directionX, dy = *d.directionY, dr = *d.directionR;
    // Scale and rotation run from T to T + 1500. Sideways the piece reaches -30 * dx at T + 500
    // and +30 * dx at T + 1500. Vertically it reaches +30 * dy at T + 600, rests for 100 ms, then
    // goes to -30 * dy while fading out, until T + 1700. Each second tween starts at the value
    // where the first ended, so nothing jumps, and it must stay after the first to override it.
    setExact(tr, topGroup, {.time = 1500, .delay = T, .curve = outInQuad}, dt,
             {{"xScale", 1, 1.5}, {"yScale", 1, 1.5}, {"rotation", 0, 1440 * dr}});
    setExact(tr, topGroup, {.time = 500, .delay = T, .curve = outCubic}, dt,
             {{"x", p.x, p.x - 30 * dx}});
    setExact(tr, topGroup, {.time = 1000, .delay = T + 500, .curve = outCubic}, dt,
             {{"x", p.x - 30 * dx, p.x + 30 * dx}});
    setExact(tr, topGroup, {.time = 500, .delay = T + 100, .curve = outCubic}, dt,
             {{"y", p.y, p.y + 30 * dy}});
    setExact(tr, topGroup, {.time = 1000, .delay = T + 700, .curve = outCubic}, dt,
             {{"y", p.y + 30 * dy, p.y - 30 * dy}, {"alpha", 0.5, 0}});
    setExact(tr, bottomGroup, {.time = 400}, dt, {{"alpha", 1, 0}});
    if (dt > T && dt <= T + 600) boardShake(dt, T);
}

void LogPiece::boardShake(double dt, double T) {
    if (!gameGroup) return;
    const game::MoveData& d = *moveData;
    // The shake is added to the wanted pose, not to what the last frame left, so it cannot build
    // up from frame to frame.
    const double x0 = gameGroup->wantedX, y0 = gameGroup->wantedY, r0 = gameGroup->wantedRotation;
    const double xc = *d.gameGroupXChange, yc = *d.gameGroupYChange,
                 rc = *d.gameGroupRotationChange;
    auto& tr = transitions();
    setExact(tr, gameGroup->group, {.time = 100, .delay = T, .curve = platform::easing::outElastic},
             dt, {{"x", x0, x0 + xc}, {"y", y0, y0 + yc}, {"rotation", r0, r0 + rc}});
    setExact(tr, gameGroup->group,
             {.time = 500, .delay = T + 100, .curve = platform::easing::outElastic}, dt,
             {{"x", x0, x0 + xc / 2}, {"y", y0, y0 + yc / 2}, {"rotation", r0, r0 + rc / 2}});
}

// --- overlays ---

void LogPiece::updateArrow(double t, const std::array<bool, 4>& visiblePlayers, bool inGroups) {
    const auto& queues = moveData->queues;
    int i = static_cast<int>(queues.size()) - 1;
    while (i >= 0 && !(queues[i].time < t)) --i;
    if (i < 0) {
        setBubbleText(0, 0, std::nullopt, 1000);
        return;
    }
    const game::QueueEntry& cur = queues[i];
    const game::QueueEntry* prev = i >= 1 ? &queues[i - 1] : nullptr;
    const game::QueueEntry* prev2 = i >= 2 ? &queues[i - 2] : nullptr;
    const double e = ticksToMs(t - cur.time);
    // A change of counts only, or leaving and re-queuing the same target, keeps the arrow's
    // animation running from the earlier entry.
    const game::QueueEntry* anchor = &cur;
    if (prev && prev->pos == cur.pos) {
        anchor = prev;
    } else if (prev2 && prev2->pos == cur.pos) {
        anchor = prev2;
    }
    // If the same target was recorded at ticks 100 and 130, then at tick 160 the arrow is 1000 ms
    // into its animation, while e, used for the bubble, is 500.
    const double ea = ticksToMs(t - anchor->time);
    newArrow->setTileToPointTo(cur.pos.x, cur.pos.y, ea);
    if (cur.pos.x == 0 && cur.pos.y == 0) {
        newArrow->hideTop(ea);
        newArrow->hideBottom(ea);
    } else {
        newArrow->showTop(ea);
        newArrow->showBottom(ea);
    }
    // Players who are not visible are left out of both place and total, so hiding one can make the
    // bubble disappear.
    auto sum = [&](const game::CountList& c) {
        int n = 0;
        for (int k = 0; k < 4; ++k)
            if (visiblePlayers[k]) n += c[k];
        return n;
    };
    auto placeOf = [&](const game::QueueEntry& q) {
        return sum(inGroups ? q.relativeConflictAhead : q.absolutePiecesAhead);
    };
    auto totalOf = [&](const game::QueueEntry& q) {
        return sum(inGroups ? q.relativeConflictTotalPieces : q.absoluteTotalPieces);
    };
    const int place = placeOf(cur), total = totalOf(cur);
    const int prevPlace = prev ? placeOf(*prev) : 0, prevTotal = prev ? totalOf(*prev) : 0;
    std::optional<game::Rgb> colour;
    if (cur.conflictGroupId >= 1) colour = game::groupColor(cur.conflictGroupId);
    // The fade starts from full alpha, so it may run only if the bubble was showing for the
    // previous entry; otherwise a hidden bubble would flash up.
    const bool fadeOut = !(prevPlace == 0 || prevTotal == 0 || prevTotal == 1);
    setBubbleText(place, total, colour, e, fadeOut, t);
    if (!prev && cur.pos.x == 0 && cur.pos.y == 0) newArrow->hideBottom(1000);
}

void LogPiece::setBubbleText(int place, int total, std::optional<game::Rgb> colour, double e,
                             bool fadeOut, double t) {
    if (place == 0 || total == 0) {
        newArrow->hideBottom(e);
        newArrow->hideTop(fadeOut ? e : 1000);
        canEnPassantGroup.setAlpha(0);
        return;
    }
    if (pieceType == "p") updateEnPassantIcon(t);
    if (total == 1) {
        newArrow->hideTop(fadeOut ? e : 1000);
    } else {
        newArrow->showTop(e);
        queuePositionText2.setText(std::to_string(place));
    }
    if (colour) {
        // A piece that is alone in the count has nobody to share a group colour with, so its arrow
        // turns white.
        if (place == 1 && total == 1) colour = game::Rgb{1, 1, 1};
        newArrow->setColor(colour, place);
    }
}

void LogPiece::updateEnPassantIcon(double t) {
    if (!canEnPassantGroup) return;
    double alpha = 0;
    if (moveData->enPassant) {
        const auto& list = *moveData->enPassant;
        // The latest entry that is not after t decides; before the first entry the badge stays
        // hidden.
        for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
            if (list[i].time <= t) {
                alpha = !list[i].canEnPassant ? 0 : list[i].isLit ? 1 : 0.35;
                break;
            }
        }
    }
    canEnPassantGroup.setAlpha(alpha);
}

void LogPiece::updateFreakOuts(double t) {
    const auto& list = moveData->freakOuts;
    const game::FreakOutEntry* entry = nullptr;
    for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i) {
        if (list[i].time <= t) {
            if (t <= list[i].time + 1060) entry = &list[i];
            break;
        }
    }
    const double e = entry ? ticksToMs(t - entry->time) : 0;
    if (!entry || e == 0) {
        killKingLine.setVisible(false);
        currentSquare.setFillColor(1, 1, 0);
        currentSquare.setVisible(false);
        return;
    }
    showYouCanKillKingAt(*entry, e, t, entry->no);
}

void LogPiece::showYouCanKillKingAt(const game::FreakOutEntry& entry, double e, double t, bool no) {
    freakOutBecauseYouAreInCheck(e, t, no);
    if (no) return;
    if (isRedPhase(e)) {
        pointKillKingLine(entry.x - pos.x, entry.y - pos.y);
    } else {
        pointKillKingLine(0, 0);
    }
}

void LogPiece::freakOutBecauseYouAreInCheck(double e, double t, bool no) {
    if (isRedPhase(e)) {
        currentSquare.setFillColor(1, 0, 0);
        currentSquare.setVisible(true);
        if (!no) alarmCheck(e, t, e >= 560);
    } else {
        currentSquare.setFillColor(1, 1, 0);
        currentSquare.setVisible(false);
        if (t < furtherestSoundPoint2) furtherestSoundPoint2 = t;
    }
}

// The alarm sounds only in the first 20 ms of a flash, so a jump into its middle is silent. Moving
// the mark 30 ticks on, which is 500 ms, separates the flashes: played at tick 1 it stands at 31,
// past the end of the first flash at 18 but before the second begins at 33.6.
void LogPiece::alarmCheck(double e, double t, bool phase2) {
    if (!(furtherestSoundPoint2 < t)) return;
    if (phase2 ? e < 580 : e < 20) play("alarm");
    // Keeps the rest of this red phase silent.
    furtherestSoundPoint2 = t + 30;
}

// An offset of (0, 0) hides the line; otherwise the scale is the straight distance, so (3, 4)
// gives 5.
void LogPiece::pointKillKingLine(int dx, int dy) {
    if (dx == 0 && dy == 0) {
        killKingLine.setVisible(false);
        return;
    }
    killKingLine.setVisible(true);
    killKingLine.setYScale(std::sqrt(double(dx) * dx + double(dy) * dy));
    killKingLine.setRotation(game::Arrow::rotationFor(dx, dy));
}

}  // namespace tarvenon::replay
