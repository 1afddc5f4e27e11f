#pragma once
// The state of one node's staged move picker: hash move, captures by victim, killers, quiet
// moves by history, losing captures.

#include <array>

#include "engine/types.h"

namespace tarvenon::engine {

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
    int scoredUpTo = 0;  // moves below this index carry a score
    int stage = 0;
    int ply = 0;
};

}  // namespace tarvenon::engine
