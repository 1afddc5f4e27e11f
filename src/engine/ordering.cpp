// Move ordering: the staged move picker (hash move, captures by victim, killers, quiet moves
// by history, losing captures), the hash-move test, and the killer and history bookkeeping.
#include <utility>

#include "engine/position.h"

namespace tarvenon::engine {

void Engine::InitPicker(MovePicker& p, Move hashMove, int ply, Move killer1, Move killer2) const {
    p.hashMove = hashMove;
    p.killer1 = killer1;
    p.killer2 = killer2;
    p.losingCount = 0;
    p.moveCount = 0;
    p.atMove = -1;
    p.stage = 0;
    p.ply = ply;
}

Move Engine::nextMove(MovePicker& p) {
    ++p.atMove;
    if (p.atMove == p.moveCount) {
        ++p.stage;
        if (p.stage == 1) {
            if (p.hashMove && IsHashMoveValid(p.hashMove)) {
                p.moves[0] = p.hashMove;
                p.moveCount = 1;
            } else {
                p.hashMove = 0;
                p.stage = 2;
            }
        }
        if (p.stage == 2) {
            MoveList list;
            GenerateCaptureMoves(list);
            for (int i = 0; i < list.count && p.moveCount < kMaxMoves; ++i) {
                const Move m = list.moves[i];
                p.moves[p.moveCount] = m;
                p.moveScores[p.moveCount] =
                    (g_board[moveTo(m)] & 7) * 32 - (g_board[moveFrom(m)] & 7);
                ++p.moveCount;
            }
            if (list.count == 0) p.stage = 3;
        }
        if (p.stage == 3) {
            if (p.killer1 != p.hashMove && IsHashMoveValid(p.killer1) && p.moveCount < kMaxMoves) {
                p.moves[p.moveCount++] = p.killer1;
            } else {
                p.killer1 = 0;
                p.stage = 4;
            }
        }
        if (p.stage == 4) {
            if (p.killer2 != p.hashMove && IsHashMoveValid(p.killer2) && p.moveCount < kMaxMoves) {
                p.moves[p.moveCount++] = p.killer2;
            } else {
                p.killer2 = 0;
                p.stage = 5;
            }
        }
        if (p.stage == 5) {
            MoveList list;
            GenerateAllMoves(list);
            for (int i = 0; i < list.count && p.moveCount < kMaxMoves; ++i) {
                p.moves[p.moveCount] = list.moves[i];
                p.moveScores[p.moveCount] = ScoreMove(list.moves[i]);
                ++p.moveCount;
            }
            if (list.count == 0) p.stage = 6;
        }
        if (p.stage == 6) {
            for (int i = 0; i < p.losingCount && p.moveCount < kMaxMoves; ++i)
                p.moves[p.moveCount++] = p.losingCaptures[i];
            if (p.losingCount == 0) p.stage = 7;
        }
        if (p.stage == 7 || p.atMove >= p.moveCount) {
            p.stage = 7;
            return 0;
        }
    }

    const int at = p.atMove;
    if (p.stage == 2 || p.stage == 5) {
        int best = at;
        for (int i = at + 1; i < p.moveCount; ++i)
            if (p.moveScores[i] > p.moveScores[best]) best = i;
        if (best != at) {
            std::swap(p.moves[at], p.moves[best]);
            std::swap(p.moveScores[at], p.moveScores[best]);
        }
    }
    const Move move = p.moves[at];
    if ((p.stage >= 2 && move == p.hashMove) || (p.stage >= 4 && move == p.killer1) ||
        (p.stage >= 5 && move == p.killer2))
        return kSkipMove;
    if (p.stage == 2 && !See(move)) {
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
    if ((code & colorWhite) != g_toMove) return false;
    const int target = g_board[to];
    if (target == offBoard) return false;
    if ((target & 24) && (target & colorWhite) == g_toMove) return false;

    if (type == piecePawn) {
        if (move & moveflagEPC) return false;
        const bool white = g_toMove == colorWhite;
        if (white ? step >= 0 : step <= 0) return false;
        const int lastRow = white ? 32 : 144;
        const bool promotes = (move & moveflagPromotion) != 0;
        if (((to & 240) == lastRow) != promotes) return false;
        if (step == -16 || step == 16) return target == 0;
        if (step == -15 || step == -17 || step == 15 || step == 17) return (target & 24) != 0;
        if (step == -32) return (to & 240) == 96 && target == 0 && g_board[from - 16] == 0;
        if (step == 32) return (to & 240) == 80 && target == 0 && g_board[from + 16] == 0;
        return false;
    }
    if (move & 0xFF0000) return false;
    return IsSquareAttackableFrom(to, from);
}

int Engine::ScoreMove(Move move) const {
    const int to = moveTo(move);
    const int from = moveFrom(move);
    if (g_board[to] & 24) return (g_board[to] & 7) * 32 - (g_board[from] & 7);
    return historyTable[g_board[from] & 15][to];
}

void Engine::CutOff(Move move, int depth, int ply) {
    const int to = moveTo(move);
    if (g_board[to] == 0) {
        int& h = historyTable[g_board[moveFrom(move)] & 15][to];
        h += depth * depth;
        if (h > 32767) h >>= 1;
    }
    if (ply < kMaxPly && g_killers[ply][0] != move) {
        g_killers[ply][1] = g_killers[ply][0];
        g_killers[ply][0] = move;
    }
}

}  // namespace tarvenon::engine
