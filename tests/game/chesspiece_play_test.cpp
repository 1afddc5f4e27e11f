// Scenarios of pieces on the headless backend: drags, the queue, slides and cool-downs on the
// virtual clock, captures, pause, and pieces that leave the game.

#include <gtest/gtest.h>

#include <cmath>

#include "game/arrow.h"
#include "game/chesspiece.h"
#include "game/logs.h"
#include "game/movequeue.h"
#include "game/pieceview.h"
#include "support/pieceplay.h"
#include "support/positions.h"

namespace tarvenon::game {
namespace {

using testing::PieceFixture;
using testing::SmallGame;
using testing::sq;

// The handle is valid while some object holds the focus of this touch, whichever object that is.
// The drag tests use it after a refusal or an abandoned drag, where a focus left behind would keep
// catching the finger's later events.
bool focused(PieceFixture& f, long id = 1) {
    return f.app.platform->input.focus(id).isValid();
}

// Follows one move from the press to the end of its cool-down. The run calls add up on one virtual
// clock: 200, 450, 850, 2450 and 5050 ms after the release. Changing one of them shifts every
// later check.
TEST(PiecePlay, DragToALegalSquareQueuesExecutesSlidesAndCoolsDown) {
    SmallGame f;
    ChessPiece* pawn = f.at(sq('e', 2));
    ASSERT_TRUE(pawn);
    const auto start = pawn->getTopGroup();
    // The group handle is live and its y changes with the slide, so the starting height has to be
    // copied out before the drag.
    const double fromY = start.y();

    f.press(sq('e', 2));
    EXPECT_TRUE(pawn->selected);
    EXPECT_TRUE(pawn->view()->currentSquare().isVisible());
    f.moveTo(sq('e', 4));
    EXPECT_TRUE(pawn->view()->hoverSquare().isVisible());
    f.release(sq('e', 4));

    // Rested and legal: it executes within the request.
    EXPECT_FALSE(pawn->selected);
    EXPECT_FALSE(pawn->view()->currentSquare().isVisible());
    EXPECT_EQ(f.at(sq('e', 4)), pawn);
    EXPECT_EQ(f.at(sq('e', 2)), nullptr);
    EXPECT_EQ(pawn->pos, sq('e', 4));
    EXPECT_FALSE(pawn->moveQueued);
    EXPECT_TRUE(f.app.movequeue.queue().empty());
    EXPECT_EQ(pawn->moveCount, 1);
    EXPECT_NEAR(pawn->coolDownTime, 5, 0.05);

    // The slide takes 70 x 5 + 50 ms; the bar shows when it ends.
    const double toY = pawn->boardPositionToGamePosition(sq('e', 4)).y;
    EXPECT_FALSE(pawn->view()->pieceTimeRect().isVisible());
    f.run(200);
    // Going up the board means a smaller y. At 200 of 400 ms the pawn must lie strictly between
    // both squares, which shows that it slides and does not jump. The next check, at 450 ms, finds
    // it exactly on the target.
    EXPECT_LT(start.y(), fromY);
    EXPECT_GT(start.y(), toY);
    f.run(250);
    EXPECT_DOUBLE_EQ(start.y(), toY);
    EXPECT_TRUE(pawn->view()->pieceTimeRect().isVisible());
    // Lifted at once, settled from 380 ms over 400 ms.
    EXPECT_GT(start.xScale(), 1);
    // The settling ends at 380 + 400 = 780 ms. This run reaches 850 ms, so scale and alpha can be
    // compared exactly.
    f.run(400);
    EXPECT_DOUBLE_EQ(start.xScale(), 1);
    EXPECT_DOUBLE_EQ(start.alpha(), 1);

    // The cool-down runs down on the clock and the bar with it.
    f.run(1600);
    // 2450 ms have passed since the move, so about 5 - 2.45 = 2.55 s remain, which the tolerance
    // of 0.1 around 2.6 admits.
    EXPECT_NEAR(pawn->coolDownTime, 2.6, 0.1);
    EXPECT_LT(pawn->view()->pieceTimeRect().yScale(), 0.6);
    f.run(2600);
    EXPECT_EQ(pawn->coolDownTime, 0);
    EXPECT_EQ(pawn->view()->pieceTimeRect().alpha(), 0);

    // The record holds the set-up placement and the move.
    ASSERT_EQ(pawn->moveData->moves.size(), 2u);
    EXPECT_TRUE(pawn->moveData->moves[0].noCoolDown);
    EXPECT_EQ(pawn->moveData->moves[1].square, sq('e', 4));
    EXPECT_FALSE(pawn->moveData->moves[1].noAnimation);
}

// The press arrives in screen coordinates while the marker lives in the board's own, so a turn of
// the board must be undone on the way in. Without that, a drag towards e4 would be read as one in
// the opposite direction.
TEST(PiecePlay, DragsLandOnTheRightSquareOnATurnedBoard) {
    SmallGame f;
    f.gameGroup.group.setRotation(180);
    ChessPiece* pawn = f.at(sq('e', 2));
    f.press(sq('e', 2));
    f.moveTo(sq('e', 3));
    // The marker sits one square up the board, which is down the screen.
    EXPECT_DOUBLE_EQ(pawn->view()->hoverSquare().y(), -PieceFixture::kSquare);
    EXPECT_GT(f.screenOf(sq('e', 3)).y, f.screenOf(sq('e', 2)).y);
    f.moveTo(sq('e', 4));
    f.release(sq('e', 4));
    EXPECT_EQ(f.at(sq('e', 4)), pawn);
}

// From e2 the square e5 is three steps ahead, beyond the pawn's reach even later on. Such a target
// gets no marker and no place in the queue, even for a moment, and the release must also give the
// touch focus back.
TEST(PiecePlay, ADragToASquareThePieceCannotReachIsRefused) {
    SmallGame f;
    ChessPiece* pawn = f.at(sq('e', 2));
    f.press(sq('e', 2));
    f.moveTo(sq('e', 5));
    EXPECT_FALSE(pawn->view()->hoverSquare().isVisible());
    f.release(sq('e', 5));
    EXPECT_EQ(f.at(sq('e', 2)), pawn);
    EXPECT_FALSE(pawn->moveQueued);
    EXPECT_TRUE(f.app.movequeue.queue().empty());
    EXPECT_EQ(pawn->moveCount, 0);
    EXPECT_FALSE(focused(f));
    // The single entry is the set-up placement; a refused drag adds nothing to the record.
    EXPECT_EQ(pawn->moveData->moves.size(), 1u);
}

// Plays the same blocked rook move with the switch off and on. Most checks compare with queueMoves
// itself, so one body covers both outcomes: off, the drag is refused; on, it waits until the path
// is free.
TEST(PiecePlay, QueuedMovesSwitchDecidesWhetherABlockedMoveWaits) {
    for (bool queueMoves : {false, true}) {
        SCOPED_TRACE(queueMoves);
        SmallGame f({.queueMoves = queueMoves});
        ChessPiece* rook = f.at(sq('a', 1));
        ChessPiece* knight = f.at(sq('a', 2));

        // The knight stands in the way: not legal now, possibly legal later.
        f.press(sq('a', 1));
        f.moveTo(sq('a', 4));
        EXPECT_EQ(rook->view()->hoverSquare().isVisible(), queueMoves);
        if (queueMoves) {
            // Yellow marks a target that is possible but not legal yet. A target legal at once
            // gets a different fill, as the hover test further down shows.
            EXPECT_EQ(rook->view()->hoverSquare().fillColor(), (platform::Color{1, 1, 0, 1}));
            EXPECT_EQ(rook->view()->hoverLine().strokeColor(), (platform::Color{0.75, 0.75, 0, 1}));
        }
        f.release(sq('a', 4));
        EXPECT_EQ(rook->moveQueued.has_value(), queueMoves);
        EXPECT_EQ(f.app.movequeue.contains(*rook), queueMoves);
        // Queued or not, the rook must still stand on a1, since waiting changes nothing on the
        // board.
        EXPECT_EQ(f.at(sq('a', 1)), rook);
        f.run(1000);
        if (queueMoves) {
            EXPECT_GT(rook->view()->arrow().line.alpha(), 0.9);
        }

        // The knight leaves; the waiting rook goes at the queue's next pass.
        f.drag(sq('a', 2), sq('b', 4));
        EXPECT_EQ(f.at(sq('b', 4)), knight);
        // The knight's own move runs within its drag, but the rook needs a pass of the queue,
        // which comes with the clock. Without this run the rook would still be on a1.
        f.run(200);
        EXPECT_EQ(f.at(sq('a', 4)) == rook, queueMoves);
        EXPECT_TRUE(f.app.movequeue.queue().empty());
    }
}

TEST(PiecePlay, DraggingOffTheBoardCancelsTheQueuedMove) {
    SmallGame f({.queueMoves = true});
    ChessPiece* rook = f.at(sq('a', 1));
    f.drag(sq('a', 1), sq('a', 4));
    ASSERT_TRUE(rook->moveQueued);
    // Row 10 lies outside the eight rows, so this release names no square at all. It has to clear
    // both the piece's target and its place in the queue.
    f.drag(sq('a', 1), {1, 10});
    EXPECT_FALSE(rook->moveQueued);
    EXPECT_FALSE(f.app.movequeue.contains(*rook));
    // A cancellation is recorded as an entry of its own, with square (0, 0), which no board square
    // uses. A reader of the record can so tell it from a new target.
    EXPECT_EQ(rook->moveData->queues.back().pos, (Square{0, 0}));
}

// One second after its move the pawn still has about 4 s to rest. With premoves off, the touch is
// turned away with the do-not feedback; with them on, the drag is taken and its target kept until
// the rest is over.
TEST(PiecePlay, PremovesSwitchDecidesWhatACoolingPieceAccepts) {
    for (bool premoves : {false, true}) {
        SCOPED_TRACE(premoves);
        SmallGame f({.premoves = premoves});
        ChessPiece* pawn = f.at(sq('e', 2));
        f.drag(sq('e', 2), sq('e', 4));
        f.run(1000);
        ASSERT_GT(pawn->coolDownTime, 0);

        f.press(sq('e', 4));
        EXPECT_EQ(pawn->selected, premoves);
        // The feedback is read after one frame and must be gone 300 ms after the release.
        f.app.platform->frame();
        if (!premoves) {
            // The do-not feedback, on every touch event.
            EXPECT_DOUBLE_EQ(pawn->view()->piece().alpha(), 0.5);
            EXPECT_GT(pawn->view()->doNot().alpha(), 0);
            EXPECT_DOUBLE_EQ(pawn->view()->pieceTimeRect().strokeWidth(), 2);
        }
        f.moveTo(sq('e', 5));
        f.release(sq('e', 5));
        EXPECT_EQ(pawn->moveQueued.has_value(), premoves);
        EXPECT_EQ(f.at(sq('e', 4)), pawn);
        f.run(300);
        EXPECT_DOUBLE_EQ(pawn->view()->piece().alpha(), 1);
        EXPECT_EQ(pawn->view()->doNot().alpha(), 0);

        // The premove waits for the end of the cool-down and goes at once.
        while (pawn->coolDownTime > 0) f.app.platform->frame();
        EXPECT_EQ(f.at(sq('e', 5)) == pawn, premoves);
    }
}

// The capture takes effect on the board within the drag, while its animation waits for the queen
// to arrive. The first half checks state and record with the clock untouched, the second half the
// animation.
TEST(PiecePlay, ACaptureKillsTheTakenPieceWithItsAnimationAndRecords) {
    SmallGame f;
    ChessPiece* queen = f.at(sq('d', 1));
    ChessPiece* victim = f.at(sq('d', 7));
    f.drag(sq('d', 1), sq('d', 7));

    EXPECT_EQ(f.at(sq('d', 7)), queen);
    EXPECT_TRUE(victim->dying);
    EXPECT_FALSE(f.app.movequeue.contains(*victim));
    const auto top = victim->getTopGroup();
    EXPECT_DOUBLE_EQ(top.alpha(), 0.5);
    // The last child of a group is drawn on top, so the dying piece is shown above the others.
    EXPECT_EQ(top.indexInParent(), top.parent().numChildren() - 1);

    // The record is in the replay log, with the death drawn from it.
    const auto& pieces = f.app.logs.getReplayLog()->pieces;
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), victim->moveData), pieces.end());
    EXPECT_TRUE(victim->moveData->animateDeath.value_or(false));
    EXPECT_EQ(victim->moveData->deathTime, f.board.getGameTime());
    // The directions may have either sign, so the absolute values are compared. A missing value
    // counts as 0 and fails.
    EXPECT_EQ(std::abs(victim->moveData->directionX.value_or(0)), 1);
    EXPECT_EQ(std::abs(victim->moveData->directionR.value_or(0)), 1);
    const double gx = victim->moveData->gameGroupXChange.value_or(0);
    EXPECT_GE(std::abs(gx), 0.625);
    EXPECT_LE(std::abs(gx), 1.25);

    // The fling and the board shake start once the mover has slid (T = 400 ms).
    f.run(300);
    // At 300 ms the queen is still sliding, so neither the taken piece nor the board, resting at x
    // = 160, may have moved. At 600 ms both must have.
    EXPECT_DOUBLE_EQ(top.xScale(), 1);
    EXPECT_DOUBLE_EQ(f.gameGroup.group.x(), 160);
    f.run(300);
    EXPECT_GT(top.xScale(), 1);
    EXPECT_NE(f.gameGroup.group.x(), 160);
    EXPECT_EQ(victim->getBottomGroup().alpha(), 0);
    // The clock stands at 600 ms. This run goes to 1980 ms and the next to 2020 ms, so the groups
    // have to be removed between these two times.
    f.run(1380);
    EXPECT_TRUE(top.isValid());
    f.run(40);
    EXPECT_FALSE(top.isValid());
    EXPECT_FALSE(victim->getBottomGroup().isValid());
}

