/*
 * Builds the game's log records from a few arguments, so that a test states only the squares and
 * ticks it cares about. A record starts with its placement as the first move; later moves and
 * queue entries are appended in the order of the calls, with no sorting.
 */
#pragma once
// Replay log records built by hand.

#include <memory>
#include <optional>
#include <string>

#include "game/replaylog.h"

namespace tarvenon::testing {

// A piece record: placed on `square` at tick `created` with both flags (a start position).
inline std::shared_ptr<game::MoveData> record(const std::string& type, int owner,
                                              game::Square square, int created = 0,
                                              std::optional<int> death = 100000) {
    auto d = std::make_shared<game::MoveData>();
    d->pieceType = type;
    d->playerOwnershipID = owner;
    d->creationTime = created;
    d->moves.push_back({square, true, true, created, false});
    // The default of 100000 lies far past the end of the hand-built games, so the piece survives
    // them; std::nullopt leaves the record without a death time.
    d->deathTime = death;
    d->animateDeath = false;
    return d;
}

inline void addMove(game::MoveData& d, game::Square to, int time, bool kill = false) {
    d.moves.push_back({to, false, false, time, kill});
}

inline void animateDeathAt(game::MoveData& d, int time, int dirX, int dirY, int dirR) {
    // Replaces the death tick that record() set.
    d.deathTime = time;
    d.animateDeath = true;
    d.directionX = dirX;
    d.directionY = dirY;
    d.directionR = dirR;
    d.gameGroupXChange = 1;
    d.gameGroupYChange = 2;
    d.gameGroupRotationChange = 0.75;
}

inline game::QueueEntry queueEntry(int time, game::Square offset, int group, game::CountList ahead,
                                   game::CountList total) {
    game::QueueEntry q;
    q.time = time;
    q.pos = offset;
    q.conflictGroupId = group;
    q.relativeConflictAhead = ahead;
    q.relativeConflictTotalPieces = total;
    q.absolutePiecesAhead = ahead;
    q.absoluteTotalPieces = total;
    return q;
}

}  // namespace tarvenon::testing
