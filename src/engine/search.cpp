// The search: iterative deepening with aspiration windows over one node search of two kinds,
// principal-variation nodes (AlphaBeta) and zero-window nodes (AllCutNode, with razoring, null
// move and late-move reductions), and a quiescence search. It runs as a resumable task and
// yields at its requests for moves once a 10 ms slice of processor time is used up.
#include <algorithm>
#include <optional>

#include "engine/position.h"

// The search's frames come from the engine's FrameArena through the promise's operator new that
// takes the engine; GCC pairs the coroutine's plain operator delete with it and warns without
// cause (release() reads where each frame came from).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace tarvenon::engine {

namespace {

// Scores are in eighths of a hundredth of a pawn: a pawn is 800.

// Processor time between two yields, in seconds.
constexpr double kSlice = 0.01;
// Half the aspiration window around the last depth's score.
constexpr int kAspirationWindow = 500;
// The noise on exact scores at principal-variation nodes, so that equal moves take turns.
constexpr int kScoreNoise = 20;
// Razoring: below this depth, a node far below beta is first asked of the quiescence search.
constexpr int kRazorDepth = 4;
constexpr int kRazorMargin = 2500;
constexpr int kRazorMarginPerDepth = 200;
// The null move: tried from depth 2 when the evaluation reaches beta; from kNullMoveMarginDepth
// on also up to kNullMoveMargin below it.
constexpr int kNullMoveMinDepth = 2;
constexpr int kNullMoveMarginDepth = 4;
constexpr int kNullMoveMargin = 2500;
// Its reduced search: from kNullMoveFullDepth, depth - kNullMoveReduction, one ply less again
// when the evaluation is more than kNullMoveFarAbove above beta; below, a quiescence search.
constexpr int kNullMoveFullDepth = 5;
constexpr int kNullMoveReduction = 4;
constexpr int kNullMoveFarAbove = 1500;
// Late-move reductions: from this depth, quiet moves from the kLateMove-th on (counted from 0
// over the picker's list) are searched a ply less, from the kVeryLateMove-th two plies less.
constexpr int kLateMoveDepth = 3;
constexpr int kLateMove = 6;
constexpr int kVeryLateMove = 15;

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

