#include "engine_support.h"

namespace tarvenon::engine::test {
namespace {

TEST(EngineAttacks, PawnsAttackDiagonallyForward) {
    struct Case {
        const char* fen;
        bool attacked;
    } cases[] = {
        {"k7/8/8/8/4P3/8/8/7K w - - 0 1", true},   // e4
        {"k7/8/8/8/2P5/8/8/7K w - - 0 1", true},   // c4
        {"k7/8/8/8/3P4/8/8/7K w - - 0 1", false},  // d4
    };
    auto e = makeEngine();
    for (const auto& c : cases) {
        load(*e, c.fen);
        EXPECT_EQ(e->IsSquareAttackable(sq("d5"), colorWhite), c.attacked) << c.fen;
    }
}

TEST(EngineAttacks, SlidersNeedAClearPath) {
    auto e = makeEngine();
    load(*e, "k7/8/8/8/8/8/8/R3n2K w - - 0 1");
    EXPECT_TRUE(e->IsSquareAttackableFrom(sq("d1"), sq("a1")));
    EXPECT_FALSE(e->IsSquareAttackableFrom(sq("f1"), sq("a1")));
    EXPECT_TRUE(e->IsSquareOnPieceLine(sq("f1"), sq("a1")));
    EXPECT_FALSE(e->IsSquareOnPieceLine(sq("b2"), sq("a1")));
}

TEST(EngineSee, ExchangeTable) {
    struct Case {
        const char* fen;
        const char* move;
        bool passes;
    } cases[] = {
        {"k7/8/8/3p4/4P3/8/8/7K w - - 0 1", "e4d5", true},         // pawn takes pawn
        {"k7/8/4p3/3n4/8/8/3Q4/7K w - - 0 1", "d2d5", false},      // queen takes guarded knight
        {"k7/8/4p3/3n4/8/1B6/8/7K w - - 0 1", "b3d5", true},       // bishop for knight
        {"k7/4n3/8/3p4/8/8/3R4/7K w - - 0 1", "d2d5", false},      // rook for pawn, knight guards
        {"k7/4n3/8/3p4/8/4N3/8/7K w - - 0 1", "e3d5", false},      // knight for pawn, knight guards
        {"k7/4n3/8/3p4/8/2N1N3/8/7K w - - 0 1", "e3d5", true},     // ... with a second knight
        {"3r3k/8/8/3p4/8/8/3R4/3R3K w - - 0 1", "d2d5", true},     // doubled rooks vs one rook
        {"3r3k/3r4/8/3p4/8/8/3R4/3R3K w - - 0 1", "d2d5", false},  // ... vs two rooks
        {"3q3k/8/8/3p4/8/8/3R4/7K w - - 0 1", "d2d5", false},      // rook for pawn, queen guards
        {"3q3k/8/8/3p4/8/8/3R4/3R3K w - - 0 1", "d2d5", true},     // ... with a rook behind
        {"3qk3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", true},   // promotion onto a guarded square
        {"r3k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", true},  // castling
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", true},  // en passant
    };
    auto e = makeEngine();
    for (const auto& c : cases) {
        load(*e, c.fen);
        const Move m = findMove(*e, c.move);
        ASSERT_NE(m, 0) << c.fen << " " << c.move;
        const Snapshot before = snapshot(*e);
        EXPECT_EQ(e->See(m), c.passes) << c.fen << " " << c.move;
        EXPECT_TRUE(snapshot(*e) == before) << c.fen;
    }
}

}  // namespace
}  // namespace tarvenon::engine::test
