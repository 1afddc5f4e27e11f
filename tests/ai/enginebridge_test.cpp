/*
 * Exercises the bridge between the game's board and the chess engine in both directions: a board
 * becomes position text, the engine loads that text, and the move it finds comes back as a pair of
 * board squares. Squares count from 1, columns from the left and rows from the top, so row 8 is
 * rank 1 in the text. A position has to be loaded before the search tests start their coroutine,
 * which they resume slice by slice. Time comes from fake clocks, so the benchmark results follow
 * from set numbers and not from the speed of the machine.
 */
#include "ai/enginebridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_support.h"
#include "support/boardfixture.h"
#include "support/positions.h"

namespace tarvenon::ai {
namespace {

namespace test = engine::test;
using engine::BoardSquare;
using engine::HashKey;
using engine::ResumableTask;
using engine::Task;
using game::Square;
using testing::BoardFixture;
using testing::kStandardStart;

// Member order matters: the bridge keeps to the engine and its hooks reach `cpu` and `lines`, so
// it is declared last and destroyed first.
struct BridgeFixture : BoardFixture {
    BridgeFixture() : BoardFixture(2) {}
    std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
    std::unique_ptr<engine::Engine> engine = test::makeEngine(test::fixedRandom(), clock);
    std::vector<std::string> lines;
    // The bridge's hook calls through this member at each reading, so a derived fixture can
    // replace the clock after the bridge has been built.
    std::function<double()> cpu = [this] { return clock->now; };
    EngineBridge bridge{*engine, board, moves, model,
                        BridgeHooks{.processorSeconds = [this] { return cpu(); },
                                    .print = [this](const std::string& l) { lines.push_back(l); }}};

