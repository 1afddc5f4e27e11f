#pragma once
// The state of one node's staged move picker: hash move, captures by victim, killers, quiet
// moves by history, losing captures.

#include <array>
#include <cstdint>

#include "engine/types.h"

namespace tarvenon::engine {

// The picker's stages, in the order it goes through them.
enum class PickStage : std::uint8_t {
    start,           // nothing handed out yet
    hashMove,        // the transposition table's move
    captures,        // captures that pass the exchange test, most valuable victim first
    killer1,         // the ply's first killer
    killer2,         // the ply's second killer
    quiet,           // quiet moves by history
    losingCaptures,  // the captures the exchange test put back
    done,
};

struct MovePicker {
    Move hashMove = 0;
    Move killer1 = 0;
    Move killer2 = 0;
    std::array<Move, kMaxMoves> moves;
    std::array<int, kMaxMoves> moveScores;
    std::array<Move, kMaxMoves> losingCaptures;
    int losingCount = 0;
    int moveCount = 0;
    int atMove = -1;
    PickStage stage = PickStage::start;
    int ply = 0;
};

}  // namespace tarvenon::engine
