#include <limits>

#include "engine_support.h"

namespace tarvenon::engine::test {
namespace {

struct Result {
    Move move;
    std::int64_t nodes;
    int finCnt;
    int score;
    int slices;
};

// Searches fen to depth and takes the found move back; the board must be as loaded.
Result searchOnce(Engine& e, const std::string& fen, int depth, FakeClock* clock = nullptr) {
    load(e, fen);
    const Snapshot loaded = snapshot(e);
    ResumableTask task(e.Search(depth));
    int slices = 1;
    while (task.resume()) {
        ++slices;
        if (clock) clock->now += 0.5;  // the rest of a frame
    }
    EXPECT_TRUE(task.finished());
    EXPECT_FALSE(task.failed()) << task.message();
    if (e.g_foundmove) e.UnmakeMove(e.g_foundmove);
    EXPECT_TRUE(snapshot(e) == loaded) << fen;
    EXPECT_EQ(e.CheckInvariants(), std::nullopt);
    return {e.g_foundmove, e.nodeCount, e.g_finCnt, e.rootScore, slices};
}

// A search that yields at every request for a move finds what one that never yields finds.
TEST(EngineSearch, YieldingChangesNothing) {
    const char* positions[] = {
        kStart, kKiwipete,
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
    for (const char* fen : positions) {
        auto still = std::make_shared<FakeClock>();
        auto steady = makeEngine(sequenceRandom(7), still);
        const Result a = searchOnce(*steady, fen, 3);
        EXPECT_EQ(a.slices, 1);

        auto ticking = std::make_shared<FakeClock>();
        ticking->stepPerRead = 0.011;  // every yield test finds the slice used up
        auto yielding = makeEngine(sequenceRandom(7), ticking);
        yielding->g_timeout = std::numeric_limits<double>::infinity();
        const Result b = searchOnce(*yielding, fen, 3, ticking.get());
        EXPECT_GT(b.slices, 100) << fen;
        EXPECT_NE(a.move, 0);
        EXPECT_EQ(a.move, b.move) << fen;
        EXPECT_EQ(a.nodes, b.nodes) << fen;
        EXPECT_EQ(a.finCnt, b.finCnt) << fen;
        EXPECT_EQ(a.score, b.score) << fen;
    }
}

// The nodes and the move of fixed searches, so that a change meant to keep the search as it is
// (a restructuring, a speed-up) shows at once when it alters a single node. Seed 0 is the
// noiseless source; the others add noise at principal-variation nodes.
TEST(EngineSearch, FixedSearchesKeepTheirNodesAndMoves) {
    struct Case {
        const char* fen;
        int depth;
        unsigned seed;
        const char* move;
        std::int64_t nodes;
    };
    const Case cases[] = {
        {kStart, 4, 0, "e2e4", 3077},
        {kKiwipete, 4, 0, "e2a6", 16342},
        {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 0, "c3d5",
         7377},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, 0, "b4f4", 6673},
        {"8/5pk1/6p1/3R4/5P2/6PK/r7/8 w - - 0 1", 5, 7, "g3g4", 9350},
        {"rnbqkb1r/pppp1ppp/5n2/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 0 1", 4, 1, "f6h5", 1716},
        // The device benchmark's position at the game's depth 2.
        {"rnbqkbnr/pppppppp/8/4nN2/2nNnNnN/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2, 0, "f4h5", 1137},
    };
    for (const Case& c : cases) {
        auto e = makeEngine(c.seed == 0 ? fixedRandom() : sequenceRandom(c.seed));
        e->g_maxfinCnt = std::numeric_limits<int>::max();
        const Result r = searchOnce(*e, c.fen, c.depth);
        EXPECT_EQ(FormatMove(r.move), c.move) << c.fen;
        EXPECT_EQ(r.nodes, c.nodes) << c.fen;
    }
}

TEST(EngineSearch, SliceEndsOnlyAfterTenMilliseconds) {
    auto clock = std::make_shared<FakeClock>();
    clock->stepPerRead = 0.001;
    auto e = makeEngine(fixedRandom(), clock);
    e->g_timeout = 1e9;
    load(*e, kKiwipete);
    ResumableTask task(e->Search(3));
    ASSERT_TRUE(task.resume());
    // The yield came at the first yield test that saw more than 10 ms since the start.
    EXPECT_GT(e->g_timeOfYield - e->g_startTime, 0.01);
    EXPECT_LE(e->g_timeOfYield - e->g_startTime, 0.0125);
}

TEST(EngineSearch, MateAndDrawScores) {
    auto e = makeEngine();
    // Mate in one: the child node has no legal move while in check.
    Result r = searchOnce(*e, "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 2);
    EXPECT_EQ(FormatMove(r.move), "a1a8");
    EXPECT_EQ(r.score, maxEval - 1);
    // Mated at the root: no move, the lowest score.
    r = searchOnce(*e, "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 2);
    EXPECT_EQ(r.move, 0);
    EXPECT_EQ(r.score, minEval);
    // Stalemated at the root: no move, a draw.
    r = searchOnce(*e, "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 2);
    EXPECT_EQ(r.move, 0);
    EXPECT_EQ(r.score, 0);
    // A stalemate a ply down counts as a draw: a queen up, white keeps black able to move.
    const char* nearStalemate = "k7/2Q5/1K6/8/8/8/8/8 w - - 0 1";
    r = searchOnce(*e, nearStalemate, 2);
    EXPECT_GT(r.score, 9750);
    load(*e, nearStalemate);
    ASSERT_TRUE(e->MakeMove(r.move));
    const MoveList replies = allMoves(*e);
    bool canMove = false;
    for (int i = 0; i < replies.count; ++i) canMove = canMove || e->IsLegal(replies.moves[i]);
    EXPECT_TRUE(canMove || e->g_inCheck) << FormatMove(r.move);
}

TEST(EngineSearch, RepetitionIsADraw) {
    auto e = makeEngine();
    load(*e, kStart);
    const char* line[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(e->IsRepDraw()) << i;
        ASSERT_TRUE(e->MakeMove(findMove(*e, line[i])));
    }
    EXPECT_TRUE(e->IsRepDraw());
    // A pawn move since then hides the earlier positions.
    load(*e, kStart);
    const char* line2[] = {"g1f3", "g8f6", "f3g1", "e7e6", "g1f3"};
    for (const char* m : line2) ASSERT_TRUE(e->MakeMove(findMove(*e, m)));
    EXPECT_FALSE(e->IsRepDraw());
}

TEST(EngineSearch, DoNotMoveSquaresScoreZero) {
    auto e = makeEngine();
    // Every white move loses; those of the king on h1 (x 8, y 8) then score exactly 0.
    const char* fen = "kq6/8/8/8/8/8/P7/7K w - - 0 1";
    Result r = searchOnce(*e, fen, 1);
    ASSERT_EQ(moveFrom(r.move), sq("a2"));
    EXPECT_LT(r.score, 0);
    e->g_do_not_move_pieces_on_these_spaces = {{8, 8}};
    r = searchOnce(*e, fen, 1);
    EXPECT_EQ(moveFrom(r.move), sq("h1"));
    EXPECT_EQ(r.score, 0);
}

// The noise tells equal moves apart; it must never make a move that only failed low look
// better than a queen or rook taken for nothing.
TEST(EngineSearch, AHangingQueenOrRookIsTakenWhateverTheNoise) {
    struct Case {
        const char* fen;
        const char* victim;  // the square of the piece that hangs
    };
    const Case cases[] = {
        // A queen within a knight's reach, early in a game.
        {"r1b1kbnr/pppp1ppp/2n5/4p3/4P2q/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 1", "h4"},
        // A queen in front of a pawn, a bishop and the other queen.
        {"rnb1kbnr/pppp1ppp/8/4p3/4P3/3q4/PPP2PPP/RNBQKBNR w KQkq - 0 1", "d3"},
        // Black to move: the white queen strayed next to a knight.
        {"rnbqkb1r/pppp1ppp/5n2/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 0 1", "h5"},
        // A rook on an open file in front of the other rook.
        {"6k1/5ppp/8/8/8/2r5/5PPP/2R3K1 w - - 0 1", "c3"},
        // A rook that wandered into the middle of a full board.
        {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/3r1N2/PPPP1PPP/RNBQK2R w KQkq - 0 1", "d3"},
        // Black to move: a rook left where a bishop sees it.
        {"rn1qkbnr/ppp2ppp/3p4/4p3/2B1P1b1/2N2NPR/PPPP1P1P/R1BQK3 b Qkq - 0 1", "h3"},
    };
    for (const Case& c : cases) {
        for (int depth : {3, 4}) {
            for (unsigned seed = 1; seed <= 12; ++seed) {
                auto e = makeEngine(sequenceRandom(seed));
                e->g_maxfinCnt = std::numeric_limits<int>::max();
                const Result r = searchOnce(*e, c.fen, depth);
                EXPECT_EQ(moveTo(r.move), sq(c.victim)) << c.fen << " depth " << depth << " seed "
                                                        << seed << ": " << FormatMove(r.move);
            }
        }
    }
}

TEST(EngineSearch, MadeMoveLimitKeepsTheLastCompletedDepth) {
    const char* fen = kKiwipete;
    auto full = makeEngine(sequenceRandom(3));
    const Result depth1 = searchOnce(*full, fen, 1);

    auto limited = makeEngine(sequenceRandom(3));
    limited->g_maxfinCnt = 0;
    const Result r = searchOnce(*limited, fen, 3);
    EXPECT_FALSE(limited->g_searchValid);
    EXPECT_EQ(r.move, depth1.move);
}

TEST(EngineSearch, TimeLimitDuringDepthTwoGivesDepthOnesMove) {
    const char* fen = kKiwipete;
    auto counting = std::make_shared<FakeClock>();
    auto first = makeEngine(sequenceRandom(5), counting);
    const Result depth1 = searchOnce(*first, fen, 1);
    const int readsForDepth1 = counting->reads;

    // The clock stands still through depth 1 and then jumps past the limit.
    auto jumping = std::make_shared<FakeClock>();
    auto reads = std::make_shared<int>(0);
    SearchClock clock{[reads, readsForDepth1] { return ++*reads > readsForDepth1 ? 10.0 : 0.0; },
                      {}};
    Engine e(clock, sequenceRandom(5));
    const Result r = searchOnce(e, fen, 2);
    EXPECT_FALSE(e.g_searchValid);
    EXPECT_EQ(r.move, depth1.move);
}

TEST(EngineSearch, LimitDuringDepthOneFindsNoMove) {
    auto e = makeEngine();
    e->g_maxfinCnt = 0;
    e->g_timeout = -1;
    // Only a checking move leads to a zero-window node of depth 1, where the limits are tested.
    Result r = searchOnce(*e, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", 1);
    EXPECT_EQ(r.move, 0);
    r = searchOnce(*e, "k7/8/8/8/8/8/8/K7 w - - 0 1", 1);
    EXPECT_NE(r.move, 0);
}

TEST(EngineSearch, AbandonedSearchIsFreedAndBlocksNothingAfter) {
    auto clock = std::make_shared<FakeClock>();
    clock->stepPerRead = 0.011;
    auto e = makeEngine(fixedRandom(), clock);
    e->g_timeout = 1e9;
    load(*e, kKiwipete);
    {
        ResumableTask task(e->Search(4));
        ASSERT_TRUE(task.resume());
        ASSERT_TRUE(task.resume());
        EXPECT_TRUE(e->searchInProgress());
        // While it is suspended nothing else may use the engine.
        EXPECT_FALSE(e->ResetGame());
        EXPECT_TRUE(e->InitializeFromFen(kStart).isError);
        ResumableTask second(e->Search(2));
        second.runToEnd();
        EXPECT_TRUE(e->searchInProgress());
        EXPECT_GT(e->frameArena().used(), 0u);
    }
    EXPECT_FALSE(e->searchInProgress());
    EXPECT_EQ(e->frameArena().used(), 0u);
    clock->stepPerRead = 0;
    const Result r = searchOnce(*e, kStart, 2);
    EXPECT_NE(r.move, 0);
}

TEST(EngineSearch, TwoEnginesSearchSideBySide) {
    auto c1 = std::make_shared<FakeClock>();
    auto c2 = std::make_shared<FakeClock>();
    c1->stepPerRead = c2->stepPerRead = 0.011;
    auto a = makeEngine(sequenceRandom(1), c1);
    auto b = makeEngine(sequenceRandom(1), c2);
    a->g_timeout = b->g_timeout = 1e9;
    load(*a, kKiwipete);
    load(*b, kKiwipete);
    ResumableTask ta(a->Search(3));
    ResumableTask tb(b->Search(3));
    bool more = true;
    while (more) {
        const bool moreA = ta.resume();  // both engines take a slice each round
        const bool moreB = tb.resume();
        more = moreA || moreB;
    }
    EXPECT_EQ(a->g_foundmove, b->g_foundmove);
    EXPECT_EQ(a->nodeCount, b->nodeCount);

    auto alone = makeEngine(sequenceRandom(1));
    const Result r = searchOnce(*alone, kKiwipete, 3);
    EXPECT_EQ(r.move, a->g_foundmove);
}

TEST(EngineSearch, FailureInsideATaskIsReported) {
    struct Thrower {
        Task<void> run() {
            co_await YieldToResumer{};
            throw std::runtime_error("bridge failed");
        }
    } thrower;
    ResumableTask task(thrower.run());
    EXPECT_TRUE(task.resume());
    EXPECT_FALSE(task.resume());
    EXPECT_TRUE(task.failed());
    EXPECT_EQ(task.message(), "bridge failed");
}

TEST(EngineSearchEnd, FinishWithNoMoveChangesNothing) {
    auto e = makeEngine();
    load(*e, kStart);
    const Snapshot before = snapshot(*e);
    e->finishMoveCallback(0, 0, 1);
    EXPECT_TRUE(snapshot(*e) == before);
    EXPECT_EQ(e->g_foundmove, 0);
    // A move of another position is not put on the board.
    e->finishMoveCallback(GenerateMove(sq("e4"), sq("e5")), 0, 1);
    EXPECT_TRUE(snapshot(*e) == before);
    EXPECT_EQ(e->g_foundmove, 0);
    e->finishMoveCallback(26760, 0, 1);
    EXPECT_EQ(e->g_foundmove, 26760);
    EXPECT_EQ(e->g_board[sq("e4")], colorWhite | piecePawn);
}

}  // namespace
}  // namespace tarvenon::engine::test
