// Move ordering: the staged move picker (hash move, captures by victim, killers, quiet moves
// by history, losing captures), the hash-move test, and the killer and history bookkeeping.
#include <utility>

#include "engine/position.h"

namespace tarvenon::engine {

namespace {

// A history score above this is halved, so that old cut-offs fade against new ones and the
// scores stay within 16 bits.
constexpr int kHistoryLimit = 32767;

// The stage after this one.
PickStage following(PickStage stage) {
    return static_cast<PickStage>(static_cast<int>(stage) + 1);
}

// Brings the highest-scored of the moves from index `at` on to `at`; the earliest on a tie.
void selectBest(MovePicker& p, int at) {
    // One step of a selection sort per request, so a node cut off early does not sort moves it
    // never reaches.
    int best = at;
    for (int i = at + 1; i < p.moveCount; ++i)
        if (p.moveScores[i] > p.moveScores[best]) best = i;
    if (best != at) {
        std::swap(p.moves[at], p.moves[best]);
        std::swap(p.moveScores[at], p.moveScores[best]);
    }
}

}  // namespace

// atMove -1 against moveCount 0 makes the first nextMove call find the list used up and leave
// start. The arrays stay unfilled: entries count only below moveCount.
void Engine::InitPicker(MovePicker& p, Move hashMove, int ply, Move killer1, Move killer2) const {
    p.hashMove = hashMove;
    p.killer1 = killer1;
    p.killer2 = killer2;
    p.losingCount = 0;
    p.moveCount = 0;
    p.atMove = -1;
    p.stage = PickStage::start;
    p.ply = ply;
}

// Appends to one list shared by the stages, so nextMove carries on at the same index.
bool Engine::fillStage(MovePicker& p) {
    switch (p.stage) {
        case PickStage::hashMove:
            if (p.hashMove && IsHashMoveValid(p.hashMove)) {
                p.moves[0] = p.hashMove;
                p.moveCount = 1;
                return true;
            }
            // Cleared so that nextMove does not skip it later: a playable move turned down here,
            // such as an en-passant capture, still comes out of its ordinary stage.
            p.hashMove = 0;
            return false;
        case PickStage::captures: {
            MoveList list;
            GenerateCaptureMoves(list);
            for (int i = 0; i < list.count && p.moveCount < kMaxMoves; ++i) {
                p.moves[p.moveCount] = list.moves[i];
                p.moveScores[p.moveCount] = CaptureScore(list.moves[i]);
                ++p.moveCount;
            }
            return list.count > 0;
        }
        case PickStage::killer1:
        case PickStage::killer2: {
            // A reference, so that a killer turned down is zeroed in the picker itself and cannot
            // make the quiet stage skip that move.
            Move& killer = p.stage == PickStage::killer1 ? p.killer1 : p.killer2;
            if (killer != p.hashMove && IsHashMoveValid(killer) && p.moveCount < kMaxMoves) {
                p.moves[p.moveCount++] = killer;
                return true;
            }
            killer = 0;
            return false;
        }
        case PickStage::quiet: {
            MoveList list;
            GenerateAllMoves(list);
            for (int i = 0; i < list.count && p.moveCount < kMaxMoves; ++i) {
                p.moves[p.moveCount] = list.moves[i];
                p.moveScores[p.moveCount] = ScoreMove(list.moves[i]);
                ++p.moveCount;
            }
            return list.count > 0;
        }
        case PickStage::losingCaptures:
            for (int i = 0; i < p.losingCount && p.moveCount < kMaxMoves; ++i)
                p.moves[p.moveCount++] = p.losingCaptures[i];
            return p.losingCount > 0;
        case PickStage::start:
        case PickStage::done:
            break;
    }
    return false;
}

Move Engine::nextMove(MovePicker& p) {
    ++p.atMove;
    if (p.atMove == p.moveCount) {
        // The next stage's moves are gathered only now; a stage with none passes straight on.
        do {
            p.stage = following(p.stage);
        } while (p.stage != PickStage::done && !fillStage(p));
        // A list already at kMaxMoves takes nothing more although fillStage reports moves; the
        // second test then ends the picker before an unfilled entry is read.
        if (p.stage == PickStage::done || p.atMove >= p.moveCount) {
            p.stage = PickStage::done;
            return 0;
        }
    }

    const int at = p.atMove;
    if (p.stage == PickStage::captures || p.stage == PickStage::quiet) selectBest(p, at);
    const Move move = p.moves[at];
    // A move handed out in an earlier stage is passed over in the later ones.
    if ((p.stage >= PickStage::captures && move == p.hashMove) ||
        (p.stage >= PickStage::killer2 && move == p.killer1) ||
        (p.stage >= PickStage::quiet && move == p.killer2))
        return kSkipMove;
    // The exchange test runs only when a capture's turn comes. A losing one is appended again in
    // the last stage, where this test no longer applies.
    if (p.stage == PickStage::captures && !See(move)) {
        p.losingCaptures[p.losingCount++] = move;
        return kSkipMove;
    }
    return move;
}

bool Engine::IsHashMoveValid(Move move) const {
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int step = to - from;
    const int code = g_board[from];
    const int type = code & 7;
    if (!(code & 24) || type < piecePawn || type > pieceKing) return false;
    // g_toMove is colorWhite or 0, so black's pieces match by lacking the white bit. An empty cell
    // would match too, hence the test above.
    if ((code & colorWhite) != g_toMove) return false;
    const int target = g_board[to];
    if (target == offBoard) return false;
    if ((target & 24) && (target & colorWhite) == g_toMove) return false;

    if (type == piecePawn) {
        if (move & moveflagEPC) return false;
        const bool white = g_toMove == colorWhite;
        if (white ? step >= 0 : step <= 0) return false;
        // Row 2 (32) is rank 8 and row 9 (144) rank 1. A white pawn's e7e8 ends on 40, and 40 &
        // 240 = 32, so it must carry the promotion flag.
        const int lastRow = white ? 32 : 144;
        const bool promotes = (move & moveflagPromotion) != 0;
        if (((to & 240) == lastRow) != promotes) return false;
        if (step == -16 || step == 16) return target == 0;
        if (step == -15 || step == -17 || step == 15 || step == 17) return (target & 24) != 0;
        // Landing on rank 4 implies a start on rank 2: e2e4 is 136 to 104, 104 & 240 = 96, and e3
        // (120) must be empty.
        if (step == -32) return (to & 240) == 96 && target == 0 && g_board[from - 16] == 0;
        if (step == 32) return (to & 240) == 80 && target == 0 && g_board[from + 16] == 0;
        return false;
    }
    if (move & moveflagMask) return false;
    return IsSquareAttackableFrom(to, from);
}

int Engine::ScoreMove(Move move) const {
    const int to = moveTo(move);
    const int from = moveFrom(move);
    if (g_board[to] & 24) return CaptureScore(move);
    return historyTable[g_board[from] & 15][to];
}

// Needs the move taken back, or not yet made: the piece is read from its starting square, and an
// empty target marks the move as quiet.
void Engine::CutOff(Move move, int depth, int ply) {
    const int to = moveTo(move);
    if (g_board[to] == 0) {
        int& h = historyTable[g_board[moveFrom(move)] & 15][to];
        h += depth * depth;
        // Depth 10 on a score of 32700 gives 32800, halved to 16400; other entries keep their
        // scores.
        if (h > kHistoryLimit) h >>= 1;
    }
    // The inequality keeps the two slots different; a repeated first killer would otherwise push
    // out the second.
    if (ply < kMaxPly && g_killers[ply][0] != move) {
        g_killers[ply][1] = g_killers[ply][0];
        g_killers[ply][0] = move;
    }
}

}  // namespace tarvenon::engine