// The pause must hold back game time and not merely hide it. Slide and cool-down have to go on
// from the same point, however long the break was.
TEST(PiecePlay, PauseFreezesCoolDownsAndSlides) {
    SmallGame f;
    ChessPiece* pawn = f.at(sq('e', 2));
    f.drag(sq('e', 2), sq('e', 4));
    f.run(200);
    // The height is read before the pause, the remaining cool-down after the first paused frame.
    // The slide may therefore not advance even in that frame.
    const double y = pawn->getTopGroup().y();
    f.pause();
    f.app.platform->frame();
    const double left = pawn->coolDownTime;
    f.run(3000);
    EXPECT_DOUBLE_EQ(pawn->getTopGroup().y(), y);
    EXPECT_DOUBLE_EQ(pawn->coolDownTime, left);
    f.resume();
    f.run(300);
    EXPECT_DOUBLE_EQ(pawn->getTopGroup().y(), pawn->boardPositionToGamePosition(sq('e', 4)).y);
    // Without the break, 200 + 300 + 4000 = 4500 ms have passed, leaving about half a second. Had
    // the 3000 paused ms counted, the rest would be long over here. The last 600 ms bring the
    // total to 5100 ms.
    f.run(4000);
    EXPECT_GT(pawn->coolDownTime, 0);
    f.run(600);
    EXPECT_EQ(pawn->coolDownTime, 0);
}

