// The evaluation: the base evaluation that make and unmake keep (material and piece-square
// values), plus mobility, the king square rule without the enemy queen, and the bishop pair.
#include "engine/position.h"
#include "engine/tables.h"

namespace tarvenon::engine {

// Walks from the square until a cell is not empty, adding one to the passed count for each empty
// cell and one more if the walk stops at an enemy piece. The border value 128 is non-zero and has
// neither colour bit, so it ends the walk uncounted.
int Engine::AdjMob(int square, int step, int count, int enemyColour) const {
    int sq = square + step;
    while (g_board[sq] == 0) {
        ++count;
        sq += step;
    }
    if (g_board[sq] & enemyColour) ++count;
    return count;
}

// Black is passed as 0, not colorBlack, because the colour also forms the list number that indexes
// g_pieceCount.
int Engine::Mobility(int colour) const {
    const auto& t = tables();
    const int enemy = colour == colorWhite ? colorBlack : colorWhite;
    const auto& unit = t.g_mobUnit[colour == colorWhite ? 0 : 1];
    const int* pl = g_pieceList.data();

    // The negative starts apply per side, not per piece: with no knights, bishops, rooks or queens
    // the result is 65*-3 + 50*-4 + 25*-4 + 22*-2 = -539. Both sides carry the same offset, so it
    // drops out of Evaluate's difference.
    int n = -3;
    int ln = colour | pieceKnight;
    for (int i = 0, c = g_pieceCount[ln]; i < c; ++i) {
        const int from = pl[(ln << 4) | i];
        n += unit[g_board[from + 31]] + unit[g_board[from + 33]] + unit[g_board[from + 14]] +
             unit[g_board[from - 14]] + unit[g_board[from - 31]] + unit[g_board[from - 33]] +
             unit[g_board[from + 18]] + unit[g_board[from - 18]];
    }
    int b = -4;
    ln = colour | pieceBishop;
    for (int i = 0, c = g_pieceCount[ln]; i < c; ++i) {
        const int from = pl[(ln << 4) | i];
        b = AdjMob(from, -15, b, enemy);
        b = AdjMob(from, -17, b, enemy);
        b = AdjMob(from, 15, b, enemy);
        b = AdjMob(from, 17, b, enemy);
    }
    int r = -4;
    ln = colour | pieceRook;
    for (int i = 0, c = g_pieceCount[ln]; i < c; ++i) {
        const int from = pl[(ln << 4) | i];
        r = AdjMob(from, -1, r, enemy);
        r = AdjMob(from, 1, r, enemy);
        r = AdjMob(from, -16, r, enemy);
        r = AdjMob(from, 16, r, enemy);
    }
    int q = -2;
    ln = colour | pieceQueen;
    for (int i = 0, c = g_pieceCount[ln]; i < c; ++i) {
        const int from = pl[(ln << 4) | i];
        for (int step : {-15, -17, 15, 17, -1, 1, -16, 16}) q = AdjMob(from, step, q, enemy);
    }
    return 65 * n + 50 * b + 25 * r + 22 * q;
}

int Engine::Evaluate() const {
    const auto& t = tables();
    const int m = Mobility(colorWhite) - Mobility(0);
    int a = 0;
    // A missing king reads cell 0, whose table value is 0.
    const int whiteKing =
        g_pieceCount[colorWhite | pieceKing] ? g_pieceList[(colorWhite | pieceKing) << 4] : 0;
    const int blackKing = g_pieceCount[pieceKing] ? g_pieceList[pieceKing << 4] : 0;
    if (g_pieceCount[pieceQueen] == 0) a -= t.pieceSquareAdj[pieceKing][whiteKing];
    // The table is laid out as white sees it, so the black king's square goes through flipTable
    // first.
    if (g_pieceCount[colorWhite | pieceQueen] == 0)
        a += t.pieceSquareAdj[pieceKing][t.flipTable[blackKing]];
    if (g_pieceCount[pieceBishop] >= 2) a -= 500;
    if (g_pieceCount[colorWhite | pieceBishop] >= 2) a += 500;
    // m and a are white's lead, while g_baseEval is already the mover's, so only those two change
    // sign for black. White's bishop pair thus lowers black's result by 500.
    return g_toMove == colorWhite ? g_baseEval + m + a : g_baseEval - m - a;
}

}  // namespace tarvenon::engine
