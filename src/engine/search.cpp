// The search: iterative deepening with aspiration windows over principal-variation nodes
// (AlphaBeta) and zero-window nodes (AllCutNode) with razoring, null move and late-move
// reductions, and a quiescence search. It runs as a resumable task and yields at its requests
// for moves once a 10 ms slice of processor time is used up.
#include <algorithm>

#include "engine/position.h"

// The search's frames come from the engine's FrameArena through the promise's operator new that
// takes the engine; GCC pairs the coroutine's plain operator delete with it and warns without
// cause (release() reads where each frame came from).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace tarvenon::engine {

namespace {

constexpr double kSlice = 0.01;

// The yield test at every request for a move; suspends the whole search back to its resumer.
struct YieldPoint {
    Engine& engine;
    bool await_ready() { return !engine.checkIfItHasBeenTooLong(); }
    template <class P>
    void await_suspend(std::coroutine_handle<P> h) const noexcept {
        h.promise().ctx->resumePoint = h;
    }
    void await_resume() const noexcept {}
};

// Marks the engine busy for as long as the search's frame exists, also when it is abandoned.
struct ActiveSearch {
    bool& flag;
    explicit ActiveSearch(bool& f) : flag(f) { flag = true; }
    ~ActiveSearch() { flag = false; }
    ActiveSearch(const ActiveSearch&) = delete;
    ActiveSearch& operator=(const ActiveSearch&) = delete;
};

}  // namespace

double Engine::processorNow() {
    return clock.processorSeconds();
}

bool Engine::checkIfItHasBeenTooLong() {
    double wall = 0;
    if (clock.wallSeconds) {
        wall = clock.wallSeconds();
        if (wall <= yieldWallDeadline) return false;
    }
    const double now = processorNow();
    if (now - g_timeOfYield > kSlice) {
        g_timeOfYield = now;
        yieldWallDeadline = wall + kSlice;
        return true;
    }
    yieldWallDeadline = wall + (kSlice - (now - g_timeOfYield));
    return false;
}

bool Engine::limitReached() {
    if (g_finCnt > g_maxfinCnt) return true;
    double wall = 0;
    if (clock.wallSeconds) {
        wall = clock.wallSeconds();
        if (wall <= timeoutWallDeadline) return false;
    }
    const double elapsed = processorNow() - g_startTime;
    if (elapsed > g_timeout) return true;
    timeoutWallDeadline = wall + (g_timeout - elapsed);
    return false;
}

bool Engine::IsRepDraw() const {
    const int stop = std::max(0, g_moveCount - 1 - g_move50);
    for (int i = g_moveCount - 5; i >= stop; i -= 2)
        if (g_repMoveStack[i] == g_hashKeyLow) return true;
    return false;
}

void Engine::RunSearch(int depth) {
    ResumableTask task(Search(depth));
    task.runToEnd();
}

Task<void> Engine::Search(int depth) {
    if (searchActive) co_return;
    if (!positionLoaded) {
        g_foundmove = 0;
        co_return;
    }
    ActiveSearch active(searchActive);
    depth = std::min(depth, kMaxSearchDepth);

    int alpha = minEval;
    int beta = maxEval;
    Move best = 0;
    int i = 1;
    g_searchValid = true;
    g_foundmove = 0;
    g_finCnt = 0;
    nodeCount = 0;
    rootScore = 0;
    const double wall = clock.wallSeconds ? clock.wallSeconds() : 0;
    g_startTime = g_timeOfYield = processorNow();
    yieldWallDeadline = wall + kSlice;
    timeoutWallDeadline = wall + g_timeout;

    while (i <= depth && g_searchValid) {
        const int score = co_await AlphaBeta(i, 0, alpha, beta);
        if (!g_searchValid) break;
        rootScore = score;
        bool again = false;
        if (alpha < score && score < beta) {
            alpha = std::max(score - 500, minEval);
            beta = std::min(score + 500, maxEval);
        } else if (alpha != minEval) {
            alpha = minEval;
            beta = maxEval;
            again = true;
        }
        if (auto entry = g_hashTable.find(g_hashKeyLow & HashTable::g_hashMask))
            best = entry->bestMove;
        if (!again) ++i;
    }
    finishMoveCallback(best, 0, i);
}