// A piece can be dragged while an earlier move of its own still waits. When that move goes
// through, the piece starts to cool, and the drag in progress was begun from a square it has left,
// so it has to end by itself.
TEST(PiecePlay, ADragIsAbandonedWhenThePieceStartsCoolingMidDrag) {
    SmallGame f({.queueMoves = true});
    ChessPiece* rook = f.at(sq('a', 1));
    f.drag(sq('a', 1), sq('a', 4));
    ASSERT_TRUE(rook->moveQueued);

    f.press(sq('a', 1));
    f.moveTo(sq('b', 1));
    ASSERT_TRUE(rook->selected);
    // The knight clears the way; the rook's queued move executes under the finger.
    f.at(sq('a', 2))->requestQueueMove(sq('b', 4));
    f.run(200);
    ASSERT_EQ(f.at(sq('a', 4)), rook);
    EXPECT_FALSE(rook->selected);
    EXPECT_FALSE(rook->view()->currentSquare().isVisible());
    EXPECT_FALSE(rook->view()->hoverSquare().isVisible());
    EXPECT_FALSE(focused(f));
    // The finger lifts only now. The late release must not queue b1, which was the drag's last
    // target.
    f.release(sq('b', 1));
    EXPECT_FALSE(rook->moveQueued);
    EXPECT_EQ(f.at(sq('a', 4)), rook);
}

