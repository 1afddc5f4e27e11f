#include "game/movequeue.h"

#include <gtest/gtest.h>

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "support/piecefixture.h"
#include "support/positions.h"
#include "support/queuefixture.h"

namespace tarvenon::game {
namespace {

using testing::QueueFixture;
using testing::sq;

constexpr double kFrameMs = 1000.0 / 60;
constexpr Rgb kWhite{1, 1, 1};

// Each scan may run up to one frame after its timer is due.
void expectApart(double earlier, double later, double ms) {
    EXPECT_GE(later - earlier, ms - 1e-9);
    EXPECT_LT(later - earlier, ms + kFrameMs + 1e-9);
}

class MoveQueueTest : public ::testing::Test {
  protected:
    void standardStart() { f.setup(testing::kStandardStart); }
    ChessPiece* at(const char* name) { return f.at(sq(name)); }
    QueueFixture::Bubble bubble(const char* name) { return f.bubbles.at(at(name)); }

    QueueFixture f;
};

TEST_F(MoveQueueTest, ReadyMovesExecuteOneScanApartInQueueOrder) {
    standardStart();
    f.request(sq("e2"), sq("e4"));
    f.request(sq("d7"), sq("d5"));
    ASSERT_EQ(f.executions.size(), 2u);  // rested and legal: each at its own request

    // Premoves while both pawns cool down; their cool-downs end inside a pause, whose scans do
    // nothing.
    f.request(sq("e4"), sq("e5"));
    f.request(sq("d5"), sq("d4"));
    EXPECT_EQ(f.queuedSquares(), (std::vector<Square>{sq("e4"), sq("d5")}));
    f.app.isGamePause = true;
    f.runFor(1500);
    EXPECT_EQ(at("e4")->coolDownTime, 0);
    EXPECT_EQ(at("d5")->coolDownTime, 0);
    f.app.isGamePause = false;
    f.runFor(1000);
    EXPECT_EQ(f.executions.size(), 2u) << "resuming starts no scan";

    // The next trigger: the front move executes now, the other at the next pass.
    f.request(sq("g1"), sq("g3"));  // not legal, joins at the back
    ASSERT_EQ(f.executions.size(), 3u);
    EXPECT_EQ(f.executions[2].to, sq("e5"));
    f.runFor(100);
    EXPECT_EQ(f.executions.size(), 3u);
    f.runFor(100);
    ASSERT_EQ(f.executions.size(), 4u);
    EXPECT_EQ(f.executions[3].to, sq("d4"));
    expectApart(f.executions[2].at, f.executions[3].at, MoveQueue::kNextPassDelayMs);

    f.runFor(2000);
    EXPECT_EQ(f.executions.size(), 4u);
    EXPECT_EQ(f.queuedSquares(), (std::vector<Square>{sq("g1")}));
}

TEST_F(MoveQueueTest, CoolingFrontMoveDoesNotHoldBackReadyOne) {
    standardStart();
    f.request(sq("g1"), sq("f3"));
    f.request(sq("f3"), sq("g5"));  // cooling down, stands at the front
    const double queuedAt = f.now();
    f.request(sq("b1"), sq("c3"));
    ASSERT_EQ(f.executions.size(), 2u);
    EXPECT_EQ(f.executions[1].to, sq("c3"));
    EXPECT_EQ(f.queuedSquares(), (std::vector<Square>{sq("f3")}));

    // The end of its cool-down scans again.
    f.runFor(900);
    EXPECT_EQ(f.executions.size(), 2u);
    f.runFor(130);
    ASSERT_EQ(f.executions.size(), 3u);
    EXPECT_EQ(f.executions[2].to, sq("g5"));
    EXPECT_LT(f.executions[2].at - queuedAt, 1000 + kFrameMs + 1e-9);
}

TEST_F(MoveQueueTest, IllegalMoveWaitsInPlaceUntilAScanFindsItLegal) {
    f.setup({". . . . bk . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", "wn . . . . . . .", "wr . . . wk . . wn"});
    f.request(sq("a1"), sq("a4"));  // blocked by its own knight
    f.request(sq("h1"), sq("g3"));
    EXPECT_EQ(f.queuedSquares(), (std::vector<Square>{sq("a1")}));
    EXPECT_EQ(bubble("a1").place, 1);

    // The blocker moves away; the pass 150 ms later finds the rook's move legal.
    f.runFor(500);
    f.request(sq("a2"), sq("c3"));
    ASSERT_EQ(f.executions.size(), 2u);
    const double cleared = f.executions[1].at;
    EXPECT_EQ(f.queuedSquares(), (std::vector<Square>{sq("a1")}));
    f.runFor(200);
    ASSERT_EQ(f.executions.size(), 3u);
    EXPECT_EQ(f.executions[2].to, sq("a4"));
    expectApart(cleared, f.executions[2].at, MoveQueue::kNextPassDelayMs);
    EXPECT_TRUE(f.queue.queue().empty());
}

TEST_F(MoveQueueTest, MoveExecutingWithinItsRequestIsNumberedAndRecordedByItsRemoval) {
    standardStart();
    f.request(sq("a1"), sq("a3"));  // blocked: stays queued
    ChessPiece* knight = at("b1");
    f.request(sq("b1"), sq("a3"));  // same landing square as the rook: one group, executes now
    ASSERT_EQ(f.executions.size(), 1u);

    // Hidden by its removal and never shown afterwards.
    EXPECT_EQ(f.bubbles.at(knight).place, 0);
    EXPECT_EQ(f.bubbles.at(knight).total, 0);
    EXPECT_EQ(f.bubbles.at(knight).color, kWhite);
    // Its record holds one leaving entry and never its offset.
    const auto& queues = f.record(*knight)->queues;
    ASSERT_EQ(queues.size(), 1u);
    EXPECT_EQ(queues[0].pos, (Square{0, 0}));
    EXPECT_EQ(queues[0].conflictGroupId, -1);
    EXPECT_EQ(queues[0].absoluteTotalPieces, (CountList{0, 0, 0, 0}));
    // The rook is alone again.
    EXPECT_EQ(bubble("a1").total, 1);
    EXPECT_EQ(f.record(*at("a1"))->queues.back().absoluteTotalPieces, (CountList{1, 0, 0, 0}));
}

TEST_F(MoveQueueTest, NumbersAndColoursFollowConflictGroupsAndVisibility) {
    standardStart();
    // While paused only addToFront changes the queue, so nothing executes while it is built.
    f.app.isGamePause = true;
    const int before = f.bubbleUpdates;
    f.request(sq("b1"), sq("c3"));
    EXPECT_TRUE(f.queue.queue().empty()) << "add is dropped in a pause";
    EXPECT_EQ(f.bubbleUpdates, before);
    EXPECT_TRUE(f.record(*at("b1"))->queues.empty());

    // Groups take ids in the order of joining: a1-a4 (1), h1-h4 (2), g8-f6 and f7-f6 with one
    // landing square (3), h7-h5 (4). Each joins at the front.
    auto front = [&](const char* from, const char* to) {
        ChessPiece* p = at(from);
        p->moveQueued = sq(to);
        f.queue.addToFront(*p, sq(to));
    };
    front("a1", "a4");
    front("h1", "h4");
    front("g8", "f6");
    front("f7", "f6");
    front("h7", "h5");
    EXPECT_TRUE(f.executions.empty());
    EXPECT_EQ(f.queuedSquares(),
              (std::vector<Square>{sq("h7"), sq("f7"), sq("g8"), sq("h1"), sq("a1")}));
    EXPECT_EQ(*f.groups.conflictGroup(*at("g8")), 3);
    EXPECT_EQ(*f.groups.conflictGroup(*at("f7")), 3);
    EXPECT_EQ(*f.groups.conflictGroup(*at("h7")), 4);

    EXPECT_EQ(bubble("a1").place, 1);  // alone: white, no number
    EXPECT_EQ(bubble("a1").total, 1);
    EXPECT_EQ(bubble("a1").color, kWhite);
    EXPECT_EQ(bubble("f7").place, 1);
    EXPECT_EQ(bubble("f7").total, 2);
    EXPECT_EQ(bubble("f7").color, (Rgb{0.5, 1, 0.5}));
    EXPECT_EQ(bubble("g8").place, 2);
    EXPECT_EQ(bubble("g8").total, 2);
    EXPECT_EQ(bubble("g8").color, (Rgb{0.5, 1, 0.5}));
    // Every queued piece's record follows the whole queue.
    const QueueEntry& a1 = f.record(*at("a1"))->queues.back();
    EXPECT_EQ(a1.absoluteTotalPieces, (CountList{2, 3, 0, 0}));
    EXPECT_EQ(a1.absolutePiecesAhead, (CountList{2, 3, 0, 0}));
    EXPECT_EQ(a1.conflictGroupId, 1);
    const QueueEntry& g8 = f.record(*at("g8"))->queues.back();
    EXPECT_EQ(g8.pos, (Square{-1, 2}));
    EXPECT_EQ(g8.absolutePiecesAhead, (CountList{0, 3, 0, 0}));
    EXPECT_EQ(g8.relativeConflictAhead, (CountList{0, 2, 0, 0}));
    EXPECT_EQ(g8.relativeConflictTotalPieces, (CountList{0, 2, 0, 0}));
    EXPECT_EQ(f.record(*at("a1"))->queues.size(), 5u) << "each join changed its totals";

    // Black's queued moves hidden: not drawn, not counted in the others' numbers.
    f.model.visiblePlayers[1] = false;
    f.queue.updateBubbleTexts();
    EXPECT_EQ(bubble("g8").place, 0);
    EXPECT_EQ(bubble("g8").total, 0);
    EXPECT_EQ(bubble("a1").place, 1);
    EXPECT_EQ(bubble("a1").total, 1);
    // Recording does not depend on visibility: the same state writes nothing new.
    const auto recorded = f.record(*at("g8"))->queues.size();
    f.queue.logQueues(f.queue.queue(), f.queue.queue());
    EXPECT_EQ(f.record(*at("g8"))->queues.size(), recorded);

    // Hidden moves still execute in their turn, 150 ms apart; the others are blocked.
    f.app.isGamePause = false;
    f.queue.checkIfAnyQueuedMovesCanExecute();
    f.runFor(1000);
    ASSERT_EQ(f.executions.size(), 2u);
    EXPECT_EQ(f.executions[0].to, sq("h5"));
    EXPECT_EQ(f.executions[1].to, sq("f6"));
    expectApart(f.executions[0].at, f.executions[1].at, MoveQueue::kNextPassDelayMs);
    EXPECT_EQ(f.queuedSquares(), (std::vector<Square>{sq("g8"), sq("h1"), sq("a1")}));
}

TEST_F(MoveQueueTest, RemovingAPieceNotQueuedKeepsOrderAndRecords) {
    standardStart();
    f.request(sq("a1"), sq("a3"));
    f.request(sq("h1"), sq("h3"));
    const auto order = f.queuedSquares();
    const auto recorded = f.record(*at("a1"))->queues.size();
    const int updates = f.bubbleUpdates;
    f.queue.remove(*at("e2"));
    EXPECT_EQ(f.queuedSquares(), order);
    EXPECT_GT(f.bubbleUpdates, updates) << "renumbered all the same";
    EXPECT_EQ(f.record(*at("a1"))->queues.size(), recorded) << "no count changed";
    EXPECT_TRUE(f.record(*at("e2"))->queues.empty());

    // Cancelling writes the leaving entry after the one with the offset.
    f.cancel(sq("a1"));
    const auto& queues = f.record(*at("a1"))->queues;
    ASSERT_GE(queues.size(), 2u);
    EXPECT_EQ(queues[queues.size() - 2].pos, (Square{0, -2}));
    EXPECT_EQ(queues.back().pos, (Square{0, 0}));
    EXPECT_EQ(queues.back().conflictGroupId, -1);
    EXPECT_EQ(f.queuedSquares(), (std::vector<Square>{sq("h1")}));
}

TEST_F(MoveQueueTest, NothingExecutesOnceTheGameIsOver) {
    standardStart();
    f.board.gameOver = true;
    f.request(sq("e2"), sq("e4"));
    f.runFor(500);
    EXPECT_TRUE(f.executions.empty());
    EXPECT_EQ(f.queuedSquares(), (std::vector<Square>{sq("e2")}));
}

TEST_F(MoveQueueTest, OnlineHostOrdersEveryReadyMoveInOnePass) {
    standardStart();
    f.model.isOnline = true;
    f.app.isGamePause = true;
    for (const char* from : {"d7", "e2"}) {
        ChessPiece* p = at(from);
        p->moveQueued = p->pos + Square{0, from[1] == '2' ? -2 : 2};
        f.queue.addToFront(*p, *p->moveQueued);
    }
    f.app.isGamePause = false;
    f.queue.checkIfAnyQueuedMovesCanExecute();
    EXPECT_EQ(f.ordered, (std::vector<ChessPiece*>{at("e2"), at("d7")}));
    EXPECT_TRUE(f.executions.empty());
    f.runFor(500);
    EXPECT_EQ(f.ordered.size(), 2u) << "no timer online";
}

TEST_F(MoveQueueTest, SecondAddWithoutCancelKeepsOneEntry) {
    standardStart();
    f.request(sq("a1"), sq("a3"));
    f.request(sq("h1"), sq("h3"));
    // A caller that skips the cancel must not leave a ghost that is counted but never runs.
    ChessPiece* rook = at("a1");
    rook->moveQueued = sq("a4");
    f.queue.add(*rook, sq("a4"));
    EXPECT_EQ(f.queuedSquares(), (std::vector<Square>{sq("h1"), sq("a1")}));
    EXPECT_TRUE(f.groups.spacesOf(*rook)->landingSpaces.contains(sq("a4")));
    EXPECT_EQ(f.groups.group(*f.groups.conflictGroup(*rook)).size(), 1u);
    EXPECT_EQ(bubble("h1").total, 1);
    EXPECT_EQ(f.record(*rook)->queues.back().pos, (Square{0, -3}));
    EXPECT_EQ(f.record(*rook)->queues.back().absoluteTotalPieces, (CountList{2, 0, 0, 0}));
}

TEST_F(MoveQueueTest, GroupsBeyondTheColourTableDrawBlack) {
    standardStart();
    f.app.isGamePause = true;
    for (const char* from : {"a2", "b2", "c2"}) {
        ChessPiece* p = at(from);
        p->moveQueued = p->pos + Square{0, -1};
        f.queue.addToFront(*p, *p->moveQueued);
    }
    struct Case {
        int id;
        Rgb color;
    } cases[] = {{14, {0, 1, 1}}, {15, {1, 0, 1}}, {28, {1, 0, 1}}, {29, {0, 0, 0}}};
    for (const Case& c : cases) {
        for (const char* from : {"a2", "b2"}) {
            f.groups.removePieceFromItsConflictGroup(*at(from));
            f.groups.addToConflictGroup(*at(from), c.id);
        }
        f.queue.updateBubbleTexts();
        EXPECT_EQ(bubble("a2").color, c.color) << c.id;
        EXPECT_EQ(bubble("b2").total, 2);
        EXPECT_EQ(bubble("c2").color, kWhite) << "alone in its group";
    }
}

TEST_F(MoveQueueTest, ResetEmptiesQueueAndGroups) {
    standardStart();
    f.request(sq("a1"), sq("a3"));
    f.queue.reset();
    EXPECT_TRUE(f.queue.queue().empty());
    EXPECT_EQ(f.groups.lowestFreeId(), 1);
}

// The same road with the live pieces: queued moves waiting for a blocker, then passes 150 ms
// apart, and the pieces' own replay records.
TEST(MoveQueueWithPieces, UnblockedMovesExecuteAPassApart) {
    testing::PieceFixture f;
    f.model.queueMoves = true;
    f.setup({". . . . bk . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . wn . . . .", ". . . . . . . .", ". . . . . . . .", "wb . . wr wk . . ."});
    ChessPiece* rook = f.at(sq("d1"));
    ChessPiece* bishop = f.at(sq("a1"));
    ChessPiece* knight = f.at(sq("d4"));
    rook->requestQueueMove(sq("d6"));    // through d4
    bishop->requestQueueMove(sq("g7"));  // through d4 as well
    ASSERT_EQ(f.app.movequeue.queue().size(), 2u);

    knight->requestQueueMove(sq("f5"));
    EXPECT_EQ(f.at(sq("f5")), knight) << "executed within its own request";
    EXPECT_EQ(f.app.movequeue.queue().size(), 2u);
    ASSERT_FALSE(knight->moveData->queues.empty());
    EXPECT_EQ(knight->moveData->queues.size(), 1u);
    EXPECT_EQ(knight->moveData->queues[0].pos, (Square{0, 0}));
    EXPECT_EQ(knight->moveData->queues[0].conflictGroupId, -1);

    f.run(1000.0 / 60 * 8);  // 133 ms
    EXPECT_EQ(f.at(sq("d1")), rook);
    f.run(1000.0 / 60 * 2);
    EXPECT_EQ(f.at(sq("d6")), rook);
    EXPECT_EQ(f.at(sq("a1")), bishop);
    f.run(150);
    EXPECT_EQ(f.at(sq("g7")), bishop);
    EXPECT_TRUE(f.app.movequeue.queue().empty());
    // Queued with its offset, then left.
    ASSERT_EQ(rook->moveData->queues.size(), 3u);
    EXPECT_EQ(rook->moveData->queues[0].pos, (Square{0, -5}));
    EXPECT_EQ(rook->moveData->queues[1].absoluteTotalPieces, (CountList{2, 0, 0, 0}));
    EXPECT_EQ(rook->moveData->queues[2].pos, (Square{0, 0}));
}

}  // namespace
}  // namespace tarvenon::game
