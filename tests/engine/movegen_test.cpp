/*
 * Checks move generation together with making and taking back moves. A recursive count of the move
 * tree is compared with known totals, and a second pass over shallower trees compares the whole
 * position before and after every step. The remaining tests fix the order of generated moves and
 * go through the special cases: en passant, castling, promotion, pins, a missing king and full
 * stacks or lists. Generated moves may leave the own king attacked; MakeMove refuses those, and
 * only accepted moves are to be taken back.
 */
#include <cstdint>
#include <vector>

#include "engine/perft.h"
#include "engine_support.h"

namespace tarvenon::engine::test {
namespace {

// Leaf count of the legal-move tree; with `check`, every make and take-back is checked in full.
std::uint64_t perft(Engine& e, int depth, bool check) {
    // The position itself is the one leaf, so depth 1 counts just the moves that MakeMove accepts.
    if (depth == 0) return 1;
    const MoveList list = allMoves(e);
    std::uint64_t nodes = 0;
    for (int i = 0; i < list.count; ++i) {
        const Move m = list.moves[i];
        // Copied only when checking, since a copy of the board at every move would slow the plain
        // count.
        const Snapshot before = check ? snapshot(e) : Snapshot{};
        const bool legal = check && e.IsLegal(m);
        if (check) {
            EXPECT_TRUE(snapshot(e) == before) << "legality test of " << FormatMove(m);
        }
        // A refused move has already been undone by MakeMove, so this branch must not call
        // UnmakeMove; it adds nothing to the count.
        if (!e.MakeMove(m)) {
            if (check) {
                EXPECT_TRUE(snapshot(e) == before) << "refused " << FormatMove(m);
                EXPECT_FALSE(legal) << "legality test accepts " << FormatMove(m);
            }
            continue;
        }
        if (check) {
            EXPECT_TRUE(legal) << "legality test refuses " << FormatMove(m);
            const auto broken = e.CheckInvariants();
            EXPECT_EQ(broken, std::nullopt) << "after " << FormatMove(m);
            // Stops here, since every position below a broken one would fail too and hide the
            // first fault.
            if (broken) return 0;
        }
        nodes += perft(e, depth - 1, check);
        e.UnmakeMove(m);
        if (check) {
            EXPECT_TRUE(snapshot(e) == before) << "take-back of " << FormatMove(m);
            const auto broken = e.CheckInvariants();
            EXPECT_EQ(broken, std::nullopt) << "after take-back of " << FormatMove(m);
            if (broken) return 0;
        }
    }
    return nodes;
}

struct PerftCase {
    const char* name;
    const char* fen;
    int depth;
    std::uint64_t nodes;
};

// The published counts of the usual test positions.
const PerftCase kPerft[] = {
    {"start", kStart, 4, 197281},
    {"kiwipete", kKiwipete, 3, 97862},
    {"position3", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 674624},
    {"position4", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4, 422333},
    {"position4mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 3,
     9467},
    {"position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379},
    {"position6", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 3,
     89890},
};

TEST(EngineMoveGen, PerftMatchesPublishedCounts) {
    for (const auto& c : kPerft) {
        auto e = makeEngine();
        load(*e, c.fen);
        // The walk takes back all it made, so the same engine can run the second count from the
        // same position.
        EXPECT_EQ(perft(*e, c.depth, false), c.nodes) << c.name;
        // The count the command line and the benchmark take, by legality tests on the last ply.
        EXPECT_EQ(Perft(*e, c.depth), c.nodes) << c.name;
    }
}

// Every make and take-back over whole trees leaves lists, key, evaluation and check flag right.
TEST(EngineMoveGen, IncrementalStateHoldsOverPerft) {
    for (const auto& c : kPerft) {
        auto e = makeEngine();
        load(*e, c.fen);
        // Full checks cost far more per move, so depth 5 is cut to 3. The result is dropped
        // because the listed counts belong to the full depth.
        const int depth = c.depth > 3 ? 3 : c.depth;
        perft(*e, depth, true);
    }
}

TEST(EngineMoveGen, StartPositionOrder) {
    auto e = makeEngine();
    load(*e, kStart);
    MoveList captures;
    e->GenerateCaptureMoves(captures);
    EXPECT_EQ(captures.count, 0);
    MoveList quiet;
    e->GenerateAllMoves(quiet);
    // Pawns come first from file a to h, each single step before its double step, then the
    // knights. The expected text fixes the order, not just the set of moves.
    EXPECT_EQ(texts(quiet),
              "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 "
              "b1c3 b1a3 g1h3 g1f3");
}

TEST(EngineMoveGen, KingStepOrder) {
    auto e = makeEngine();
    load(*e, "k7/8/8/8/8/8/8/4K3 w - - 0 1");
    MoveList quiet;
    e->GenerateAllMoves(quiet);
    EXPECT_EQ(texts(quiet), "e1f2 e1d2 e1d1 e1f1 e1e2");
}

TEST(EngineMoveGen, DoubleStepAndEnPassant) {
    auto e = makeEngine();
    load(*e, "4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
    ASSERT_TRUE(e->MakeMove(GenerateMove(sq("e2"), sq("e4"))));
    // The square the pawn passed over, not the one it stands on.
    EXPECT_EQ(e->g_enPassentSquare, sq("e3"));
    MoveList captures;
    e->GenerateCaptureMoves(captures);
    ASSERT_EQ(texts(captures), "d4e3");
    // The mask keeps only the flag bits of the move, leaving out its from and to squares.
    EXPECT_EQ(captures.moves[0] & 0xFF0000, moveflagEPC);
    ASSERT_TRUE(e->MakeMove(captures.moves[0]));
    // The captured pawn stood on e4 while the capturing one lands on e3, so the victim has to be
    // removed from a square other than the target.
    EXPECT_EQ(e->g_board[sq("e4")], pieceEmpty);
    EXPECT_EQ(e->g_board[sq("e3")], colorBlack | piecePawn);
    EXPECT_EQ(e->g_move50, 1);
    EXPECT_EQ(e->CheckInvariants(), std::nullopt);

    // A double step with no pawn to take it still sets the square.
    load(*e, "4k3/8/8/8/8/8/P7/4K3 w - - 0 1");
    ASSERT_TRUE(e->MakeMove(GenerateMove(sq("a2"), sq("a4"))));
    EXPECT_EQ(e->g_enPassentSquare, sq("a3"));
}

TEST(EngineMoveGen, Castling) {
    auto e = makeEngine();
    // Two flags, because the work is split: generation drops castling when in check or without a
    // right or its rook, while an attacked f1, g1, d1 or c1 is noticed only when the move is made.
    struct Case {
        const char* fen;
        const char* move;
        bool generated;
        bool accepted;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", true, true},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true, true},
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", false, false},  // in check
        {"5rk1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", true, false},    // f1 attacked
        {"6rk/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1g1", true, false},     // g1 attacked
        {"3r2k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true, false},   // d1 attacked
        {"2r3k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true, false},   // c1 attacked
        {"1r4k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", "e1c1", true, true},    // only b1 attacked
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8c8", true, true},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "e1g1", false, false},  // rights without rooks
        {"4k3/8/8/8/8/8/8/4K2N w K - 0 1", "e1g1", false, false},    // not a rook there
    };
    for (const auto& c : cases) {
        load(*e, c.fen);
        const Move m = findMove(*e, c.move);
        EXPECT_EQ(m != 0, c.generated) << c.fen;
        // findMove gives 0 for a move that was not generated, and there is then nothing to make.
        if (!m) continue;
        const Snapshot before = snapshot(*e);
        EXPECT_EQ(e->MakeMove(m), c.accepted) << c.fen;
        if (!c.accepted) {
            EXPECT_TRUE(snapshot(*e) == before) << c.fen;
            continue;
        }
        EXPECT_EQ(e->CheckInvariants(), std::nullopt) << c.fen;
        e->UnmakeMove(m);
        // The snapshot covers the castling rights and the rook's squares, so the take-back must
        // restore these along with the king.
        EXPECT_TRUE(snapshot(*e) == before) << c.fen;
    }
    load(*e, "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    ASSERT_TRUE(e->MakeMove(findMove(*e, "e1g1")));
    EXPECT_EQ(e->g_board[sq("f1")], colorWhite | pieceRook);
    EXPECT_EQ(e->g_board[sq("h1")], pieceEmpty);
    EXPECT_EQ(e->g_castleRights, 0);
}

TEST(EngineMoveGen, RookTakesRookClearsBothRights) {
    auto e = makeEngine();
    load(*e, "r3k3/8/8/8/8/8/8/R3K3 w Qq - 0 1");
    ASSERT_TRUE(e->MakeMove(findMove(*e, "a1a8")));
    // One move ends two rights: White's because the rook leaves a1, Black's because its rook on a8
    // is captured.
    EXPECT_EQ(e->g_castleRights, 0);
}

TEST(EngineMoveGen, PromotionsGiveFourMovesEach) {
    auto e = makeEngine();
    load(*e, "1n2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    MoveList captures;
    e->GenerateCaptureMoves(captures);
    EXPECT_EQ(texts(captures), "a7b8q a7b8n a7b8b a7b8r");
    MoveList quiet;
    e->GenerateAllMoves(quiet);
    // Four promotions on a8 and the five king steps from e1.
    EXPECT_EQ(quiet.count, 4 + 5);
    EXPECT_EQ(FormatMove(quiet.moves[0]), "a7a8q");
    // Index 1 is the knight in the order q, n, b, r.
    ASSERT_TRUE(e->MakeMove(captures.moves[1]));
    EXPECT_EQ(e->g_board[sq("b8")], colorWhite | pieceKnight);
    EXPECT_EQ(e->g_pieceCount[colorWhite | piecePawn], 0);
    EXPECT_EQ(e->CheckInvariants(), std::nullopt);
}

TEST(EngineMoveGen, RefusedMoveChangesOnlyTheMadeMoveCount) {
    auto e = makeEngine();
    load(*e, "4k3/4r3/8/8/3p4/8/4B3/4K3 w - - 0 1");
    // King and rook step away and back, so the position is the loaded one again, but with four
    // moves on the stack when the refusal is tried.
    ASSERT_TRUE(e->MakeMove(GenerateMove(sq("e1"), sq("f1"))));
    ASSERT_TRUE(e->MakeMove(GenerateMove(sq("e7"), sq("e6"))));
    ASSERT_TRUE(e->MakeMove(GenerateMove(sq("f1"), sq("e1"))));
    ASSERT_TRUE(e->MakeMove(GenerateMove(sq("e6"), sq("e7"))));
    const Snapshot before = snapshot(*e);
    const int made = e->g_finCnt;
    EXPECT_FALSE(e->MakeMove(findMove(*e, "e2d3")));  // pinned
    EXPECT_TRUE(snapshot(*e) == before);
    // The counter goes up for the refused move too. Snapshot leaves it out, so the comparison
    // above still holds.
    EXPECT_EQ(e->g_finCnt, made + 1);
}

TEST(EngineMoveGen, TakeBackReordersTheVictimsList) {
    auto e = makeEngine();
    load(*e, "4k3/pppppppp/8/8/8/8/8/3QK3 w - - 0 1");
    const Move m = findMove(*e, "d1d7");
    ASSERT_TRUE(e->MakeMove(m));
    e->UnmakeMove(m);
    // Taking d7 moves the last entry, h7, into its place: a b c h e f g. The take-back adds d7 at
    // the end instead of restoring the old order. Code that walks a list must therefore not count
    // on a fixed order.
    EXPECT_EQ(listOf(*e, piecePawn), "a7 b7 c7 h7 e7 f7 g7 d7");
}

// A loaded position may leave the other king attacked; a move that ignores the check does not
// clear it, so the reply that leaves the king attacked is still refused.
TEST(EngineMoveGen, KingLeftAttackedAtLoadStaysAttacked) {
    auto e = makeEngine();
    load(*e, "k3r3/8/8/8/8/8/P7/4K3 b - - 0 1");
    ASSERT_TRUE(e->MakeMove(findMove(*e, "a8b8")));
    EXPECT_FALSE(e->MakeMove(findMove(*e, "a2a3")));
    EXPECT_FALSE(e->IsLegal(findMove(*e, "a2a3")));
    MoveList list = allMoves(*e);
    std::string legal;
    for (int i = 0; i < list.count; ++i)
        if (e->IsLegal(list.moves[i])) appendWord(legal, FormatMove(list.moves[i]));
    // Of the king's five steps e1e2 is missing, as e2 is still on the rook's file.
    EXPECT_EQ(legal, "e1f2 e1d2 e1d1 e1f1");
    EXPECT_EQ(e->CheckInvariants(), std::nullopt);
}

TEST(EngineMoveGen, SideWithoutItsKingIsHandled) {
    // Taking a king that the position left attacked: the side without a king generates no king
    // moves and is never in check.
    auto e = makeEngine();
    load(*e, "4k3/8/8/8/8/8/8/4RK2 w - - 0 1");
    const Move take = findMove(*e, "e1e8");
    // The rook takes the king on e8, which leaves Black with no piece at all.
    ASSERT_TRUE(e->MakeMove(take));
    EXPECT_EQ(e->g_pieceCount[pieceKing], 0);
    EXPECT_FALSE(e->g_inCheck);
    EXPECT_EQ(allMoves(*e).count, 0);
    // The value is not checked; the call only has to get through without a king on the board.
    e->Evaluate();
    e->UnmakeMove(take);
    EXPECT_EQ(e->CheckInvariants(), std::nullopt);
}

TEST(EngineMoveGen, MoveStackCannotOverflow) {
    auto e = makeEngine();
    load(*e, "k7/8/8/8/8/8/8/K6N w - - 0 1");
    const Snapshot loaded = snapshot(*e);
    const char* shuffle[] = {"h1g3", "a8b8", "g3h1", "b8a8"};
    std::vector<Move> made;
    // Four moves bring both sides back to the start, so the cycle can fill the stack whatever its
    // size. Each move is looked up again because the position differs at each step.
    for (int i = 0; i < kMaxMoveStack; ++i) {
        const Move m = findMove(*e, shuffle[i % 4]);
        ASSERT_TRUE(e->MakeMove(m)) << i;
        made.push_back(m);
    }
    // A full stack refuses the next move and keeps the position.
    const Snapshot full = snapshot(*e);
    EXPECT_FALSE(e->MakeMove(findMove(*e, shuffle[0])));
    EXPECT_TRUE(snapshot(*e) == full);
    // Last made, first taken back: each UnmakeMove relies on the state its own move left behind.
    for (auto it = made.rbegin(); it != made.rend(); ++it) e->UnmakeMove(*it);
    EXPECT_TRUE(snapshot(*e) == loaded);
    // Taking back more than was made changes nothing.
    e->UnmakeMove(made.front());
    EXPECT_TRUE(snapshot(*e) == loaded);
    EXPECT_EQ(e->CheckInvariants(), std::nullopt);

    // A load starts the stacks afresh, so moves left made (an abandoned search) do not pile up.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(e->MakeMove(findMove(*e, shuffle[i % 4])));
    load(*e, "k7/8/8/8/8/8/8/K6N w - - 0 1");
    // The eight moves were two full cycles, so the board already matched the loaded one; the count
    // shows that the stack was emptied too.
    EXPECT_EQ(e->g_moveCount, 0);
}

TEST(EngineMoveGen, PromotionOntoAFullListIsRefused) {
    auto e = makeEngine();
    // White has 15 queens, seven on the seventh rank and eight on the sixth.
    load(*e, "k7/QQQQQQQP/QQQQQQQQ/8/8/8/8/7K w - - 0 1");
    const Move promote = findMove(*e, "h7h8q");
    ASSERT_NE(promote, 0);
    EXPECT_FALSE(e->MakeMove(promote));
    // Rooks have a list of their own with room in it, so the same pawn step is accepted with
    // another piece.
    EXPECT_TRUE(e->MakeMove(findMove(*e, "h7h8r")));
    EXPECT_EQ(e->CheckInvariants(), std::nullopt);
}

}  // namespace
}  // namespace tarvenon::engine::test