void Engine::finishMoveCallback(Move move, int /*score*/, int /*depth*/) {
    if (move == 0) return;
    // The root slot's move is taken without a lock test; make it only when it is a move of this
    // position, so that a slot written by another position cannot put a stray move on the board.
    MoveList list;
    GenerateCaptureMoves(list);
    GenerateAllMoves(list);
    bool found = false;
    for (int i = 0; i < list.count && !found; ++i) found = list.moves[i] == move;
    if (found && MakeMove(move)) g_foundmove = move;
}

Task<int> Engine::AlphaBeta(int depth, int ply, int alpha, int beta) {
    if (depth <= 0 || ply >= kMaxPly) co_return QSearch(alpha, beta, 0);
    ++nodeCount;
    if (ply > 0 && IsRepDraw()) co_return 0;

    const int entryAlpha = alpha;
    alpha = std::max(alpha, minEval + ply);
    beta = std::min(beta, maxEval - (ply + 1));
    if (beta <= alpha) co_return alpha;

    Move hashMove = 0;
    if (auto entry = g_hashTable.find(g_hashKeyLow & HashTable::g_hashMask);
        entry && entry->lock == g_hashKeyHigh)
        hashMove = entry->bestMove;

    const bool inCheck = g_inCheck;
    MovePicker picker;
    InitPicker(picker, hashMove, ply, g_killers[ply][0], g_killers[ply][1]);
    int bestScore = minEval;
    Move bestMove = hashMove;
    HashFlag flag = hashflagAlpha;
    bool anyLegal = false;

    for (;;) {
        co_await YieldPoint{*this};
        const Move move = nextMove(picker);
        if (move == kSkipMove) continue;
        if (move == 0) break;
        int newDepth = depth - 1;
        if (!MakeMove(move)) continue;
        if (g_inCheck) ++newDepth;
        int score;
        if (!anyLegal) {
            score = co_await AlphaBeta(newDepth, ply + 1, -beta, -alpha);
            score = -score;
        } else {
            score = co_await AllCutNode(newDepth, ply + 1, -alpha, true);
            score = -score;
            if (score > alpha) {
                score = co_await AlphaBeta(newDepth, ply + 1, -beta, -alpha);
                score = -score;
            }
        }
        anyLegal = true;
        UnmakeMove(move);
        if (!g_searchValid) co_return alpha;

        // Only a score inside the window is exact. A bound (a fail-low at alpha, the null move's
        // beta) takes no noise: lifted above alpha it would pass for a move never really scored.
        if (alpha < score && score < beta) score += random(-20, 20);
        const int from = moveFrom(move);
        const BoardSquare source{(from & 15) - 3, (from >> 4) - 1};
        for (const BoardSquare& s : g_do_not_move_pieces_on_these_spaces) {
            if (s == source) {
                score = 0;
                break;
            }
        }
        if (score > bestScore) {
            if (score >= beta) {
                CutOff(move, depth, ply);
                StoreHash(score, hashflagBeta, depth, move, ply);
                co_return score;
            }
            if (score > entryAlpha) {
                flag = hashflagExact;
                alpha = score;
            }
            bestScore = score;
            bestMove = move;
        }
    }
    if (!anyLegal) co_return inCheck ? minEval + ply : 0;
    StoreHash(bestScore, flag, depth, bestMove, ply);
    co_return bestScore;
}