// The queen takes the king while another piece is held. The drag must end within the same request
// that ends the game, so no time is run between the capture and the checks.
TEST(PiecePlay, ADragIsAbandonedWhenTheGameEndsMidDrag) {
    PieceFixture f;
    // The first row of the diagram is rank 8 and the last rank 1. The d file is empty between
    // queen and king, so the capture is legal at once.
    f.setup({
        ". . . bk . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . wp . . .",
        ". . . wq . . . wk",
    });
    ChessPiece* pawn = f.at(sq('e', 2));
    f.press(sq('e', 2));
    f.moveTo(sq('e', 3));
    ASSERT_TRUE(pawn->selected);
    f.at(sq('d', 1))->requestQueueMove(sq('d', 8));
    ASSERT_TRUE(f.board.gameOver);
    ASSERT_EQ(f.kingCaptures.size(), 1u);
    EXPECT_FALSE(pawn->selected);
    EXPECT_FALSE(pawn->view()->currentSquare().isVisible());
    EXPECT_FALSE(focused(f));
    f.release(sq('e', 3));
    EXPECT_FALSE(pawn->moveQueued);
    // Later touches do nothing at all.
    f.drag(sq('e', 2), sq('e', 4));
    EXPECT_FALSE(pawn->selected);
    EXPECT_EQ(f.at(sq('e', 2)), pawn);
}

