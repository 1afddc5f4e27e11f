#include "engine/tables.h"
#include "engine_support.h"

namespace tarvenon::engine::test {
namespace {

TEST(EngineEvaluate, StartPositionIsLevel) {
    auto e = makeEngine();
    load(*e, kStart);
    EXPECT_EQ(e->Evaluate(), 0);
    load(*e, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_EQ(e->Evaluate(), 0);
}

TEST(EngineEvaluate, KnightInTheCornerCountsMinusOne) {
    auto e = makeEngine();
    load(*e, "k7/8/8/8/8/8/8/N6K w - - 0 1");
    // n = -3 + 2 (b3, c2); the bishop, rook and queen terms stay at their starting values.
    EXPECT_EQ(e->Mobility(colorWhite), 65 * -1 + 50 * -4 + 25 * -4 + 22 * -2);
}

TEST(EngineEvaluate, FirstDiagonalCellDecidesTheRay) {
    auto e = makeEngine();
    load(*e, "k7/8/8/8/8/8/1p6/B6K w - - 0 1");
    EXPECT_EQ(e->AdjMob(sq("a1"), -15, 0, colorBlack), 1);
    load(*e, "k7/8/8/8/8/8/1P6/B6K w - - 0 1");
    EXPECT_EQ(e->AdjMob(sq("a1"), -15, 0, colorBlack), 0);
    EXPECT_EQ(e->AdjMob(sq("a1"), -1, 0, colorBlack), 0);  // off the board at once
}

// Evaluate minus the base evaluation and mobility: the king rule and the bishop pair.
int extras(const Engine& e) {
    const int m = e.Mobility(colorWhite) - e.Mobility(0);
    const int s = e.g_toMove == colorWhite ? 1 : -1;
    return s * (e.Evaluate() - e.g_baseEval) - m;
}

TEST(EngineEvaluate, KingSquareDropsWithoutTheEnemyQueen) {
    const auto& t = tables();
    auto e = makeEngine();
    // Black has no queen, white has one: white's king square no longer counts, black's does.
    load(*e, "6k1/8/8/8/8/8/8/3QK3 w - - 0 1");
    EXPECT_EQ(extras(*e), -t.pieceSquareAdj[pieceKing][sq("e1")]);
    load(*e, "3qk3/8/8/8/8/8/8/6K1 b - - 0 1");
    EXPECT_EQ(extras(*e), t.pieceSquareAdj[pieceKing][t.flipTable[sq("e8")]]);
    load(*e, "4k3/8/8/8/8/8/8/1K6 w - - 0 1");
    EXPECT_EQ(extras(*e), -t.pieceSquareAdj[pieceKing][sq("b1")] +
                              t.pieceSquareAdj[pieceKing][t.flipTable[sq("e8")]]);
}

TEST(EngineEvaluate, BishopPairOnceForThreeBishops) {
    auto e = makeEngine();
    load(*e, "q3k3/8/8/8/8/8/8/BBB1K2Q w - - 0 1");
    EXPECT_EQ(extras(*e), 500);
    load(*e, "qb2k3/8/8/8/8/8/8/BBB1K2Q w - - 0 1");
    EXPECT_EQ(extras(*e), 500);
    load(*e, "qbb1k3/8/8/8/8/8/8/BBB1K2Q b - - 0 1");
    EXPECT_EQ(extras(*e), 0);
}

TEST(EngineEvaluate, BaseEvaluationFollowsMaterialAndSquares) {
    const auto& t = tables();
    auto e = makeEngine();
    load(*e, "4k3/8/8/4p3/8/8/8/4K3 w - - 0 1");
    // A black pawn on e5 is valued like a white pawn on e4.
    EXPECT_EQ(e->g_baseEval, -(800 + t.pieceSquareAdj[piecePawn][sq("e4")]) +
                                 t.pieceSquareAdj[pieceKing][sq("e1")] -
                                 t.pieceSquareAdj[pieceKing][sq("e1")]);
}

}  // namespace
}  // namespace tarvenon::engine::test