Task<int> Engine::AllCutNode(int depth, int ply, int beta, bool nullMoveAllowed) {
    if (depth <= 0 || ply >= kMaxPly) co_return QSearch(beta - 1, beta, 0);
    ++nodeCount;
    if (limitReached()) {
        g_searchValid = false;
        co_return beta - 1;
    }
    if (IsRepDraw()) co_return 0;
    if (beta <= minEval + ply) co_return beta;
    if (maxEval - (ply + 1) < beta) co_return beta - 1;

    Move hashMove = 0;
    if (auto entry = g_hashTable.find(g_hashKeyLow & HashTable::g_hashMask);
        entry && entry->lock == g_hashKeyHigh) {
        hashMove = entry->bestMove;
        if (depth <= entry->hashDepth) {
            int v = entry->value;
            if (v >= maxMateBuffer)
                v -= ply;
            else if (v <= minMateBuffer)
                v += ply;
            if (entry->flags == hashflagExact) co_return v;
            if (entry->flags == hashflagAlpha && v < beta) co_return v;
            if (entry->flags == hashflagBeta && v >= beta) co_return v;
        }
    }

    if (!g_inCheck && nullMoveAllowed && minMateBuffer < beta && beta < maxMateBuffer) {
        const int margin = 2500 + 200 * depth;
        if (!hashMove && depth < 4 && g_baseEval < beta - margin) {
            const int r = beta - margin;
            const int v = QSearch(r - 1, r, 0);
            if (v < r) co_return v;
        }
        const int me = g_toMove;
        const bool hasPieces = g_pieceCount[me | pieceKnight] || g_pieceCount[me | pieceBishop] ||
                               g_pieceCount[me | pieceRook] || g_pieceCount[me | pieceQueen];
        if (depth > 1 && g_baseEval >= beta - (depth >= 4 ? 2500 : 0) && hasPieces) {
            // R = 3 + 1 from depth 5 (else depth / 4), + 1 when far above beta. Below depth 5 the
            // reduced depth is at most 0 whatever the fraction: a quiescence search.
            const int extra = g_baseEval - beta > 1500 ? 1 : 0;
            const int reduced = depth >= 5 ? depth - 4 - extra : 0;
            const int savedEp = g_enPassentSquare;
            g_toMove = 8 - g_toMove;
            g_baseEval = -g_baseEval;
            g_hashKeyLow ^= g_zobristBlackLow;
            g_hashKeyHigh ^= g_zobristBlackHigh;
            g_enPassentSquare = -1;
            int v = co_await AllCutNode(reduced, ply + 1, -(beta - 1), false);
            v = -v;
            g_toMove = 8 - g_toMove;
            g_baseEval = -g_baseEval;
            g_hashKeyLow ^= g_zobristBlackLow;
            g_hashKeyHigh ^= g_zobristBlackHigh;
            g_enPassentSquare = savedEp;
            if (v >= beta) co_return beta;
        }
    }

    MovePicker picker;
    InitPicker(picker, hashMove, ply, g_killers[ply][0], g_killers[ply][1]);
    int bestScore = minEval;
    Move bestMove = hashMove;
    bool anyLegal = false;

    for (;;) {
        co_await YieldPoint{*this};
        const Move move = nextMove(picker);
        if (move == kSkipMove) continue;
        if (move == 0) break;
        const int newDepth = depth - 1;
        if (!MakeMove(move)) continue;
        anyLegal = true;
        int score = 0;
        bool searched = false;
        if (g_inCheck) {
            score = co_await AllCutNode(newDepth + 1, ply + 1, -(beta - 1), true);
            score = -score;
            searched = true;
        } else if (picker.stage == 5 && picker.atMove > 5 && depth >= 3) {
            const int r = picker.atMove > 14 ? 2 : 1;
            score = co_await AllCutNode(newDepth - r, ply + 1, -(beta - 1), true);
            score = -score;
            searched = score < beta;
        }
        if (!searched) {
            score = co_await AllCutNode(newDepth, ply + 1, -(beta - 1), true);
            score = -score;
        }
        UnmakeMove(move);
        if (!g_searchValid) co_return beta - 1;
        if (score > bestScore) {
            if (score >= beta) {
                CutOff(move, depth, ply);
                StoreHash(score, hashflagBeta, depth, move, ply);
                co_return score;
            }
            bestScore = score;
            bestMove = move;
        }
    }
    if (!anyLegal) co_return g_inCheck ? minEval + ply : 0;
    StoreHash(bestScore, hashflagAlpha, depth, bestMove, ply);
    co_return bestScore;
}