// Covers three ways for a piece to go: promotion, capture and teardown. What they share is that
// nothing started earlier, be it a queued move, a flash or an animation, may act on the piece
// afterwards.
TEST(PiecePlay, DestroyedPiecesStopActing) {
    PieceFixture f;
    // Has to be on for the black pawn below, whose second request comes while it is still cooling.
    f.model.premoves = true;
    f.setup({
        "bk . . . . . . .",
        ". wp . bp . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . wq . . . wk",
    });
    // Promotion: the pawn goes without animation and a queen slides onto b8.
    ChessPiece* pawn = f.at(sq('b', 7));
    pawn->requestQueueMove(sq('b', 8));
    // The promotion puts a new object on b8, so the board must be asked again; the old pointer
    // still refers to the pawn that was removed.
    ChessPiece* queen = f.at(sq('b', 8));
    ASSERT_TRUE(queen && queen != pawn);
    EXPECT_EQ(queen->pieceType, PieceType::Queen);
    EXPECT_FALSE(pawn->getTopGroup().isValid());
    EXPECT_EQ(pawn->moveData->animateDeath, false);
    EXPECT_FALSE(f.app.movequeue.contains(*pawn));
    EXPECT_GT(queen->coolDownTime, 0);

    // A cooling piece with a premove and a check flash under way is taken.
    ChessPiece* black = f.at(sq('d', 7));
    black->requestQueueMove(sq('d', 5));
    // The step to d5 was made at once and started the cool-down, so this one can only wait as a
    // premove.
    black->requestQueueMove(sq('d', 4));
    ASSERT_TRUE(f.app.movequeue.contains(*black));
    black->freakOutBecauseYouAreInCheck();
    f.at(sq('d', 1))->requestQueueMove(sq('d', 5));
    ASSERT_TRUE(black->dying);
    EXPECT_FALSE(f.app.movequeue.contains(*black));
    // 6 s outlast the 5 s cool-down, the flash and the death animation. A premove still alive
    // would have put the pawn on d4 by now.
    f.run(6000);
    EXPECT_EQ(f.at(sq('d', 4)), nullptr);
    EXPECT_FALSE(black->view()->currentSquare().isValid());

    // The teardown: every piece goes at once and records it.
    std::vector<ChessPiece*> standing;
    // The pointers are collected first because the teardown empties the boards. They are read
    // again afterwards, so a piece and its record must outlast its display groups.
    f.board.forEachPieceOnBoard([&](ChessPiece& p) { standing.push_back(&p); });
    f.board.destroyAllBoards();
    for (ChessPiece* p : standing) {
        EXPECT_FALSE(p->getTopGroup().isValid());
        EXPECT_EQ(p->moveData->animateDeath, false);
        EXPECT_TRUE(p->moveData->deathTime);
    }
    f.run(6000);
    // Zero transitions also means that no fade or slide is left running for a group that no longer
    // exists.
    EXPECT_EQ(f.app.platform->transition.count(), 0);
}

// Moves one drag over each sort of target in turn: legal now, possible later, out of reach, off
// the board, and back home. The marker has to follow each change, and the drag itself must survive
// the squares that show none.
TEST(PiecePlay, HoverShowsLegalAndPossibleMovesAndAReleaseOnTheOwnSquareSelects) {
    SmallGame f({.queueMoves = true});
    ChessPiece* rook = f.at(sq('a', 1));
    f.press(sq('a', 1));
    EXPECT_FALSE(rook->view()->hoverSquare().isVisible());
    f.moveTo(sq('c', 1));
    EXPECT_TRUE(rook->view()->hoverSquare().isVisible());
    EXPECT_EQ(rook->view()->hoverSquare().fillColor(), (platform::Color{0.6f, 1, 0, 1}));
    EXPECT_GT(rook->view()->hoverLine().strokeWidth(), 10);
    // From a1 to c1 is two squares, so the line is scaled to 2 and turned from upright to
    // sideways.
    EXPECT_DOUBLE_EQ(rook->view()->hoverLine().yScale(), 2);
    EXPECT_DOUBLE_EQ(rook->view()->hoverLine().rotation(), 90);
    f.moveTo(sq('a', 4));
    EXPECT_EQ(rook->view()->hoverSquare().fillColor(), (platform::Color{1, 1, 0, 1}));
    f.moveTo(sq('b', 3));
    EXPECT_FALSE(rook->view()->hoverSquare().isVisible());
    f.moveTo({0, 8});
    EXPECT_FALSE(rook->view()->hoverSquare().isVisible());
    f.moveTo(sq('a', 1));
    f.release(sq('a', 1));
    // A release on the starting square counts as a tap on the piece and not as a move.
    ASSERT_EQ(f.tapped.size(), 1u);
    EXPECT_EQ(f.tapped[0], rook);
    EXPECT_FALSE(rook->moveQueued);
}

