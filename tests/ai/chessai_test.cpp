#include "ai/chessai.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_support.h"
#include "game/chessboard.h"
#include "support/boardfixture.h"
#include "support/positions.h"

namespace tarvenon::ai {
namespace {

using game::ChessPiece;
using game::Square;
using testing::BoardFixture;
using testing::kStandardStart;

struct Request {
    ChessPiece* piece;
    Square target;
    friend bool operator==(const Request&, const Request&) = default;
};

// A controller for black on a board of cell codes, with its requests recorded, a random source
// the test scripts and an engine clock the test controls.
struct AIFixture : BoardFixture {
    AIFixture() : BoardFixture(2) {}

    void start(std::initializer_list<const char*> rows, int difficulty, int player = 2) {
        setup(rows);
        pieces.clear();
        for (auto& p : board.chessPiecesByID)
            if (p->playerOwnershipID == player) pieces.push_back(p.get());
        ai = ChessAI::create(
            {.playerOwnershipID = player, .difficulty = difficulty, .pieces = &pieces}, services());
    }

    ChessAIServices services() {
        return {.chessboard = board,
                .moves = moves,
                .gameModel = model,
                .bridge = bridge,
                .requestQueueMove =
                    [this](ChessPiece& p, Square t) {
                        requests.push_back({&p, t});
                    },
                .gameError = [this](const std::string& title,
                                    const std::string& text) { errors.emplace_back(title, text); },
                .random =
                    [this](int lo, int hi) {
                        draws.emplace_back(lo, hi);
                        return pick ? pick(lo, hi) : lo;
                    }};
    }

    // Frames as the game scene runs them: a step when the last wait has run out, then a slice.
    // Returns the frames (from 1) on which steps ran.
    std::vector<int> runFrames(int frames) {
        std::vector<int> steps;
        for (int f = 1; f <= frames && !errors.size(); ++f) {
            if (counter >= wait) {
                counter = 0;
                wait = ai->update();
                steps.push_back(f);
            } else {
                ++counter;
            }
            if (!errors.empty()) break;
            ai->resumeCoroutineIfSuspended();
        }
        return steps;
    }