namespace {

// Swaps into position i the move that the quiescence search tries next: the best score, the one
// nearest the end of the list among equals, position i itself unless beaten.
inline void selectMove(MoveList& list, int* scores, int i) {
    int choice = i;
    for (int j = list.count - 1; j > i; --j)
        if (scores[j] > scores[choice]) choice = j;
    if (choice != i) {
        std::swap(list.moves[i], list.moves[choice]);
        std::swap(scores[i], scores[choice]);
    }
}

// Whether a quiet move may give check. Exact for moves without flags: it is the check flag
// that MakeMove would set, read with the move put on the board in place. Castling and
// promotions always may.
inline bool mayGiveCheck(Engine& e, Move move) {
    if (move & 0xFF0000) return true;
    const int kingList = (8 - e.g_toMove) | pieceKing;
    if (e.g_pieceCount[kingList] == 0) return false;
    const int king = e.g_pieceList[kingList << 4];
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int piece = e.g_board[from];
    e.g_board[from] = pieceEmpty;
    e.g_board[to] = piece;
    const bool check = e.IsSquareAttackableFrom(king, to) || e.ExposesCheck(from, king);
    e.g_board[to] = pieceEmpty;
    e.g_board[from] = piece;
    return check;
}

}  // namespace

int Engine::QSearch(int alpha, int beta, int level) {
    ++nodeCount;
    const bool inCheck = g_inCheck;
    if (level <= -kMaxQuiescencePly) return Evaluate();
    const int standPat = inCheck ? minEval + 1 : Evaluate();
    if (standPat >= beta) return standPat;
    if (standPat > alpha) alpha = standPat;
    int best = standPat;

    MoveList list;
    int scores[kMaxMoves];
    GenerateCaptureMoves(list);
    if (inCheck) {
        GenerateAllMoves(list);
        for (int i = 0; i < list.count; ++i) scores[i] = ScoreMove(list.moves[i]);
    } else {
        for (int i = 0; i < list.count; ++i) {
            const Move m = list.moves[i];
            scores[i] = (g_board[moveTo(m)] & 7) * 32 - (g_board[moveFrom(m)] & 7);
        }
    }
    for (int i = 0; i < list.count; ++i) {
        selectMove(list, scores, i);
        const Move move = list.moves[i];
        if ((inCheck || See(move)) && MakeMove(move)) {
            const int score = -QSearch(-beta, -alpha, level - 1);
            UnmakeMove(move);
            if (score > best) {
                if (score >= beta) return score;
                if (score > alpha) alpha = score;
                best = score;
            }
        }
    }

    if (level == 0 && !inCheck) {
        MoveList quiet;
        GenerateAllMoves(quiet);
        // Each quiet move is made once to learn whether it checks. Most do not; for those the
        // board test below gives the same answer without making them, and only the made-move
        // count has to go up as the making would have raised it.
        bool anyCheck = false;
        for (int i = 0; i < quiet.count && !anyCheck; ++i)
            anyCheck = mayGiveCheck(*this, quiet.moves[i]);
        if (!anyCheck) {
            g_finCnt += quiet.count;
            return best;
        }
        for (int i = 0; i < quiet.count; ++i) scores[i] = ScoreMove(quiet.moves[i]);
        for (int i = 0; i < quiet.count; ++i) {
            selectMove(quiet, scores, i);
            const Move move = quiet.moves[i];
            if (!mayGiveCheck(*this, move)) {
                ++g_finCnt;
                continue;
            }
            if (!MakeMove(move)) continue;
            const bool givesCheck = g_inCheck;
            UnmakeMove(move);
            if (!givesCheck || !See(move) || !MakeMove(move)) continue;
            const int score = -QSearch(-beta, -alpha, level - 1);
            UnmakeMove(move);
            if (score > best) {
                if (score >= beta) return score;
                if (score > alpha) alpha = score;
                best = score;
            }
        }
    }
    return best;
}

}  // namespace tarvenon::engine