// Without another piece selected, a drag of two squares is an ordinary move, as the first test
// shows. With one selected, a drag to e3, one square away, still holds, while e4, two away, drops
// it. The release after that is neither a move nor a tap.
TEST(PiecePlay, WhileAPieceIsTapSelectedADragFarAwayIsAbandoned) {
    SmallGame f;
    ChessPiece* pawn = f.at(sq('e', 2));
    f.gameGroup.pieceSelected = f.at(sq('a', 1));
    f.press(sq('e', 2));
    f.moveTo(sq('e', 3));
    EXPECT_TRUE(pawn->selected);
    f.moveTo(sq('e', 4));
    EXPECT_FALSE(pawn->selected);
    EXPECT_FALSE(focused(f));
    f.release(sq('e', 4));
    EXPECT_FALSE(pawn->moveQueued);
    EXPECT_EQ(f.at(sq('e', 2)), pawn);
    EXPECT_TRUE(f.tapped.empty());
}

TEST(PiecePlay, PiecesOfOtherControlsTakeNoTouches) {
    SmallGame f({.controls = std::array{0, 3, 0, 0}});
    f.model.controls = {0, 0, 0, 0};
    ChessPiece* black = f.at(sq('d', 7));
    f.drag(sq('d', 7), sq('d', 5));
    EXPECT_FALSE(black->selected);
    EXPECT_EQ(f.at(sq('d', 7)), black);
}

// King and attacking rook flash in step: shown at 0 ms, hidden by 310, shown again by 570 and
// hidden by 870.
TEST(PiecePlay, CheckWarningsFlashTheSquareAndTheKillLine) {
    SmallGame f;
    ChessPiece* king = f.at(sq('a', 8));
    ChessPiece* rook = f.at(sq('h', 8));
    king->freakOutBecauseYouAreInCheck();
    rook->showYouCanKillKingAt(sq('a', 8));
    const platform::Color red{1, 0, 0, 1};
    struct Step {
        double at;
        bool shown;
    } steps[] = {{0, true}, {310, false}, {570, true}, {870, false}};
    double t = 0;
    for (const auto& s : steps) {
        // The times in the table count from the start, so the clock advances by the difference: 0,
        // 310, 260, then 300 ms.
        f.run(s.at - t);
        t = s.at;
        SCOPED_TRACE(s.at);
        EXPECT_EQ(king->view()->currentSquare().isVisible(), s.shown);
        EXPECT_EQ(king->view()->currentSquare().fillColor() == red, s.shown);
        EXPECT_EQ(rook->view()->killKingLine().isVisible(), s.shown);
    }
    // From file 8 to file 1 is a distance of seven squares.
    EXPECT_DOUBLE_EQ(rook->view()->killKingLine().yScale(), 7);
    EXPECT_DOUBLE_EQ(rook->view()->killKingLine().rotation(), 90);

    king->logFreakOut(sq('a', 8), true);
    rook->logFreakOut(sq('a', 8));
    EXPECT_TRUE(king->moveData->freakOuts.back().no);
    EXPECT_FALSE(rook->moveData->freakOuts.back().no);
    EXPECT_EQ(rook->moveData->freakOuts.back().x, 1);
}

// Picture and queue number undo the board's turn exactly, while the cool-down bar follows in
// quarter turns. At 44.9 degrees it stays at 0; at 45 it goes to -90.
TEST(PiecePlay, PiecesStayUprightWhenTheBoardTurns) {
    SmallGame f;
    ChessPiece* pawn = f.at(sq('e', 2));
    struct Case {
        double board, bar;
    } cases[] = {{0, 0}, {180, -180}, {45, -90}, {44.9, 0}, {-90, 90}};
    for (const auto& c : cases) {
        f.gameGroup.group.setRotation(c.board);
        // Called directly, so that the new angle is applied without running the clock.
        pawn->enterframe();
        EXPECT_DOUBLE_EQ(pawn->view()->piece().rotation(), -c.board);
        EXPECT_DOUBLE_EQ(pawn->view()->queuePositionText().rotation(), -c.board);
        EXPECT_DOUBLE_EQ(pawn->view()->coolDownGroup().rotation(), c.bar) << c.board;
    }
}