    std::shared_ptr<engine::test::FakeClock> clock = std::make_shared<engine::test::FakeClock>();
    std::unique_ptr<engine::Engine> engine =
        engine::test::makeEngine(engine::test::fixedRandom(), clock);
    EngineBridge bridge{*engine, board, moves, model};
    std::vector<ChessPiece*> pieces;
    std::unique_ptr<ChessAI> ai;
    std::vector<Request> requests;
    std::vector<std::pair<std::string, std::string>> errors;
    std::vector<std::pair<int, int>> draws;
    std::function<int(int, int)> pick;
    int counter = 0;
    double wait = 0;
};

TEST(ChessAI, CreateSetsSideAndPaceAndLoadsTheBoard) {
    AIFixture f;
    f.start(kStandardStart, 9);
    EXPECT_EQ(f.ai->type, "ai");
    EXPECT_EQ(f.ai->myTeamLetter, "b");
    EXPECT_EQ(f.ai->myTeamBraskID, 0);
    EXPECT_DOUBLE_EQ(f.ai->updateTimeBottom, 59.4);
    EXPECT_TRUE(f.engine->hasPosition());
    EXPECT_EQ(f.engine->g_toMove, 0);
    EXPECT_EQ(&f.ai->pieces, &f.pieces);

    AIFixture w;
    w.start(kStandardStart, 1, 1);
    EXPECT_EQ(w.ai->myTeamLetter, "w");
    EXPECT_EQ(w.ai->myTeamBraskID, 8);
    EXPECT_EQ(w.engine->g_toMove, 8);

    EXPECT_THROW(
        ChessAI::create({.playerOwnershipID = 2, .difficulty = 3, .pieces = nullptr}, f.services()),
        std::invalid_argument);
}

TEST(ChessAI, PaceByDifficultyInFrames) {
    struct Case {
        int difficulty;
        int framesApart;  // ceil(W) + 1
    } cases[] = {{1, 251}, {2, 211}, {3, 181}, {4, 156}, {5, 133},
                 {6, 113}, {7, 94},  {8, 77},  {9, 61}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        AIFixture f;
        f.start(kStandardStart, c.difficulty);
        f.pick = [](int, int hi) { return hi; };  // the weak-move draw never succeeds
        const std::vector<int> steps = f.runFrames(3 * c.framesApart + 1);
        ASSERT_EQ(steps.size(), 4u);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(steps[i] - steps[i - 1], c.framesApart);
        EXPECT_TRUE(f.errors.empty());
    }
}

TEST(ChessAI, WeakMoveOddsBelowDifficultySix) {
    struct Case {
        int difficulty;
        int high;  // the draw runs from the difficulty to this
        int weak;  // draws that lead to a weak move
    } cases[] = {{1, 10, 7}, {2, 15, 6}, {3, 18, 5}, {4, 20, 4}, {5, 23, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        int weak = 0;
        for (int r = c.difficulty; r <= c.high; ++r) {
            AIFixture f;
            f.start(kStandardStart, c.difficulty);
            const double w = f.ai->updateTimeBottom;
            f.pick = [&](int lo, int hi) {
                if (lo == c.difficulty && hi == c.high) return r;
                return lo;  // every unattacked piece wins its one-in-three draw; shortest wait
            };
            const double wait = f.ai->update();
            ASSERT_EQ(f.draws.front(), (std::pair{c.difficulty, c.high}));
            if (wait < w) {
                ++weak;
                // The wait runs from a quarter of W to W.
                EXPECT_EQ(f.draws.back(),
                          (std::pair{static_cast<int>(std::floor(w * 0.25)), static_cast<int>(w)}));
                EXPECT_EQ(wait, std::floor(w * 0.25));
                ASSERT_EQ(f.requests.size(), 1u);
                EXPECT_EQ(f.requests[0].piece->playerOwnershipID, 2);
                EXPECT_FALSE(f.ai->co) << "a weak move starts no search";
            } else {
                EXPECT_TRUE(f.ai->co) << "no weak move: the search starts";
            }
        }
        EXPECT_EQ(weak, c.weak);
    }
}

TEST(ChessAI, NoWeakMoveFromDifficultySix) {
    for (int d = 6; d <= 9; ++d) {
        AIFixture f;
        f.start(kStandardStart, d);
        f.ai->update();
        // The only draws are none at all: the engine's move is requested at once.
        EXPECT_TRUE(f.draws.empty()) << d;
        ASSERT_EQ(f.requests.size(), 1u) << d;
    }
}

TEST(ChessAI, WeakMoveGoesWhereTheEnemyAttacksMost) {
    AIFixture f;
    // Black's rook on a8 is unattacked; a5 is attacked by the white queen and knight, e8 by
    // the queen alone. The black king stands attacked and does not take part.
    f.start({"br . . . . . . bk", ". . . . . . . .", ". . . . . . . .", ". . . . . . . wq",
             ". . wn . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . wk . . ."},
            1);
    f.pick = [](int lo, int hi) { return lo == 1 && hi == 10 ? 1 : hi; };
    f.ai->update();
    ASSERT_FALSE(f.requests.empty());
    EXPECT_EQ(f.requests[0].piece->pieceType, game::PieceType::Rook);
    EXPECT_EQ(f.requests[0].target, (Square{1, 4}));
}

TEST(ChessAI, KingCaptureFirstAtAnyDifficulty) {
    for (int d : {1, 5, 9}) {
        SCOPED_TRACE(d);
        AIFixture f;
        // The knight on c3 can take the king on d1; the queen could take a rook.
        f.start({". . . . bk . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
                 ". . . . . . . .", ". . bn . . . . .", ". . . . . . . .", "wr . . wk . . . bq"},
                d);
        const double wait = f.ai->update();
        ASSERT_FALSE(f.requests.empty());
        EXPECT_EQ(f.requests[0], (Request{f.at({3, 6}), Square{4, 8}}));
        EXPECT_EQ(wait, f.model.difficultyToBottomTime(d));
        // No weak move and no search at this step.
        EXPECT_FALSE(f.ai->co);
        // The heuristics that follow move at most 2 x ceil(d / 4) pieces.
        EXPECT_LE(f.requests.size(), 1u + 2 * static_cast<unsigned>(std::ceil(d / 4.0)));
    }
}

TEST(ChessAI, KingOfItsOwnTeamAndTakenPiecesAreLeftAlone) {
    AIFixture f;
    f.start({". . . . bk . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . bn . . . . .", ". . . . . . . .", ". . . wk . . . ."},
            9);
    f.at({3, 6})->dying = true;
    EXPECT_FALSE(f.ai->killEnemyKingIfPossible(f.board.board));
    f.ai->requestMoveToSpace(f.at({3, 6}), {4, 8});
    f.ai->requestMoveToSpace(f.at({4, 8}), {4, 7});  // white's king: not ours
    f.ai->requestMoveToSpace(nullptr, {4, 7});
    EXPECT_TRUE(f.requests.empty());
}

TEST(ChessAI, CaptureHeuristicTakesTheFreePieceAndKeepsItsNote) {
    AIFixture f;
    // After the king capture, the bishop on c6 can take a loose white rook on e4 or a
    // defended pawn on a4.
    f.start({". . . . bk . . .", ". . . . . . . .", ". . bb . . . . .", ". . . . . . . .",
             "wp . . . wr . . .", ". wp . . . . . .", ". . . . . . . .", ". . . wk . . . bq"},
            4);
    ChessPiece* bishop = f.at({3, 3});
    f.ai->update();
    const Request capture{bishop, Square{5, 5}};
    EXPECT_THAT(f.requests, ::testing::Contains(capture));
    EXPECT_EQ(bishop->attackingSpace, (Square{5, 5}));
    // The next heuristic run finds the same best target noted and skips the bishop.
    f.requests.clear();
    f.ai->makeSomeAttacks(f.board.board, 1);
    EXPECT_THAT(f.requests, ::testing::Not(::testing::Contains(capture)));
}

TEST(ChessAI, QuietHeuristicMovesToSafeSquares) {
    AIFixture f;
    // The king scores below 0 anywhere (its value weighs a quarter). The knight's candidates
    // (its raw sixteen) on column a are covered by the rook; the others score alike.
    f.start({". bn . . bk . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", "wr . . . wk . . ."},
            9);
    ChessPiece* knight = f.at({2, 1});
    f.ai->makeGoodMoves(f.board.board, 2);
    ASSERT_EQ(f.requests.size(), 1u);
    EXPECT_EQ(f.requests[0].piece, knight);
    EXPECT_THAT(f.requests[0].target,
                ::testing::AnyOf(Square{3, 2}, Square{3, 3}, Square{4, 2}, Square{4, 3}));
    EXPECT_EQ(knight->movingToSpace, f.requests[0].target);
    // With its note on a best square the knight is skipped next time.
    f.requests.clear();
    f.ai->makeGoodMoves(f.board.board, 2);
    EXPECT_TRUE(f.requests.empty());
}

TEST(ChessAI, RecommendedMoveGoesThroughTheRequest) {
    AIFixture f;
    f.start({". . . bq bk . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . wr . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . wk"},
            6);
    f.ai->update();
    EXPECT_THAT(f.requests, ::testing::ElementsAre(Request{f.at({4, 1}), Square{4, 5}}));
    EXPECT_EQ(f.ai->missNewCoNum, 0);
    // The ended search is dropped on the next frame.
    f.ai->resumeCoroutineIfSuspended();
    EXPECT_FALSE(f.ai->co);
}

TEST(ChessAI, RecommendedMoveAsksWhoeverStandsOnTheSourceNow) {
    AIFixture f;
    f.start({". . . bq bk . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . wr . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . wk"},
            6);
    const TableMove move{{4, 1}, {4, 5}};
    ChessPiece* queen = f.at({4, 1});
    // Another own piece took the queen's place: it is asked.
    ChessPiece& knight = f.place(2, 'n', {3, 1});
    game::ChessBoard::setPiece(4, 1, &f.board.board, &knight);
    f.ai->gotRecommendedMove(move);
    // An enemy there, or nobody: nothing is asked.
    game::ChessBoard::setPiece(4, 1, &f.board.board, f.at({4, 5}));
    f.ai->gotRecommendedMove(move);
    game::ChessBoard::setPiece(4, 1, &f.board.board, nullptr);
    f.ai->gotRecommendedMove(move);
    EXPECT_THAT(f.requests, ::testing::ElementsAre(Request{&knight, Square{4, 5}}));
    EXPECT_NE(queen, &knight);
}

TEST(ChessAI, SearchWithoutAMoveRequestsNothingAndStartsAgain) {
    AIFixture f;
    // Stalemate for black in ordinary chess.
    f.start({"bk . . . . . . .", ". . wq . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . wk"},
            7);
    f.ai->update();
    EXPECT_TRUE(f.requests.empty());
    ASSERT_TRUE(f.ai->co);
    EXPECT_TRUE(f.ai->co->failed());
    // The position was reloaded: no engine move is left made on the board.
    EXPECT_FALSE(f.engine->searchInProgress());
    EXPECT_EQ(f.engine->g_moveCount, 0);
    f.ai->update();
    EXPECT_EQ(f.ai->missNewCoNum, 0);
    EXPECT_TRUE(f.errors.empty());
}

TEST(ChessAI, WatchdogOnASlowDevice) {
    AIFixture f;
    // The benchmark position, black to move: a search with many nodes.
    f.start({"br bn bb bq bk bb bn br", "bp bp bp bp bp bp bp bp", ". . . . . . . .",
             ". . . . bn wn . .", ". . bn wn bn wn bn wn", ". . . . . . . .",
             "wp wp wp wp wp wp wp wp", "wr wn wb wq wk wb wn wr"},
            9);
    f.model.highestDifficulty = 9;
    // Every read of the engine's clock costs 20 ms: each slice makes a single move, and the
    // search cannot end within three steps. The engine's own time limit is lifted to see the
    // watchdog alone.
    f.clock->stepPerRead = 0.02;
    f.engine->g_timeout = 1e9;
    const std::vector<int> steps = f.runFrames(400);
    // Steps at frames 1, 62, 123 and 184: the third step that finds the search unfinished.
    EXPECT_THAT(steps, ::testing::ElementsAre(1, 62, 123, 184));
    ASSERT_EQ(f.errors.size(), 1u);
    EXPECT_EQ(f.errors[0].first, "Insufficent Device Speed");
    EXPECT_EQ(f.errors[0].second,
              "Your device cannot run the AI at this high of difficulty. Please upgrade to a newer "
              "device which is able to run the calcuations necessary fast enough. We apologize "
              "for the inconvience.");
    EXPECT_EQ(f.model.highestDifficulty, 8);
    EXPECT_FALSE(f.ai->co);
    EXPECT_TRUE(f.requests.empty());
    EXPECT_FALSE(f.engine->searchInProgress());
}

TEST(ChessAI, SlowSearchThatEndsInTimeIsPlayed) {
    AIFixture f;
    f.start(kStandardStart, 9);
    // Slow, but the search ends before the third step that finds it running.
    f.clock->stepPerRead = 0.0005;
    const std::vector<int> steps = f.runFrames(200);
    EXPECT_TRUE(f.errors.empty());
    ASSERT_FALSE(f.requests.empty());
    EXPECT_EQ(f.requests[0].piece->playerOwnershipID, 2);
    EXPECT_GE(steps.size(), 3u);
}

TEST(ChessAI, NothingAfterTheGameIsOver) {
    AIFixture f;
    f.start(kStandardStart, 1);
    f.board.gameOver = true;
    EXPECT_EQ(f.ai->update(), f.model.difficultyToBottomTime(1));
    EXPECT_TRUE(f.requests.empty());
    EXPECT_TRUE(f.draws.empty());
    EXPECT_FALSE(f.ai->co);
}

TEST(ChessAI, DestroyDropsTheSearch) {
    AIFixture f;
    f.start(kStandardStart, 9);
    f.clock->stepPerRead = 0.006;
    f.ai->update();
    ASSERT_TRUE(f.ai->searchSuspended());
    f.ai->destroy();
    EXPECT_FALSE(f.ai->co);
    EXPECT_FALSE(f.engine->searchInProgress());
    // The next load works again.
    EXPECT_FALSE(f.ai->forceUpdateToBoard().isError);
}

}  // namespace
}  // namespace tarvenon::ai