    // Iterative deepening. A score inside the window centres the next depth's window on it; one
    // on or outside a narrowed window repeats the depth with the whole window.
    while (i <= depth && g_searchValid) {
        const int score = co_await AlphaBeta(i, 0, alpha, beta);
        if (!g_searchValid) break;
        rootScore = score;
        bool again = false;
        if (alpha < score && score < beta) {
            alpha = std::max(score - kAspirationWindow, minEval);
            beta = std::min(score + kAspirationWindow, maxEval);
        } else if (alpha != minEval) {
            alpha = minEval;
            beta = maxEval;
            again = true;
        }
        // The root's slot, without the lock test: finishMoveCallback tests the move instead.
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
    return SearchNode<NodeKind::principal>(depth, ply, alpha, beta, false);
}

Task<int> Engine::AllCutNode(int depth, int ply, int beta, bool nullMoveAllowed) {
    return SearchNode<NodeKind::zeroWindow>(depth, ply, beta - 1, beta, nullMoveAllowed);
}

namespace {

// Mate-distance bounds: no line from here mates sooner than a ply down or is mated sooner than
// here. The node's result when they close its window; a principal-variation node narrows its
// window to them.
template <bool principal>
std::optional<int> mateDistance(int ply, int& alpha, int& beta) {
    if constexpr (principal) {
        alpha = std::max(alpha, minEval + ply);
        beta = std::min(beta, maxEval - (ply + 1));
        if (beta <= alpha) return alpha;
    } else {
        if (beta <= minEval + ply) return beta;
        if (maxEval - (ply + 1) < beta) return alpha;
    }
    return std::nullopt;
}

// The stored result that ends a zero-window node: one searched at least as deep whose bound
// answers the question against beta. Mate scores come back counted from this ply.
std::optional<int> hashCutoff(const HashEntry& entry, int depth, int ply, int beta) {
    if (depth > entry.hashDepth) return std::nullopt;
    int v = entry.value;
    if (v >= maxMateBuffer)
        v -= ply;
    else if (v <= minMateBuffer)
        v += ply;
    if (entry.flags == hashflagExact) return v;
    if (entry.flags == hashflagAlpha && v < beta) return v;
    if (entry.flags == hashflagBeta && v >= beta) return v;
    return std::nullopt;
}

// The depth of the search after a null move, given how far the evaluation is above beta.
int nullMoveDepth(int depth, int aboveBeta) {
    if (depth < kNullMoveFullDepth) return 0;
    return depth - kNullMoveReduction - (aboveBeta > kNullMoveFarAbove ? 1 : 0);
}

// The late-move reduction of a quiet move that gives no check.
int lateMoveReduction(const MovePicker& picker, int depth) {
    if (picker.stage != PickStage::quiet || picker.atMove < kLateMove || depth < kLateMoveDepth)
        return 0;
    return picker.atMove >= kVeryLateMove ? 2 : 1;
}

}  // namespace

// The entry in the position's slot, when its lock says it is this position's.
std::optional<HashEntry> Engine::ProbeHash() const {
    auto entry = g_hashTable.find(g_hashKeyLow & HashTable::g_hashMask);
    if (entry && entry->lock != g_hashKeyHigh) entry.reset();
    return entry;
}

// Razoring: a shallow node without a hash move whose evaluation is far below beta fails low
// when the quiescence search cannot reach beta less the margin either.
std::optional<int> Engine::Razor(int depth, int beta, Move hashMove) {
    const int margin = kRazorMargin + kRazorMarginPerDepth * depth;
    if (hashMove || depth >= kRazorDepth || g_baseEval >= beta - margin) return std::nullopt;
    const int r = beta - margin;
    const int v = QSearch(r - 1, r, 0);
    if (v < r) return v;
    return std::nullopt;
}

// Whether passing the move is worth a search: deep enough, the evaluation near or above beta,
// and a piece besides pawns and king (without one, passing may be the only bad move: zugzwang).
bool Engine::NullMoveWorthTrying(int depth, int beta) const {
    const int me = g_toMove;
    const bool hasPieces = g_pieceCount[me | pieceKnight] || g_pieceCount[me | pieceBishop] ||
                           g_pieceCount[me | pieceRook] || g_pieceCount[me | pieceQueen];
    const int margin = depth >= kNullMoveMarginDepth ? kNullMoveMargin : 0;
    return depth >= kNullMoveMinDepth && g_baseEval >= beta - margin && hasPieces;
}

// A move's score as a principal-variation node counts it: noise on an exact score (a bound
// lifted above alpha by it would pass for a move never really scored), and exactly 0 for a move
// of a piece that waits out its cool-down.
int Engine::PrincipalScore(Move move, int score, int alpha, int beta) {
    if (alpha < score && score < beta) score += random(-kScoreNoise, kScoreNoise);
    const int from = moveFrom(move);
    const BoardSquare source{(from & 15) - 3, (from >> 4) - 1};
    for (const BoardSquare& s : g_do_not_move_pieces_on_these_spaces)
        if (s == source) return 0;
    return score;
}

// One node: hash probe, the zero-window node's pruning, then the move loop, which stores its
// result in the table and updates killers and history at a cut-off.
template <Engine::NodeKind kind>
Task<int> Engine::SearchNode(int depth, int ply, int alpha, int beta, bool nullMoveAllowed) {
    constexpr bool principal = kind == NodeKind::principal;
    if (depth <= 0 || ply >= kMaxPly) co_return QSearch(alpha, beta, 0);
    ++nodeCount;
    if constexpr (!principal) {
        // The search's limits are tested here and nowhere else.
        if (limitReached()) {
            g_searchValid = false;
            co_return alpha;
        }
    }
    if (ply > 0 && IsRepDraw()) co_return 0;
    const int entryAlpha = alpha;
    if (auto bound = mateDistance<principal>(ply, alpha, beta)) co_return *bound;

    const auto entry = ProbeHash();
    const Move hashMove = entry ? entry->bestMove : 0;
    const bool inCheck = g_inCheck;
    if constexpr (!principal) {
        if (entry)
            if (auto stored = hashCutoff(*entry, depth, ply, beta)) co_return *stored;
        if (!inCheck && nullMoveAllowed && minMateBuffer < beta && beta < maxMateBuffer) {
            if (auto v = Razor(depth, beta, hashMove)) co_return *v;
            if (NullMoveWorthTrying(depth, beta)) {
                const int reduced = nullMoveDepth(depth, g_baseEval - beta);
                const int enPassantSquare = MakeNullMove();
                const int v = -co_await AllCutNode(reduced, ply + 1, -alpha, false);
                UnmakeNullMove(enPassantSquare);
                if (v >= beta) co_return beta;
            }
        }
    }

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
        if (!MakeMove(move)) continue;
        // A checking move is searched a ply deeper, and never reduced.
        const int newDepth = depth - 1 + (g_inCheck ? 1 : 0);
        int score;
        if (principal && !anyLegal) {
            score = -co_await AlphaBeta(newDepth, ply + 1, -beta, -alpha);
        } else {
            const int r = principal || g_inCheck ? 0 : lateMoveReduction(picker, depth);
            score = -co_await AllCutNode(newDepth - r, ply + 1, -alpha, true);
            // A zero-window score above alpha is searched again: unreduced, then with the
            // whole window at a principal-variation node.
            if (r > 0 && score > alpha)
                score = -co_await AllCutNode(newDepth, ply + 1, -alpha, true);
            if (principal && score > alpha)
                score = -co_await AlphaBeta(newDepth, ply + 1, -beta, -alpha);
        }
        anyLegal = true;
        UnmakeMove(move);
        if (!g_searchValid) co_return alpha;
        if constexpr (principal) score = PrincipalScore(move, score, alpha, beta);

        if (score > bestScore) {
            if (score >= beta) {
                CutOff(move, depth, ply);
                StoreHash(score, hashflagBeta, depth, move, ply);
                co_return score;
            }
            // Only a principal-variation node gets here above alpha: at a zero-window node
            // that is beta.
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
    if (move & moveflagMask) return true;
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
            scores[i] = CaptureScore(m);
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