TEST(PiecePlay, TheBubbleNumbersQueuedMovesAndGroupThreeUnlocksQueueMaster) {
    SmallGame f({.controls = std::array{0, 2, 0, 0}, .queueMoves = true});
    ChessPiece* rook = f.at(sq('a', 1));
    rook->requestQueueMove(sq('a', 4));
    rook->setBubbleText(2, 3, colors[2]);
    EXPECT_EQ(rook->view()->queuePositionText().text(), "2");
    EXPECT_EQ(rook->relativeQueuePlace(), 2);
    EXPECT_EQ(rook->view()->arrow().color, colors[2]);
    // Place 2 gives the arrow the number -0.2.
    EXPECT_DOUBLE_EQ(rook->view()->arrow().number, -0.2);
    EXPECT_EQ(f.unlocked, std::vector<std::string>{"Queue-Master"});
    f.run(1000);
    EXPECT_DOUBLE_EQ(rook->view()->queuePositionCircle().alpha(), 1);

    // A move alone in its group needs no number, so the bubble fades out; its arrow stays fully
    // visible.
    rook->setBubbleText(1, 1, Rgb{1, 1, 1});
    f.run(1000);
    EXPECT_DOUBLE_EQ(rook->view()->queuePositionCircle().alpha(), 0);
    EXPECT_DOUBLE_EQ(rook->view()->arrow().line.alpha(), 1);

    // The computer's pieces earn nothing.
    ChessPiece* black = f.at(sq('h', 8));
    black->moveQueued = sq('h', 2);
    black->setBubbleText(1, 2, colors[2]);
    EXPECT_EQ(f.unlocked.size(), 1u);
}

// The second diagram holds the seconds left for the piece in the same cell: 0 for the black king,
// 5 for the white king and 2 for the rook.
TEST(PiecePlay, ARestoredCoolDownContinuesWhereItStood) {
    PieceFixture f;
    f.setup({". . . . bk . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . wk . wr ."},
            {". . . . 0 . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . 5 . 2 ."});
    ChessPiece* rook = f.at(sq('g', 1));
    EXPECT_NEAR(rook->coolDownTime, 2, 1e-9);
    // With 2 of 5 s left the bar stands just above two fifths of its height, and it is visible
    // from the start, with no slide to wait for.
    EXPECT_NEAR(rook->view()->pieceTimeRect().yScale(), 0.406, 1e-9);
    EXPECT_NEAR(rook->view()->pieceTimeRect().alpha(), 0.55, 1e-9);
    EXPECT_TRUE(rook->view()->pieceTimeRect().isVisible());
    EXPECT_EQ(f.at(sq('e', 8))->coolDownTime, 0);
    EXPECT_NEAR(f.at(sq('e', 1))->coolDownTime, 5, 1e-9);
    // The runs of 1950 and 100 ms end on either side of the 2 s.
    f.run(1950);
    EXPECT_GT(rook->coolDownTime, 0);
    f.run(100);
    EXPECT_EQ(rook->coolDownTime, 0);
}

// The pawn on e5 aims at the empty d6, which becomes a capture if the black pawn advances two
// squares from d7. The badge shows this chance: bright when the pawn is first in the queue, dim
// when another move waits ahead of it.
TEST(PiecePlay, TheEnPassantBadgeIsLitOrDimByWhatStandsAheadInTheQueue) {
    for (bool knightAhead : {false, true}) {
        SCOPED_TRACE(knightAhead);
        PieceFixture f;
        f.model.queueMoves = true;
        f.model.premoves = true;
        f.setup({
            "bk . . . . . . .",
            ". . . bp . . . .",
            ". . . . . . . .",
            ". . . . wp . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            "wn . . . . . . wk",
        });
        if (knightAhead) {
            ChessPiece* knight = f.at(sq('a', 1));
            knight->requestQueueMove(sq('b', 3));
            // Cooling now; its next move waits in the queue, ahead of the pawn.
            f.at(sq('b', 3))->requestQueueMove(sq('c', 5));
            ASSERT_TRUE(f.app.movequeue.contains(*knight));
        }
        ChessPiece* pawn = f.at(sq('e', 5));
        pawn->requestQueueMove(sq('d', 6));
        ASSERT_TRUE(f.app.movequeue.contains(*pawn));
        ASSERT_TRUE(pawn->moveData->enPassant);
        ASSERT_FALSE(pawn->moveData->enPassant->empty());
        // Taken as a copy, because leaving the queue below changes what the end of the list says.
        const EnPassantEntry last = pawn->moveData->enPassant->back();
        EXPECT_TRUE(last.canEnPassant);
        EXPECT_EQ(last.isLit, !knightAhead);
        EXPECT_DOUBLE_EQ(pawn->view()->canEnPassantGroup().alpha(), knightAhead ? 0.35 : 1);
        // Leaving the queue puts the badge out.
        pawn->dequeueMove();
        EXPECT_EQ(pawn->view()->canEnPassantGroup().alpha(), 0);
        EXPECT_FALSE(pawn->moveData->enPassant->back().canEnPassant);
    }
}

