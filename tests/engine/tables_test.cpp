#include "engine/tables.h"

#include "engine_support.h"

namespace tarvenon::engine::test {
namespace {

TEST(EngineTables, AttackVectors) {
    const auto& t = tables();
    int nonEmpty = 0;
    for (const auto& v : t.g_vectorDelta) nonEmpty += v.pieceMask[0] || v.pieceMask[1] ? 1 : 0;
    EXPECT_EQ(nonEmpty, 64);  // 8 knight jumps and 56 line differences
    EXPECT_EQ(t.g_vectorDelta[128].delta, 0);
    EXPECT_EQ(t.g_vectorDelta[128].pieceMask[0] | t.g_vectorDelta[128].pieceMask[1], 0);
    // A white pawn one rank below, a file to the side, attacks; a black one does not.
    const auto& pawn = t.g_vectorDelta[sq("e4") - sq("d5") + 128];
    EXPECT_TRUE(pawn.pieceMask[1] & (1 << piecePawn));
    EXPECT_FALSE(pawn.pieceMask[0] & (1 << piecePawn));
    EXPECT_TRUE(pawn.pieceMask[1] & (1 << pieceKing));
    EXPECT_EQ(pawn.delta, -17);
    const auto& knight = t.g_vectorDelta[sq("c3") - sq("d5") + 128];
    EXPECT_EQ(knight.pieceMask[0], 1 << pieceKnight);
    EXPECT_EQ(knight.delta, sq("d5") - sq("c3"));
}

}  // namespace
}  // namespace tarvenon::engine::test
