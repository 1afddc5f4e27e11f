// Attack tests and the static exchange test.
#include "engine/position.h"
#include "engine/tables.h"

namespace tarvenon::engine {

namespace {

constexpr int codeOf(int side, int type) {
    return (side ? colorWhite : colorBlack) | type;
}
// Capacity of each attacker list; the adding methods stop at it, so a full list drops further
// attackers.
constexpr int kSeeList = 64;

}  // namespace

// Looks up by square difference whether the piece on from could reach target on an empty board,
// then walks the squares between. The piece is read from the board, so a caller may place or lift
// pieces first.
bool Engine::IsSquareAttackableFrom(int target, int from) const {
    const int code = g_board[from];
    // From 68 to target 71 the index is 125; for a rook, steps of 1 then test 69 and 70.
    const VectorDelta& v = tables().g_vectorDelta[from - target + 128];
    if (!(v.pieceMask[(code >> 3) & 1] & (1 << (code & 7)))) return false;
    const int step = v.delta;
    for (int sq = from + step; sq != target; sq += step)
        if (g_board[sq] != 0) return false;
    return true;
}

// Tests geometry alone and ignores blockers, which suits knights and x-ray attackers whose path
// has already been walked.
bool Engine::IsSquareOnPieceLine(int target, int from) const {
    const int code = g_board[from];
    const VectorDelta& v = tables().g_vectorDelta[from - target + 128];
    return (v.pieceMask[(code >> 3) & 1] & (1 << (code & 7))) != 0;
}

// Here color is 0 for black or 8 for white, as in the piece lists; colorBlack would count as
// white.
bool Engine::IsSquareAttackable(int target, int color) const {
    if (color) {
        // White pawns advance toward lower squares, so they attack target from 15 or 17 above it.
        if (g_board[target + 17] == (colorWhite | piecePawn) ||
            g_board[target + 15] == (colorWhite | piecePawn))
            return true;
    } else {
        if (g_board[target - 15] == (colorBlack | piecePawn) ||
            g_board[target - 17] == (colorBlack | piecePawn))
            return true;
    }
    for (int type = pieceKnight; type <= pieceKing; ++type) {
        const int n = color | type;
        for (int i = 0, c = g_pieceCount[n]; i < c; ++i)
            if (IsSquareAttackableFrom(target, g_pieceList[(n << 4) | i])) return true;
    }
    return false;
}

// Finds the first piece seen from the king along the line through square and asks whether it is an
// enemy attacking along that line. The square must already be empty, as mayGiveCheck leaves it, or
// the walk stops there.
bool Engine::ExposesCheck(int square, int kingSquare) const {
    const auto& t = tables();
    const VectorDelta& v = t.g_vectorDelta[kingSquare - square + 128];
    // The queen's bit stands for any straight or diagonal line; without one, vacating the square
    // opens nothing.
    if (!(v.pieceMask[0] & (1 << pieceQueen))) return false;
    // The walk has no bounds test and relies on a nonzero square to end it.
    int sq = kingSquare + v.delta;
    while (g_board[sq] == 0) sq += v.delta;
    const int code = g_board[sq];
    const int enemy = (g_board[kingSquare] & colorWhite) ? colorBlack : colorWhite;
    if (!(code & enemy)) return false;
    return (t.g_vectorDelta[sq - kingSquare + 128].pieceMask[(code >> 3) & 1] &
            (1 << (code & 7))) != 0;
}

int Engine::SeeAddKnightAttacks(int target, int us, int* list, int count) const {
    const int n = us | pieceKnight;
    for (int i = 0, c = g_pieceCount[n]; i < c && count < kSeeList; ++i) {
        const int from = g_pieceList[(n << 4) | i];
        if (IsSquareOnPieceLine(target, from)) list[count++] = from;
    }
    return count;
}

int Engine::SeeAddSliderAttacks(int target, int us, int* list, int count, int pieceType,
                                bool& added) const {
    added = false;
    const int n = us | pieceType;
    for (int i = 0, c = g_pieceCount[n]; i < c && count < kSeeList; ++i) {
        const int from = g_pieceList[(n << 4) | i];
        if (IsSquareAttackableFrom(target, from)) {
            list[count++] = from;
            added = true;
        }
    }
    return count;
}

// Walks outward from a used attacker and adds the first piece behind it to the list of that
// piece's colour. The used attacker still stands on the board and would block a path test, so the
// line test is used.
void Engine::SeeAddXrayAttack(int target, int square, int us, int* usList, int& usCount,
                              int* themList, int& themCount) const {
    const int step = -tables().g_vectorDelta[square - target + 128].delta;
    if (step == 0) return;
    int sq = square + step;
    while (g_board[sq] == 0) sq += step;
    if (!(g_board[sq] & 24) || !IsSquareOnPieceLine(target, sq)) return;
    if ((g_board[sq] & colorWhite) == us) {
        if (usCount < kSeeList) usList[usCount++] = sq;
    } else if (themCount < kSeeList) {
        themList[themCount++] = sq;
    }
}

// Plays out the captures on the target square, each side using its cheapest piece. The balance
// counts our latest piece there as lost, so zero or more after our capture settles the move as
// good.
bool Engine::See(Move move) {
    const auto& t = tables();
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int fromCode = g_board[from];
    const int us = (fromCode & colorWhite) ? colorWhite : 0;
    const int them = 8 - us;
    const int pieceValue = t.g_seeValues[fromCode & 15];
    const int takenValue = t.g_seeValues[g_board[to] & 15];
    const int risk = pieceValue - takenValue;
    int balance = takenValue - pieceValue;
    const int forward = us ? -16 : 16;

    if (pieceValue <= takenValue) return true;
    if (move & moveflagMask) return true;
    const int theirPawn = codeOf(them, piecePawn);
    if (g_board[to + forward + 1] == theirPawn || g_board[to + forward - 1] == theirPawn)
        return false;

    int themList[kSeeList];
    int usList[kSeeList];
    int themCount = SeeAddKnightAttacks(to, them, themList, 0);
    int usCount = 0;
    // This is the exchange loop's first test made early: the balance is -risk, so a cheaper
    // attacker leaves it negative. The board is still unchanged here, so nothing needs restoring.
    if (themCount > 0 && 3 < risk) return false;

    // Lifting the mover opens lines for sliders behind it and keeps it from counting as its own
    // support, since the piece lists still name its square. Every return from here on must follow
    // a restore.
    g_board[from] = pieceEmpty;
    for (int type = pieceBishop; type <= pieceQueen; ++type) {
        bool added;
        themCount = SeeAddSliderAttacks(to, them, themList, themCount, type, added);
        if (added && t.g_seeValues[type] < risk) {
            g_board[from] = fromCode;
            return false;
        }
    }
    const int ourPawn = codeOf(us, piecePawn);
    if (g_board[to - forward + 1] == ourPawn || g_board[to - forward - 1] == ourPawn) {
        g_board[from] = fromCode;
        return true;
    }
    bool added;
    themCount = SeeAddSliderAttacks(to, them, themList, themCount, pieceKing, added);
    usCount = SeeAddKnightAttacks(to, us, usList, usCount);
    for (int type = pieceBishop; type <= pieceKing; ++type)
        usCount = SeeAddSliderAttacks(to, us, usList, usCount, type, added);
    g_board[from] = fromCode;

    // Used attackers are marked rather than removed, so indexes stay valid while x-ray pieces are
    // appended.
    bool themTaken[kSeeList] = {};
    bool usTaken[kSeeList] = {};
    // The cheapest attacker not yet taken; the earliest among equals. -1 when none is left.
    auto cheapest = [&](const int* list, int count, const bool* taken) {
        int best = -1;
        int bestValue = 0;
        for (int i = 0; i < count; ++i) {
            if (taken[i]) continue;
            const int v = t.g_seeValues[g_board[list[i]] & 15];
            if (best < 0 || v < bestValue) {
                best = i;
                bestValue = v;
            }
        }
        return best;
    };
    // A piece worth 5 taking one worth 1 starts at -4. A recapture by a 5 gives 1, then our next
    // attacker worth 3 gives -2; if they cannot recapture again, the move passes.
    for (;;) {
        const int theirs = cheapest(themList, themCount, themTaken);
        if (theirs < 0) return true;
        balance += t.g_seeValues[g_board[themList[theirs]] & 15];
        if (balance < 0) return false;
        themTaken[theirs] = true;
        SeeAddXrayAttack(to, themList[theirs], us, usList, usCount, themList, themCount);

        const int ours = cheapest(usList, usCount, usTaken);
        if (ours < 0) return false;
        balance -= t.g_seeValues[g_board[usList[ours]] & 15];
        if (balance >= 0) return true;
        usTaken[ours] = true;
        SeeAddXrayAttack(to, usList[ours], us, usList, usCount, themList, themCount);
    }
}

}  // namespace tarvenon::engine