// With a cool-down of 0 the slide shrinks to 70 x 0 + 50 = 50 ms, so 60 ms are enough for the
// queen to arrive. Taking a king removes it from the board's books but does not end a sandbox
// game.
TEST(PiecePlay, InTheSandboxAMovedPieceRestsAtOnceAndKingsOnlyVanish) {
    PieceFixture f;
    f.model.mode = game::gamemode::sandbox;
    f.model.coolDownTime = 0;
    f.setup({
        ". . . bk . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . wq . . . wk",
    });
    ChessPiece* queen = f.at(sq('d', 1));
    f.drag(sq('d', 1), sq('d', 4));
    EXPECT_EQ(queen->coolDownTime, 0);
    f.run(60);
    EXPECT_DOUBLE_EQ(queen->getTopGroup().y(), queen->boardPositionToGamePosition(sq('d', 4)).y);
    EXPECT_EQ(queen->view()->pieceTimeRect().alpha(), 0);

    ChessPiece* king = f.at(sq('d', 8));
    f.drag(sq('d', 4), sq('d', 8));
    EXPECT_TRUE(king->dying);
    EXPECT_FALSE(f.board.gameOver);
    EXPECT_EQ(f.board.king(2), nullptr);
    // A second capture of the same piece changes nothing.
    const auto record = *king->moveData;
    king->kill();
    EXPECT_EQ(*king->moveData, record);
    EXPECT_EQ(f.at(sq('d', 8)), queen);
}

// The game is ended by setting the flag, which leaves the rook and its waiting move in place. A
// new target is then ignored and the old one kept, but the move can still be withdrawn.
TEST(PiecePlay, AfterTheGameEndsOnlyCancellationsStillWork) {
    SmallGame f({.queueMoves = true});
    ChessPiece* rook = f.at(sq('a', 1));
    rook->requestQueueMove(sq('a', 4));
    ASSERT_TRUE(f.app.movequeue.contains(*rook));
    f.board.gameOver = true;
    rook->requestQueueMove(sq('a', 5));
    EXPECT_EQ(rook->moveQueued, sq('a', 4));
    rook->queueMoveToFront(sq('a', 4));
    EXPECT_EQ(f.app.movequeue.queue().size(), 1u);
    // A target the rook cannot reach cancels, game over or not.
    rook->requestQueueMove(sq('b', 2));
    EXPECT_FALSE(rook->moveQueued);
    EXPECT_TRUE(f.app.movequeue.queue().empty());
}

// The order of the queue decides who is tried first, so repeating a request costs the piece its
// place: rook, queen becomes queen, rook.
TEST(PiecePlay, RequestingTheSameTargetAgainGoesToTheBackAndAPausedRequestWaitsOutsideTheQueue) {
    SmallGame f({.queueMoves = true});
    ChessPiece* rook = f.at(sq('a', 1));
    ChessPiece* queen = f.at(sq('d', 1));
    // Both wait: the knight stands in the rook's way, the rook on the queen's target.
    rook->requestQueueMove(sq('a', 4));
    queen->requestQueueMove(sq('a', 1));
    ASSERT_EQ(f.app.movequeue.queue(), (std::vector<ChessPiece*>{rook, queen}));
    rook->requestQueueMove(sq('a', 4));
    EXPECT_EQ(f.app.movequeue.queue(), (std::vector<ChessPiece*>{queen, rook}));

    // Paused: the pawn keeps its target but gets no place in line and does not move.
    ChessPiece* pawn = f.at(sq('e', 2));
    f.pause();
    pawn->requestQueueMove(sq('e', 4));
    EXPECT_EQ(pawn->moveQueued, sq('e', 4));
    EXPECT_FALSE(f.app.movequeue.contains(*pawn));
    f.resume();
    // The pawn is rested and e4 is legal, so outside a pause the request would go through at once.
    // Resuming does not pick it up later.
    f.run(500);
    EXPECT_EQ(f.at(sq('e', 2)), pawn);
}

}  // namespace
}  // namespace tarvenon::game
