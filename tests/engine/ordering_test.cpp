/*
 * Checks the order in which the engine's move picker hands out moves and the data that steers it.
 * Positions are loaded from FEN text, the picker is drained into one string of moves separated by
 * spaces, and the tests compare the head or tail of that string or search within it. Other tests
 * call the hash-move check and the cutoff bookkeeping directly and read the history and killer
 * tables.
 */
#include "engine_support.h"

namespace tarvenon::engine::test {
namespace {

// Every move the picker hands out, in order.
std::string picked(Engine& e, Move hashMove, Move killer1 = 0, Move killer2 = 0) {
    MovePicker p;
    e.InitPicker(p, hashMove, 0, killer1, killer2);
    std::string out;
    for (;;) {
        const Move m = e.nextMove(p);
        // The skip value stands for no move but does not end the list; only 0 does.
        if (m == Engine::kSkipMove) continue;
        if (m == 0) break;
        appendWord(out, FormatMove(m));
    }
    return out;
}

TEST(EngineOrdering, HashMoveFirstThenCapturesByVictim) {
    auto e = makeEngine();
    load(*e, "k7/8/8/2q1r3/3P4/8/8/K6N w - - 0 1");
    const Move hash = findMove(*e, "h1g3");
    const std::string order = picked(*e, hash);
    // Three moves of four letters and two spaces make 14 characters. The same pawn takes both
    // times, so the victim alone, queen before rook, decides the order.
    EXPECT_EQ(order.substr(0, 14), "h1g3 d4c5 d4e5");
    // A hash move that no longer fits (its piece is gone) is dropped: captures come first.
    EXPECT_EQ(picked(*e, GenerateMove(sq("b2"), sq("b3"))).substr(0, 9), "d4c5 d4e5");
    EXPECT_EQ(order.find("h1g3", 4), std::string::npos);  // handed out once
}

TEST(EngineOrdering, QuietMovesByHistoryFirstOnTies) {
    auto e = makeEngine();
    load(*e, "k7/8/8/8/8/8/8/K6N w - - 0 1");
    EXPECT_EQ(picked(*e, 0).substr(0, 4), "h1g3");  // all history 0: generation order
    // History is indexed by coloured piece and target square, so one entry above 0 lifts h1f2 past
    // h1g3.
    e->historyTable[colorWhite | pieceKnight][sq("f2")] = 5;
    EXPECT_EQ(picked(*e, 0).substr(0, 4), "h1f2");
}

TEST(EngineOrdering, LosingCapturesComeLast) {
    auto e = makeEngine();
    // Both queen captures lose the queen to a pawn.
    load(*e, "k7/1p3p2/2n1n3/8/2Q5/8/8/K7 w - - 0 1");
    const std::string order = picked(*e, 0);
    const auto n = order.size();
    EXPECT_EQ(order.substr(n - 9), "c4e6 c4c6") << order;
}

TEST(EngineOrdering, KillersAfterCapturesAndNeverCastlingOrEnPassant) {
    auto e = makeEngine();
    load(*e, "r3k3/8/8/8/3pP3/8/8/4K2R b Kq e3 0 1");
    const Move castle = findMove(*e, "e8c8");
    const Move ep = findMove(*e, "d4e3");
    ASSERT_NE(castle, 0);
    ASSERT_NE(ep, 0);
    // Both moves were just found in this position, so a false result does not mean that a move
    // cannot be played.
    EXPECT_FALSE(e->IsHashMoveValid(castle));
    EXPECT_FALSE(e->IsHashMoveValid(ep));
    const Move killer = findMove(*e, "a8a5");
    const std::string order = picked(*e, 0, killer, castle);
    EXPECT_EQ(order.substr(0, 9), "d4e3 a8a5");
    // Each move comes once, castling in its own stage.
    EXPECT_EQ(order.find("a8a5", 6), std::string::npos);
    EXPECT_NE(order.find("e8c8"), std::string::npos);
}

TEST(EngineOrdering, HashMoveTestFollowsThePieces) {
    auto e = makeEngine();
    load(*e, "4k3/P7/8/8/8/8/4P3/4K3 w - - 0 1");
    EXPECT_TRUE(e->IsHashMoveValid(GenerateMove(sq("e2"), sq("e4"))));
    EXPECT_TRUE(e->IsHashMoveValid(GenerateMove(sq("e2"), sq("e3"))));
    EXPECT_FALSE(e->IsHashMoveValid(GenerateMove(sq("e2"), sq("d3"))));  // nothing to take
    EXPECT_FALSE(e->IsHashMoveValid(GenerateMove(sq("a7"), sq("a8"))));  // needs the flag
    EXPECT_TRUE(e->IsHashMoveValid(
        GenerateMove2(sq("a7"), sq("a8"), moveflagPromotion | moveflagPromoteQueen)));
    EXPECT_FALSE(e->IsHashMoveValid(GenerateMove(sq("e8"), sq("e7"))));  // not white's piece
    EXPECT_TRUE(e->IsHashMoveValid(GenerateMove(sq("e1"), sq("d1"))));
    EXPECT_FALSE(e->IsHashMoveValid(GenerateMove(sq("e1"), sq("e3"))));
}

TEST(EngineOrdering, CutOffFillsHistoryAndKillers) {
    auto e = makeEngine();
    load(*e, kStart);
    const Move a = findMove(*e, "g1f3");
    const Move b = findMove(*e, "b1c3");
    e->CutOff(a, 3, 2);
    e->CutOff(b, 2, 2);
    e->CutOff(b, 2, 2);
    // Each cutoff adds the square of its depth: 3 x 3 = 9 for a, and 2 x 2 twice, 8, for b.
    EXPECT_EQ(e->historyTable[colorWhite | pieceKnight][sq("f3")], 9);
    EXPECT_EQ(e->historyTable[colorWhite | pieceKnight][sq("c3")], 8);
    // The newest killer takes slot 0 and pushes the older one to slot 1. Repeating b must not fill
    // both slots and lose a.
    EXPECT_EQ(e->g_killers[2][0], b);
    EXPECT_EQ(e->g_killers[2][1], a);
    e->historyTable[colorWhite | pieceKnight][sq("f3")] = 32760;
    e->CutOff(a, 3, 2);
    // 32760 + 9 = 32769 comes back halved, 16384 in integer division, so a large entry is scaled
    // down.
    EXPECT_EQ(e->historyTable[colorWhite | pieceKnight][sq("f3")], (32760 + 9) / 2);
}

}  // namespace
}  // namespace tarvenon::engine::test