    // Besides returning the text, the call refreshes the engine's do-not-move list; some tests
    // call it for that effect alone.
    std::string fen(const char* side = "b") { return bridge.boardToFen(board.board, side); }
    const std::vector<BoardSquare>& doNotMove() const {
        return engine->g_do_not_move_pieces_on_these_spaces;
    }
};

TEST(EngineBridge, StartPositionWithEitherSideToMove) {
    BridgeFixture f;
    f.setup(kStandardStart);
    EXPECT_EQ(f.fen("b"), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 0");
    EXPECT_EQ(f.fen("w"), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0");
    EXPECT_TRUE(f.doNotMove().empty());
    // The engine takes the text and plays for the side it names.
    EXPECT_FALSE(f.bridge.setupBraskWithBoard(f.fen("b")).isError);
    EXPECT_EQ(f.engine->g_toMove, kBraskBlack);
}

TEST(EngineBridge, PlacementRunsAndColours) {
    BridgeFixture f;
    f.setup({". . . . bk . . .", ". . . . . . . .", ". . wn . . bp . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", "wr . . . wk . . bq"});
    // Row 3 reads as two empty squares, N, two empty, p, two empty: 2N2p2. White keeps Q through
    // the a1 rook, while black's king has no rook and contributes a dash.
    EXPECT_EQ(f.fen(), "4k3/8/2N2p2/8/8/8/8/R3K2q b Q- - 0 0");
}

// Each king on the board writes its remaining rights, or a dash when it has none; a missing king
// writes nothing. Two kings without rights therefore give "--", and a board without kings leaves
// the field empty.
TEST(EngineBridge, CastlingFieldPerSide) {
    struct Case {
        const char* name;
        std::vector<Square> moved;  // pieces that have moved before
        std::vector<Square> removed;
        const char* castling;
    } cases[] = {
        {"all rights", {}, {}, "KQkq"},
        {"white king moved", {{5, 8}}, {}, "-kq"},
        {"both kings moved", {{5, 8}, {5, 1}}, {}, "--"},
        {"black's h rook moved", {{8, 1}}, {}, "KQq"},
        {"white's a rook gone, black's a rook moved", {{1, 1}}, {{1, 8}}, "Kk"},
        {"black king missing", {}, {{5, 1}}, "KQ"},
        {"no king at all", {}, {{5, 1}, {5, 8}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeFixture f;
        f.setup({"br . . . bk . . br", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
                 ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", "wr . . . wk . . wr"});
        // Moves are marked before pieces are removed, while the squares still hold the pieces to
        // mark.
        for (Square s : c.moved) f.at(s)->moveCount = 1;
        for (Square s : c.removed) {
            // The board tracks its kings apart from the squares, so both records must be cleared.
            // The king's entry goes first because its owner is read from the piece still standing
            // there.
            if (f.at(s)->pieceType == game::PieceType::King)
                f.board.setKing(f.at(s)->playerOwnershipID, nullptr);
            game::ChessBoard::setPiece(s.x, s.y, &f.board.board, nullptr);
        }
        const std::string text = f.fen();
        // The placement differs from case to case, so the comparison starts at the first space,
        // which ends it.
        const std::string tail = text.substr(text.find(' '));
        EXPECT_EQ(tail, std::string(" b ") + c.castling + " - 0 0");
    }
}

TEST(EngineBridge, DoNotMoveListHoldsCoolingPiecesWithQueuedMoves) {
    BridgeFixture f;
    f.setup(kStandardStart);
    // Cooling with a queued move, of either player: listed in scan order.
    f.at({7, 8})->coolDownTime = 2;
    f.at({7, 8})->moveQueued = Square{6, 6};
    f.at({2, 1})->coolDownTime = 0.5;
    f.at({2, 1})->moveQueued = Square{3, 3};
    // Rested with a queued move, and cooling without one: not listed.
    f.at({4, 7})->moveQueued = Square{4, 5};
    f.at({5, 2})->coolDownTime = 3;
    f.fen();
    // The knight on {2, 1} was set up second but comes first, because row 1 is scanned before row
    // 8.
    EXPECT_THAT(f.doNotMove(), ::testing::ElementsAre(BoardSquare{2, 1}, BoardSquare{7, 8}));
    // Every call rebuilds the list.
    f.at({7, 8})->moveQueued.reset();
    f.fen();
    EXPECT_THAT(f.doNotMove(), ::testing::ElementsAre(BoardSquare{2, 1}));
}

TEST(EngineBridge, MoveTextToSquares) {
    using M = std::optional<TableMove>;
    // File e is column 5 and rank 7 is row 9 - 7 = 2, giving {5, 2}; the promotion letter is
    // dropped.
    EXPECT_EQ(EngineBridge::stringMoveToTableMove("e7e8q"), (M{{{5, 2}, {5, 1}}}));
    EXPECT_EQ(EngineBridge::stringMoveToTableMove("e1g1"), (M{{{5, 8}, {7, 8}}}));
    EXPECT_EQ(EngineBridge::stringMoveToTableMove("a8h1"), (M{{{1, 1}, {8, 8}}}));
    for (const char* bad : {"i2a3", "a2i3", "e", "", "e2e9", "E2E4"})
        EXPECT_EQ(EngineBridge::stringMoveToTableMove(bad), std::nullopt) << bad;
}

// The search as the computer opponent runs it: in a resumable task, slice by slice.
std::optional<TableMove> searchInTask(BridgeFixture& f, int depth, int side, int* slices) {
    // Declared before the task, so it outlives the coroutine that writes to it by reference.
    std::optional<TableMove> result;
    auto body = [](EngineBridge& b, int d, int s, std::optional<TableMove>& out) -> Task<void> {
        out = co_await b.getCurrentRecommendedMoveFromBrask(d, s);
    };
    // The count covers resumes that return true; the final one, returning false, is left out.
    ResumableTask task(body(f.bridge, depth, side, result));
    *slices = 0;
    while (task.resume()) ++*slices;
    // A failed task would also leave the result empty, so this check tells a failure from a search
    // that found no move.
    EXPECT_FALSE(task.failed()) << task.message();
    return result;
}

TEST(EngineBridge, RecommendedMoveComesBackAsSquaresAndLeavesThePosition) {
    BridgeFixture f;
    // Black's queen can take a loose rook.
    f.setup({". . . bq bk . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . wr . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . wk"});
    ASSERT_FALSE(f.bridge.setupBraskWithBoard(f.fen("b")).isError);
    // Equal hashes before and after show that the moves tried during the search were taken back.
    const HashKey before = f.engine->SetHash();
    f.clock->stepPerRead = 0.004;  // several slices
    int slices = 0;
    const auto move = searchInTask(f, 2, kBraskBlack, &slices);
    ASSERT_TRUE(move);
    // The queen on d8 takes the rook on d4: rank 4 is row 5.
    EXPECT_EQ(*move, (TableMove{{4, 1}, {4, 5}}));
    EXPECT_GT(slices, 0);
    const HashKey after = f.engine->SetHash();
    EXPECT_EQ(after.hashKeyLow, before.hashKeyLow);
    EXPECT_EQ(after.hashKeyHigh, before.hashKeyHigh);
    EXPECT_EQ(f.engine->g_toMove, kBraskBlack);
}

TEST(EngineBridge, NoMoveFoundGivesNone) {
    BridgeFixture f;
    // Stalemate: every square of black's lone king is covered by the queen.
    f.setup({"bk . . . . . . .", ". . wq . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . wk"});
    ASSERT_FALSE(f.bridge.setupBraskWithBoard(f.fen("b")).isError);
    int slices = 0;
    EXPECT_EQ(searchInTask(f, 1, kBraskBlack, &slices), std::nullopt);
}

TEST(EngineBridge, LoadOfAPositionWithoutTheMoverKingIsAnError) {
    BridgeFixture f;
    f.setup({". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . wk . . ."});
    // Building the text succeeds without a black king; it is the load that reports the error.
    EXPECT_TRUE(f.bridge.setupBraskWithBoard(f.fen("b")).isError);
}

// A processor clock that charges each benchmark search a fixed time by its depth.
struct TimedBenchmark : BridgeFixture {
    explicit TimedBenchmark(std::vector<double> secondsPerDepth) : perDepth(secondsPerDepth) {
        // The bridge reads the clock twice per difficulty: before and after its search.
        cpu = [this] {
            const double t = now;
            // The time is taken before the advance, so a search's first reading gives its start
            // and the second its start plus the cost. At reads = 22 the difficulty is 22 / 2 + 1 =
            // 12, whose intensity 2 picks perDepth[1].
            if (reads % 2 == 0) now += perDepth[model.difficultyToIntensity(reads / 2 + 1) - 1];
            ++reads;
            return t;
        };
    }
    // Seconds charged per search, with depth 1 at index 0; an entry is needed for every intensity
    // the benchmark reaches.
    std::vector<double> perDepth;
    double now = 0;
    int reads = 0;
};

TEST(DeviceBenchmark, ResultIsTheFirstDifficultyFailed) {
    struct Case {
        double depth1, depth2;
        int result;
    } cases[] = {
        {0.1, 0.3, 12},    // passes 1 to 11: highest difficulty 8
        {0.1, 2.3, 5},     // 2.3 s > 2.2 s
        {0.1, 2.57, 5},    // exactly the limit of 4 passes
        {5.0, 0.1, 1},     // slower than difficulty 1 allows
        {0.01, 0.01, 14},  // nothing passes 14
        {0.0, 0.0, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        TimedBenchmark f({c.depth1, c.depth2});
        EXPECT_EQ(f.bridge.getDeviceBenchmark(), c.result);
        // One line is printed per difficulty tried, the failed one included. Stopping here on a
        // mismatch also keeps back() off an empty list.
        ASSERT_EQ(static_cast<int>(f.lines.size()), c.result);
        EXPECT_THAT(f.lines.back(),
                    ::testing::StartsWith("Benchmark failed at " + std::to_string(c.result) +
                                          " difficulty with a time of "));
        // Covers the lines before the last; with a result of 1 there are none. Adding to i avoids
        // the unsigned wrap that size() - 1 would have on an empty list.
        for (std::size_t i = 0; i + 1 < f.lines.size(); ++i)
            EXPECT_THAT(f.lines[i], ::testing::StartsWith("Benchmark succeeded at "));
    }
}

TEST(DeviceBenchmark, ConsoleLineAndRounding) {
    // The second time is chosen to show rounding up to hundredths: rounding to the nearest would
    // print 0.3.
    TimedBenchmark f({0.1, 0.301});
    EXPECT_EQ(f.bridge.getDeviceBenchmark(), 12);
    EXPECT_EQ(f.lines[0],
              "Benchmark succeeded at 1 difficulty with a time of 0.1 secs of 4.155 secs needed "
              "to pass. (Intensity 1)");
    // 0.301 s reads as 0.31 s.
    EXPECT_EQ(f.lines[11],
              "Benchmark failed at 12 difficulty with a time of 0.31 secs of 0.255 secs needed to "
              "pass. (Intensity 2)");
}

TEST(DeviceBenchmark, RunsTheRealSearchOnTheBenchmarkPosition) {
    BridgeFixture f;
    f.bridge.testBrask(kBenchmarkPosition, 2);
    EXPECT_NE(f.engine->g_foundmove, 0);
    EXPECT_GT(f.engine->nodeCount, 0);
    // With a clock that never moves every difficulty up to 13 passes.
    EXPECT_EQ(f.bridge.getDeviceBenchmark(), 14);
}

TEST(DeviceBenchmark, HighestDifficultyAndStoredValue) {
    // The highest difficulty is the benchmark result minus 4, without clamping: 12 gives 8, 1
    // gives -3 and 14 gives 10. A result of 4 gives a genuine 0.
    EXPECT_EQ(EngineBridge::highestDifficultyForBenchmark(12), 8);
    EXPECT_EQ(EngineBridge::highestDifficultyForBenchmark(4), 0);
    EXPECT_EQ(EngineBridge::highestDifficultyForBenchmark(1), -3);
    EXPECT_EQ(EngineBridge::highestDifficultyForBenchmark(14), 10);
    // 0 without the measured mark is "never measured"; a measured 0 stays a measurement.
    EXPECT_EQ(storedBenchmark(0, false), std::nullopt);
    EXPECT_EQ(storedBenchmark(0, true), 0);
    // A value other than 0 counts as measured even without the mark.
    EXPECT_EQ(storedBenchmark(-2, false), -2);
    EXPECT_EQ(storedBenchmark(8, true), 8);
}

}  // namespace
}  // namespace tarvenon::ai
