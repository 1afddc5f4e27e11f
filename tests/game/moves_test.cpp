/*
 * Checks which chess moves are accepted and what an executed move leaves behind, on the 8 by 8
 * board and on the 14 by 14 board for four players. A test lays out a position in a BoardFixture
 * and asks `valid` for a verdict without executing, or calls `move` to execute. It then reads the
 * grid, the pieces and the fixture's records such as `executed`, `kingCaptures` and `moveNumbers`.
 * Some tests pass another grid to `isMoveValid`, or call `isMovePossiblyValid`, which also accepts
 * moves the live position blocks. En passant depends on order: an executed double step arms it,
 * and the armed player's next move ends it.
 */
#include "game/moves.h"

#include <gtest/gtest.h>

#include "game/chessmath.h"
#include "game/gamemodel.h"
#include "support/boardfixture.h"

namespace tarvenon::game {
namespace {

using testing::BoardFixture;

// Far enough inside the 14 by 14 board that three steps in any of the four directions stay on it
// and outside the corners. A refusal in the pawn cases therefore comes from the pawn rules and not
// from the board's edge.
constexpr Square kCentre{7, 7};

// A square given in a piece's own frame: `forward` steps ahead and `right` steps to its right.
Square relative(int direction, Square from, int forward, int right) {
    // Player 1 moves towards smaller y, so forward is (0, -1) and right is (1, 0). From (7, 7),
    // one step forward and -1 to the right gives (6, 6), the pawn's left capture.
    return from + forward * chessmath::forwardStep(direction) +
           right * chessmath::rightStep(direction);
}

// The next player in turn, wrapping around: 1 gives 2, and 4 gives 4 % 4 + 1 = 1. For owners 2 and
// 3 the result is player 3 or 4, so callers need the four-player board.
int enemyOf(int owner) {
    return owner % 4 + 1;
}

// Offsets from the pawn instead of squares, so that one row of the table serves all four
// directions. `own` chooses between the pawn's owner and `enemyOf` that owner.
struct RelativePiece {
    int forward, right;
    bool own;
};

// The table holds offsets in the pawn's own frame, and each row runs once per player. The move
// count matters for the double step, which is refused after one move, but not for captures: the
// left capture is accepted with a count of 3.
TEST(MoveRules, PawnMovesInEveryDirection) {
    struct Case {
        const char* name;
        int forward, right;
        std::vector<RelativePiece> others;
        int moveCount;
        bool expected;
    } cases[] = {
        {"single step", 1, 0, {}, 0, true},
        {"single step blocked by an enemy", 1, 0, {{1, 0, false}}, 0, false},
        {"double step of an unmoved pawn", 2, 0, {}, 0, true},
        {"double step over a piece", 2, 0, {{1, 0, true}}, 0, false},
        {"double step onto a piece", 2, 0, {{2, 0, false}}, 0, false},
        {"double step after a move", 2, 0, {}, 1, false},
        {"triple step", 3, 0, {}, 0, false},
        {"right capture", 1, 1, {{1, 1, false}}, 0, true},
        {"left capture", 1, -1, {{1, -1, false}}, 3, true},
        {"diagonal onto its own piece", 1, 1, {{1, 1, true}}, 0, false},
        {"diagonal onto an empty square", 1, -1, {}, 0, false},
        {"straight capture", 1, 0, {{1, 0, false}}, 0, false},
        {"backward", -1, 0, {}, 0, false},
        {"sideways", 0, 1, {}, 0, false},
    };
    for (int owner = 1; owner <= 4; ++owner) {
        for (const auto& c : cases) {
            // A new board for each case, because pieces placed for one row would block or offer
            // captures in the next.
            BoardFixture f(4);
            f.setupEmpty();
            ChessPiece& pawn = f.place(owner, 'p', kCentre);
            pawn.moveCount = c.moveCount;
            for (const auto& o : c.others) {
                // The other piece is a knight in every case; what the rows vary is its square and
                // whether it belongs to the pawn's owner.
                f.place(o.own ? owner : enemyOf(owner), 'n',
                        relative(pawn.direction, kCentre, o.forward, o.right));
            }
            // Uses the pawn's direction as the fixture set it, so the target turns with the player
            // just like the other pieces do.
            Square target = relative(pawn.direction, kCentre, c.forward, c.right);
            EXPECT_EQ(f.valid(kCentre, target), c.expected) << "player " << owner << ": " << c.name;
        }
    }
}

// The strings are rows from y = 1 at the top, and x counts from 1 at the left, so the `wr` in the
// fourth string stands on (4, 4). One position serves the whole table because `valid` moves
// nothing.
TEST(MoveRules, LineAndJumpPieces) {
    BoardFixture f;
    f.setup({
        ". . . bn . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". wp . wr . . bp .",
        ". . . . . . . .",
        ". . . . . wb . .",
        ". . . . . wp . .",
        "wn . . . . . wq .",
    });
    struct Case {
        Square from, to;
        bool expected;
    } cases[] = {
        // rook on (4, 4)
        {{4, 4}, {4, 1}, true},   // capture up the file
        {{4, 4}, {4, 8}, true},   // down to the edge
        {{4, 4}, {3, 4}, true},   // one step
        {{4, 4}, {4, 4}, false},  // its own square
        {{4, 4}, {2, 4}, false},  // its own pawn
        {{4, 4}, {1, 4}, false},  // behind its own pawn
        {{4, 4}, {7, 4}, true},   // an enemy pawn
        {{4, 4}, {8, 4}, false},  // behind it
        {{4, 4}, {5, 5}, false},  // diagonal
        // bishop on (6, 6)
        {{6, 6}, {5, 5}, true},
        {{6, 6}, {8, 8}, true},
        {{6, 6}, {8, 4}, true},
        {{6, 6}, {4, 4}, false},  // its own rook
        {{6, 6}, {3, 3}, false},  // beyond it
        {{6, 6}, {6, 6}, false},
        {{6, 6}, {6, 7}, false},
        {{6, 6}, {4, 8}, true},
        // queen on (7, 8)
        {{7, 8}, {7, 4}, true},   // an enemy pawn up the file
        {{7, 8}, {7, 3}, false},  // behind it
        {{7, 8}, {5, 6}, false},  // behind its own pawn
        {{7, 8}, {8, 7}, true},
        {{7, 8}, {2, 8}, true},
        {{7, 8}, {1, 8}, false},  // its own knight
        {{7, 8}, {7, 8}, false},
        {{7, 8}, {5, 7}, false},  // a knight's jump
        // knight on (1, 8) jumps over everything
        {{1, 8}, {2, 6}, true},
        {{1, 8}, {3, 7}, true},
        {{1, 8}, {2, 7}, false},
        {{1, 8}, {3, 6}, false},
        {{1, 8}, {0, 6}, false},  // off the board
        // knight on (4, 1)
        {{4, 1}, {2, 4}, false},  // not a jump
        {{4, 1}, {5, 3}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.valid(c.from, c.to), c.expected)
            << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    }
}

// An ordinary king step is not tested for attacks: (3, 7) is accepted although the rook on (3, 1)
// looks down that file and the pawn on (4, 6) covers it. Attacks matter for castling, and a king
// left in attack can simply be taken.
TEST(MoveRules, KingStepsAnywhereNearbyEvenIntoAttack) {
    BoardFixture f;
    f.setup({
        ". . br . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . bp . . . .",
        ". . . wk wp . . .",
        ". . . . . . . .",
    });
    // The refused two-square move goes straight ahead to (4, 5). Castling is a two-square move
    // too, but sideways, so distance alone must not qualify.
    struct Case {
        Square to;
        bool expected;
    } cases[] = {
        {{3, 7}, true},   // attacked by the rook and the pawn
        {{4, 6}, true},   // takes the pawn
        {{5, 8}, true},   //
        {{5, 7}, false},  // its own pawn
        {{4, 5}, false},  // two squares, not a castling
        {{4, 7}, false},  // its own square
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.valid({4, 7}, c.to), c.expected) << c.to.x << "," << c.to.y;
    }
}

// The targets fit the piece's movement, so the refusal has to come from the board's shape. From
// (8, 8), for example, both (9, 6) and (10, 9) are proper knight jumps.
TEST(MoveRules, TargetsOffTheBoardAndInTheCornersAreRefused) {
    BoardFixture two;
    two.setupEmpty();
    two.place(1, 'r', {1, 1});
    two.place(1, 'n', {8, 8});
    EXPECT_FALSE(two.valid({1, 1}, {0, 1}));
    EXPECT_FALSE(two.valid({1, 1}, {1, 9}));
    EXPECT_FALSE(two.valid({8, 8}, {9, 6}));
    EXPECT_FALSE(two.valid({8, 8}, {10, 9}));

    // On this board the 3 by 3 cells in each corner are no squares to land on, yet a sliding piece
    // may pass over them. The bishop going from (4, 2) to (2, 4) crosses (3, 3) but cannot stop
    // there.
    BoardFixture four(4);
    four.setupEmpty();
    four.place(1, 'b', {4, 2});
    four.place(2, 'n', {5, 2});
    four.place(3, 'r', {4, 4});
    EXPECT_TRUE(four.valid({4, 2}, {2, 4}));   // across the empty corner cell (3, 3)
    EXPECT_FALSE(four.valid({4, 2}, {3, 3}));  // the corner itself
    EXPECT_FALSE(four.valid({5, 2}, {3, 3}));
    EXPECT_FALSE(four.valid({5, 2}, {3, 1}));
    EXPECT_TRUE(four.valid({5, 2}, {6, 4}));
    EXPECT_TRUE(four.valid({4, 4}, {1, 4}));  // along the edge between two corners
}

// `isMoveValid` judges a move by the grid it is given, so the same pieces get other answers on the
// castling grid and the full grid than on the live board.
TEST(MoveRules, DummiesCanBeTakenMarkersNever) {
    BoardFixture f;
    f.setupEmpty();
    ChessPiece& pawn = f.place(1, 'p', {2, 2});
    pawn.moveCount = 1;
    ChessPiece& rook = f.place(1, 'r', {3, 1});
    ChessPiece& enemyRook = f.place(2, 'r', {8, 2});
    // The castling grid has a marker on (1, 1): it blocks everyone like their own piece.
    EXPECT_FALSE(f.moves.isMoveValid(pawn, {1, 1}, false, f.board.castlingBoard));
    EXPECT_FALSE(f.moves.isMoveValid(rook, {1, 1}, false, f.board.castlingBoard));
    // One step straight up with nothing in between, so what the grid holds on (8, 1) is the sole
    // reason for the refusal. It blocks player 2 just as (1, 1) blocks player 1.
    EXPECT_FALSE(f.moves.isMoveValid(enemyRook, {8, 1}, false, f.board.castlingBoard));
    // The full grid has an enemy dummy everywhere.
    EXPECT_TRUE(f.moves.isMoveValid(pawn, {1, 1}, false, f.board.fullBoard));
    // On the live board the pawn's own rook stands on (3, 1). The move is accepted because the
    // full grid has an enemy dummy there and the live board is not consulted.
    EXPECT_TRUE(f.moves.isMoveValid(pawn, {3, 1}, false, f.board.fullBoard));
    // Straight ahead a dummy is a blocker and no capture, as with a real enemy piece.
    EXPECT_FALSE(f.moves.isMoveValid(pawn, {2, 1}, false, f.board.fullBoard));
    EXPECT_TRUE(f.moves.isMoveValid(rook, {4, 1}, false, f.board.fullBoard));
    // The dummy on (4, 1) could be taken, as the line above shows, but it also stops the rook from
    // going on to (5, 1).
    EXPECT_FALSE(f.moves.isMoveValid(rook, {5, 1}, false, f.board.fullBoard));
    // On the live board a pawn's diagonal onto its own piece is invalid.
    f.place(1, 'n', {1, 1});
    EXPECT_FALSE(f.valid({2, 2}, {1, 1}));
}

// Each player's king with both rooks on the four-player board.
struct CastlingSquares {
    int owner;
    // From the king it is three squares to the king-side rook and four to the queen-side rook, for
    // each of the four players.
    Square king, kingSideRook, queenSideRook;
};
// King side is a fixed side of the board and not the king's right hand. It lies towards larger x
// for players 1 and 2, who face opposite ways, and towards smaller y for players 3 and 4.
constexpr CastlingSquares kFourPlayerCastling[] = {
    {1, {8, 14}, {11, 14}, {4, 14}},
    {2, {8, 1}, {11, 1}, {4, 1}},
    {3, {14, 7}, {14, 4}, {14, 11}},
    {4, {1, 7}, {1, 4}, {1, 11}},
};

// Runs eight castlings, two for each player. Both rooks are present each time, so the test also
// shows that the right one is picked and that the other side's rook is not needed to move.
TEST(MoveRules, CastlingBothWaysInEveryDirection) {
    for (const auto& c : kFourPlayerCastling) {
        for (bool kingSide : {true, false}) {
            BoardFixture f(4);
            f.setupEmpty();
            ChessPiece& king = f.place(c.owner, 'k', c.king);
            ChessPiece& kRook = f.place(c.owner, 'r', c.kingSideRook);
            ChessPiece& qRook = f.place(c.owner, 'r', c.queenSideRook);
            // For player 3 the step is (0, -1). The king goes from (14, 7) to (14, 5) and the rook
            // from (14, 4) to (14, 6); on the queen side they end on (14, 9) and (14, 8).
            const Square k = chessmath::kingSideStep(king.direction);
            const Square target = kingSide ? c.king + 2 * k : c.king - 2 * k;
            ChessPiece& rook = kingSide ? kRook : qRook;
            const Square rookTo = kingSide ? c.king + k : c.king - k;

            EXPECT_TRUE(f.valid(c.king, target)) << c.owner << " " << kingSide;
            // The side is noted on the king by the mere test, before anything is executed. Code
            // that calls `valid` on a king must expect this field to change.
            EXPECT_EQ(king.kingQueuedCastle,
                      kingSide ? CastleSide::KingSide : CastleSide::QueenSide);
            // Three king-side steps lead to the rook's own square, which is not how castling is
            // asked for. The question comes before the execution, which must still succeed after
            // it.
            EXPECT_FALSE(f.valid(c.king, c.king + 3 * k));

            ASSERT_TRUE(f.move(c.king, target)) << c.owner << " " << kingSide;
            EXPECT_EQ(f.at(target), &king);
            EXPECT_EQ(f.at(rookTo), &rook);
            EXPECT_EQ(rook.pos, rookTo);
            EXPECT_EQ(f.at(kingSide ? c.kingSideRook : c.queenSideRook), nullptr);
            EXPECT_EQ(rook.moveCount, 0);  // a castling rook is not counted
            // The rook is put on cool-down like the king's partner in a real move, even though its
            // move count stays at 0.
            EXPECT_DOUBLE_EQ(rook.coolDownTime, f.model.coolDownTime);
            // Executing clears the side noted by the test, so a later question starts without a
            // leftover castling.
            EXPECT_FALSE(king.kingQueuedCastle);
        }
    }
}

// Castling needs an unmoved king and rook, and no attack on the king's square, the one it passes
// or the one it lands on. Squares that only the rook stands on or crosses may be attacked: an
// enemy rook on the b-file covers (2, 8), while the king goes from (5, 8) over (4, 8) to (3, 8).
TEST(MoveRules, CastlingRefusals) {
    struct Case {
        const char* name;
        std::vector<const char*> extra;  // row 1 and row 7 of the position
        // `rookMoves` goes to the rook on (8, 8), the king-side one. The queen-side rook stays
        // unmoved in every case.
        int kingMoves, rookMoves;
        Square target;
        bool expected;
    } cases[] = {
        {"free", {". . . . . . . .", ". . . . . . . ."}, 0, 0, {7, 8}, true},
        {"free, queen side", {". . . . . . . .", ". . . . . . . ."}, 0, 0, {3, 8}, true},
        {"moved king", {". . . . . . . .", ". . . . . . . ."}, 1, 0, {7, 8}, false},
        {"moved rook", {". . . . . . . .", ". . . . . . . ."}, 0, 1, {7, 8}, false},
        {"king attacked", {". . . . br . . .", ". . . . . . . ."}, 0, 0, {7, 8}, false},
        {"passed square attacked", {". . . . . br . .", ". . . . . . . ."}, 0, 0, {7, 8}, false},
        {"passed square attacked, other side free",
         {". . . . . br . .", ". . . . . . . ."},
         0,
         0,
         {3, 8},
         true},
        {"target attacked", {". . . . . . br .", ". . . . . . . ."}, 0, 0, {7, 8}, false},
        {"target attacked by a pawn", {". . . . . . . .", ". . . . . . . bp"}, 0, 0, {7, 8}, false},
        {"only the rook's square attacked",
         {". . . . . . . br", ". . . . . . . ."},
         0,
         0,
         {7, 8},
         true},
        {"queen side past b-file attack",
         {". br . . . . . .", ". . . . . . . ."},
         0,
         0,
         {3, 8},
         true},
    };
    for (const auto& c : cases) {
        BoardFixture f;
        f.setup({c.extra[0], ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
                 ". . . . . . . .", ". . . . . . . .", c.extra[1], "wr . . . wk . . wr"});
        // The counts are set by hand, so that the pieces count as moved while standing on their
        // home squares.
        f.at({5, 8})->moveCount = c.kingMoves;
        f.at({8, 8})->moveCount = c.rookMoves;
        EXPECT_EQ(f.valid({5, 8}, c.target), c.expected) << c.name;
    }
}

// Every square between king and rook must be empty, including (2, 8), which the king never
// crosses. The last row puts a knight where the rook should be, so the shape of the position alone
// does not allow castling.
TEST(MoveRules, CastlingNeedsEmptySquaresBetweenButAnyUnmovedRook) {
    struct Case {
        const char* backRank;
        Square target;
        bool expected;
    } cases[] = {
        {"wr . . . wk wb . wr", {7, 8}, false}, {"wr . . . wk . wn wr", {7, 8}, false},
        {"wr wn . . wk . . wr", {3, 8}, false},  // three squares to the queen-side rook
        {"wr . wb . wk . . wr", {3, 8}, false}, {"wr . . wq wk . . wr", {3, 8}, false},
        {"wr . . . wk . . wn", {7, 8}, false},
    };
    for (const auto& c : cases) {
        BoardFixture f;
        f.setup({". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
                 ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", c.backRank});
        EXPECT_EQ(f.valid({5, 8}, c.target), c.expected) << c.backRank;
    }

    // Another player's unmoved rook in the corner qualifies, but from there it attacks the
    // square the king lands on, so the safety test refuses it on the live board.
    BoardFixture f;
    f.setup({". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", "br . . . wk . . br"});
    EXPECT_FALSE(f.valid({5, 8}, {7, 8}));
    EXPECT_FALSE(f.valid({5, 8}, {3, 8}));
    // `canCastle` returns the king side first, then the queen side. It looks at whether king and
    // rook are unmoved, not at who owns the rook or what it attacks, so its answer is weaker than
    // that of `valid`.
    EXPECT_EQ(f.moves.canCastle(f.board.king(1), f.board.board), std::make_pair(true, true));
}

// White has no rooks here, and a bishop and a knight stand on the king side, so the live board
// refuses. `isMovePossiblyValid` still accepts, because for a queued castling the position between
// king and corner may yet change.
TEST(MoveRules, QueuedCastlingIsJudgedOnTheCastlingGrid) {
    BoardFixture f;
    f.setup({". . . . bk . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . wk wb wn ."});
    ChessPiece& king = *f.at({5, 8});
    EXPECT_FALSE(f.valid({5, 8}, {7, 8}));
    EXPECT_TRUE(f.moves.isMovePossiblyValid(king, {7, 8}));
    EXPECT_EQ(king.kingQueuedCastle, CastleSide::KingSide);
    EXPECT_TRUE(f.moves.isMovePossiblyValid(king, {3, 8}));
    // Each accepted question overwrites the side, so the field describes the latest target asked
    // about and not the first.
    EXPECT_EQ(king.kingQueuedCastle, CastleSide::QueenSide);
    // Three squares away is no castling on any grid.
    EXPECT_FALSE(f.moves.isMovePossiblyValid(king, {8, 8}));

    // Attacks still count on the live board: on the king, and on the squares it crosses.
    f.place(2, 'r', {5, 3});
    // The rook on (5, 3) looks down the open file at the king on (5, 8), and a king under attack
    // may not castle to either side.
    EXPECT_FALSE(f.moves.isMovePossiblyValid(king, {7, 8}));
    // Each attacker is taken off the grid before the next is placed, so that every refusal has a
    // single cause.
    f.board.board.put({5, 3}, nullptr);
    f.place(2, 'b', {8, 5});  // on the king's diagonal
    EXPECT_FALSE(f.moves.isMovePossiblyValid(king, {3, 8}));
    f.board.board.put({8, 5}, nullptr);
    f.place(2, 'r', {3, 1});  // on the queen-side target's file
    EXPECT_FALSE(f.moves.isMovePossiblyValid(king, {3, 8}));
    // The rook on (3, 1) covers the queen-side target alone, so the king side is open again. This
    // also shows that the attackers taken off the grid no longer count.
    EXPECT_TRUE(f.moves.isMovePossiblyValid(king, {7, 8}));
}

// A queued castling depends on its rook staying put, so executing a move of that rook drops the
// king's queued move. The rook of the other side can move freely without touching it.
TEST(MoveRules, MovingARookWithdrawsItsKingsQueuedCastling) {
    for (bool kingSide : {true, false}) {
        BoardFixture f;
        f.setup({". . . . bk . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
                 ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", "wr . . . wk . . wr"});
        ChessPiece& king = *f.at({5, 8});
        const Square target = kingSide ? Square{7, 8} : Square{3, 8};
        // Needed before `moveQueued` is set: this call leaves the castling side in
        // `kingQueuedCastle`, which tells the two rooks apart.
        ASSERT_TRUE(f.valid({5, 8}, target));
        king.moveQueued = target;  // the queue holds the castling
        ChessPiece& otherRook = *f.at(kingSide ? Square{1, 8} : Square{8, 8});
        ChessPiece& rook = *f.at(kingSide ? Square{8, 8} : Square{1, 8});
        EXPECT_EQ(f.moves.thisRookHasAKingQueuedToCastleOnIt(otherRook), nullptr);
        EXPECT_EQ(f.moves.thisRookHasAKingQueuedToCastleOnIt(rook), &king);

        // A test without execute leaves the queued castling alone.
        EXPECT_TRUE(f.valid(otherRook.pos, otherRook.pos + Square{0, -3}));
        EXPECT_TRUE(f.valid(rook.pos, rook.pos + Square{0, -3}));
        EXPECT_TRUE(king.moveQueued);

        // The unrelated rook moves first, while the castling is still queued. In the reverse order
        // the queued move would already be gone and this check would prove nothing.
        ASSERT_TRUE(f.move(otherRook.pos, otherRook.pos + Square{0, -3}));
        EXPECT_TRUE(king.moveQueued);
        ASSERT_TRUE(f.move(rook.pos, rook.pos + Square{0, -3}));
        EXPECT_FALSE(king.moveQueued);
    }
}

TEST(MoveRules, CastlingRights) {
    BoardFixture f;
    f.board.createStandardBoard(f.board.modelPieceCreator());
    // A player without a king gets no rights on either side. That happens in play: `king` returns
    // null once a king is taken in the sandbox.
    EXPECT_EQ(f.moves.canCastle(nullptr, f.board.board), std::make_pair(false, false));
    // Pieces between do not matter, nor do attacks.
    EXPECT_EQ(f.moves.canCastle(f.board.king(1), f.board.board), std::make_pair(true, true));
    // A moved rook costs its own side alone, whereas the moved king of player 2 below costs both.
    f.at({8, 8})->moveCount = 1;
    EXPECT_EQ(f.moves.canCastle(f.board.king(1), f.board.board), std::make_pair(false, true));
    f.board.king(2)->moveCount = 1;
    EXPECT_EQ(f.moves.canCastle(f.board.king(2), f.board.board), std::make_pair(false, false));
}

// A black pawn has just stepped from (4, 2) to (4, 4) beside a white pawn on (5, 4).
class EnPassant : public ::testing::Test {
  protected:
    void SetUp() override {
        f.setup({
            ". . . . bk . . .",
            ". . . bp . . bp .",
            ". . . . . . . .",
            ". . . . wp . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            "wp . . . . . . .",
            ". . . . wk . . .",
        });
        // Marks the pawn as already moved, in keeping with its place on the fourth row.
        f.at({5, 4})->moveCount = 2;
        // The double step has to be executed, since arming is an effect of execution and a mere
        // test changes no en passant field. A failed ASSERT here keeps the test body from running.
        ASSERT_TRUE(f.move({4, 2}, {4, 4}));
    }
    BoardFixture f;
};

TEST_F(EnPassant, DoubleStepArmsTheSlotOfThePawnBeside) {
    ChessPiece& white = *f.at({5, 4});
    // The slot stores the armed player's own move number at that moment, here player 1's, and it
    // is good as long as that number stands. The value -1 means the slot was never armed.
    EXPECT_EQ(white.canEnPassantLeftAtTurn, f.moveNumbers[0]);
    // The direction points from the capturing pawn to the victim: 270 is to its left. The capture
    // itself lands on (4, 3), a square the victim passed and no longer occupies.
    EXPECT_EQ(white.enPassantLeftDirection, 270);
    EXPECT_EQ(white.canEnPassantRightAtTurn, -1);
    EXPECT_TRUE(f.valid({5, 4}, {4, 3}));
    EXPECT_FALSE(f.valid({5, 4}, {6, 3}));

    // Fetched before the capture, because the victim's square is empty afterwards. The piece
    // object outlives its removal from the grid, and `dying` tells that it was taken.
    ChessPiece* victim = f.at({4, 4});
    ASSERT_TRUE(f.move({5, 4}, {4, 3}));
    EXPECT_EQ(f.at({4, 4}), nullptr);
    EXPECT_TRUE(victim->dying);
    EXPECT_EQ(f.at({4, 3}), &white);
    ASSERT_FALSE(f.executed.empty());
    EXPECT_FALSE(f.executed.back().tookPiece);  // the victim did not stand on the target
}

TEST_F(EnPassant, ExpiresWithTheArmedPlayersNextMoveOnly) {
    // Other players' moves and the passing of time leave it armed.
    f.nowMs += 60'000;
    // Black's move raises black's number and not white's, so the slot still matches.
    ASSERT_TRUE(f.move({7, 2}, {7, 3}));
    EXPECT_TRUE(f.valid({5, 4}, {4, 3}));
    // Any move of white's own ends it.
    ASSERT_TRUE(f.move({1, 7}, {1, 6}));
    EXPECT_FALSE(f.valid({5, 4}, {4, 3}));
    // Executing goes through the same rule as testing, so the stale capture is refused and the
    // black pawn stays.
    EXPECT_FALSE(f.move({5, 4}, {4, 3}));
    EXPECT_NE(f.at({4, 4}), nullptr);
}

TEST_F(EnPassant, NeedsTheVictimStillThereAndAnEmptyTarget) {
    // A diagonal onto an occupied enemy square is an ordinary capture.
    f.place(2, 'n', {4, 3});
    EXPECT_TRUE(f.valid({5, 4}, {4, 3}));
    ASSERT_TRUE(f.move({5, 4}, {4, 3}));
    EXPECT_NE(f.at({4, 4}), nullptr);  // the pawn beside survives
    EXPECT_TRUE(f.executed.back().tookPiece);

    BoardFixture g;
    g.setup({". . . . bk . . .", ". . . bp . . . .", ". . . . . . . .", ". . . . wp . . .",
             ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . wk . . ."});
    ASSERT_TRUE(g.move({4, 2}, {4, 4}));
    // Black moves again and white has not, so the arming is still current by number. The refusal
    // therefore comes from (4, 4) being empty.
    ASSERT_TRUE(g.move({4, 4}, {4, 5}));  // the victim steps on
    EXPECT_FALSE(g.valid({5, 4}, {4, 3}));
}

TEST_F(EnPassant, ASecondDoubleStepReArmsWithTheNewNumber) {
    // Raises white's move number from 0 to 1, while the left slot still holds 0.
    ASSERT_TRUE(f.move({1, 7}, {1, 6}));  // white moves: the first arming is stale
    EXPECT_FALSE(f.valid({5, 4}, {4, 3}));
    f.place(2, 'p', {6, 2});
    ASSERT_TRUE(f.move({6, 2}, {6, 4}));
    ChessPiece& white = *f.at({5, 4});
    // The new double step fills the right slot with the current number 1. The left slot keeps its
    // old 0, so one side is open and the other closed at the same time.
    EXPECT_EQ(white.canEnPassantRightAtTurn, 1);
    EXPECT_TRUE(f.valid({5, 4}, {6, 3}));
    EXPECT_FALSE(f.valid({5, 4}, {4, 3}));
}

// Player 4's pawn runs along the x axis from (2, 7) over (3, 7) to (4, 7) and ends between two
// pawns moving along the y axis. White looks up and has (3, 7) on its left diagonal; black looks
// down and has the same square on its right. Hence one arms its left slot and the other its right.
TEST(MoveRules, FourPlayerEnPassantArmsPerpendicularPawns) {
    BoardFixture f(4);
    f.setupEmpty();
    f.place(4, 'p', {2, 7});
    ChessPiece& white = f.place(1, 'p', {4, 8});
    ChessPiece& black = f.place(2, 'p', {4, 6});
    white.moveCount = black.moveCount = 1;
    ASSERT_TRUE(f.move({2, 7}, {4, 7}));
    EXPECT_EQ(white.canEnPassantLeftAtTurn, 0);
    // Direction 0 means straight ahead: the victim on (4, 7) stands in front of the white pawn on
    // (4, 8) and not beside it.
    EXPECT_EQ(white.enPassantLeftDirection, 0);
    EXPECT_EQ(black.canEnPassantRightAtTurn, 0);
    EXPECT_TRUE(f.valid({4, 8}, {3, 7}));  // the passed square; the victim stands ahead
    EXPECT_TRUE(f.valid({4, 6}, {3, 7}));
    ChessPiece* blue = f.at({4, 7});
    ASSERT_TRUE(f.move({4, 8}, {3, 7}));
    EXPECT_TRUE(blue->dying);
    EXPECT_EQ(f.at({4, 7}), nullptr);
}

// The check uses the square passed in and the pawn's direction, not the pawn's position, which is
// (7, 7) throughout. A player's own home edge is no promotion row: player 1 promotes at y = 1 but
// not at y = 14.
TEST(MoveRules, PromotionRowsByDirection) {
    BoardFixture f(4);
    f.setupEmpty();
    struct Case {
        int owner;
        Square last, notLast;
    } cases[] = {
        {1, {7, 1}, {7, 14}}, {2, {7, 14}, {7, 1}}, {3, {1, 7}, {14, 7}}, {4, {14, 7}, {1, 7}}};
    for (const auto& c : cases) {
        ChessPiece& pawn = f.place(c.owner, 'p', {7, 7});
        EXPECT_TRUE(f.moves.checkIfPawnAtEndOfBoard(pawn, c.last)) << c.owner;
        EXPECT_FALSE(f.moves.checkIfPawnAtEndOfBoard(pawn, c.notLast)) << c.owner;
    }
}

TEST(MoveRules, PromotionWithCaptureMakesACountedQueen) {
    for (int owner : {1, 2, 3, 4}) {
        BoardFixture f(4);
        f.setupEmpty();
        // One step before the far edge.
        const Square from =
            std::array{Square{7, 2}, Square{7, 13}, Square{2, 7}, Square{13, 7}}[owner - 1];
        ChessPiece& pawn = f.place(owner, 'p', from);
        const Square forward = chessmath::forwardStep(pawn.direction);
        pawn.moveCount = 5;
        pawn.moveQueued = from + forward;
        const Square target = relative(pawn.direction, from, 1, 1);
        ChessPiece& victim = f.place(enemyOf(owner), 'r', target);
        // Read before the move, because the queen created by the promotion takes this ID.
        const int nextID = f.board.nextPieceID();

        ASSERT_TRUE(f.move(from, target)) << owner;
        ChessPiece* queen = f.at(target);
        ASSERT_NE(queen, nullptr);
        EXPECT_EQ(queen->pieceType, PieceType::Queen);
        EXPECT_EQ(queen->playerOwnershipID, owner);
        EXPECT_EQ(queen->chessPieceID, nextID);
        // The queen carries on the pawn's count and adds the promoting move: 5 + 1 = 6.
        EXPECT_EQ(queen->moveCount, 6);
        EXPECT_EQ(queen->pos, target);
        EXPECT_DOUBLE_EQ(queen->coolDownTime, f.model.coolDownTime);
        EXPECT_EQ(f.at(from), nullptr);
        EXPECT_TRUE(victim.dying);
        EXPECT_EQ(pawn.moveCount, 5);  // the pawn is gone, neither counted nor placed
        ASSERT_EQ(f.executed.size(), 1u);
        // The record names the new queen as the mover. Whoever handles an executed move must not
        // expect the pawn that was asked to move.
        EXPECT_EQ(f.executed[0].mover, queen);
        EXPECT_TRUE(f.executed[0].tookPiece);
    }
}

// Covers three outcomes of taking a king: won, lost, and the sandbox, where play goes on without
// that king.
TEST(MoveRules, TakingAKingEndsTheGameOutsideTheSandbox) {
    BoardFixture f;
    f.model.mode = game::gamemode::standard;
    // The second entry belongs to player 2 and makes its king the computer's. The `lost` board
    // below leaves the controls alone, and there the same capture gives -1.
    f.model.controls = {0, 4, 0, 0};
    f.setup({". . . . bk . . .", ". . . . wq . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", "wp . . . . . . .", ". . . . wk . . ."});
    ChessPiece* whiteKing = f.board.king(1);
    ASSERT_TRUE(f.move({5, 2}, {5, 1}));
    ASSERT_EQ(f.kingCaptures.size(), 1u);
    // `owner` is the player whose king was taken, not the one who took it.
    EXPECT_EQ(f.kingCaptures[0].owner, 2);
    EXPECT_EQ(f.kingCaptures[0].result, 1);  // the computer's king: won
    EXPECT_TRUE(f.board.gameOver);
    EXPECT_EQ(f.board.king(2), nullptr);
    EXPECT_EQ(f.board.king(1), whiteKing);
    // The pawn step would be legal on the board; it is refused because `gameOver` is set.
    EXPECT_FALSE(f.move({1, 7}, {1, 6}));  // nothing executes any more

    BoardFixture lost;
    lost.model.mode = game::gamemode::classic;
    lost.setup({". . . . bk . . .", ". . . . wq . . .", ". . . . . . . .", ". . . . . . . .",
                ". . . . . . . .", ". . . . . . . .", ". . . . . . . .", ". . . . wk . . ."});
    ASSERT_TRUE(lost.move({5, 2}, {5, 1}));
    ASSERT_EQ(lost.kingCaptures.size(), 1u);
    EXPECT_EQ(lost.kingCaptures[0].result, -1);  // a king played on this device

    BoardFixture sandbox;
    sandbox.model.mode = game::gamemode::sandbox;
    sandbox.model.coolDownTime = 0;
    sandbox.setup({". . . . bk . . .", ". . . . wq . . .", ". . . . . . . .", ". . . . . . . .",
                   ". . . . . . . .", ". . . . . . . .", "wp . . . . . . .", ". . . . wk . . ."});
    ASSERT_TRUE(sandbox.move({5, 2}, {5, 1}));
    EXPECT_TRUE(sandbox.kingCaptures.empty());
    EXPECT_FALSE(sandbox.board.gameOver);
    EXPECT_EQ(sandbox.board.king(2), nullptr);
    EXPECT_TRUE(sandbox.move({1, 7}, {1, 6}));
    // With player 2's king gone, the search for checks has to cope with a null king and reports
    // nothing.
    EXPECT_TRUE(sandbox.moves.getCheckWarnings().empty());
}

TEST(MoveRules, AttackTests) {
    BoardFixture f;
    f.setup({
        ". . . . bk . . .",
        ". . . . . . . .",
        ". bq . . . . . .",
        ". . . . . . . .",
        ". . . . . bp . .",
        ". . . . . . . .",
        ". . . . wk . . wr",
        ". . . . . . . .",
    });
    ChessPiece& king = *f.board.king(1);
    // The queen down its diagonal and the pawn by its forward diagonal attack (5, 6).
    EXPECT_EQ(f.moves.isSpaceUnderAttackNumber(king, {5, 6}, f.board.board), std::make_pair(2, 10));
    // The queen on (2, 3) comes before the pawn on (6, 5) because x is the outer loop of the scan.
    // The order follows the squares and not the strength of the pieces.
    auto attackers = f.moves.getPiecesAttackingSpace(king, {5, 6}, f.board.board);
    ASSERT_EQ(attackers.size(), 2u);
    EXPECT_EQ(attackers[0], f.at({2, 3}));  // scanned column by column
    EXPECT_EQ(attackers[1], f.at({6, 5}));
    // A pawn's forward step never attacks; the given piece only picks the defending team.
    EXPECT_FALSE(f.moves.isSpaceUnderAttack(king, {6, 6}, f.board.board));
    // With black's king as the defender the attackers are white's pieces, and the rook on (8, 7)
    // sees (8, 1) up the open file.
    EXPECT_TRUE(f.moves.isSpaceUnderAttack(*f.board.king(2), {8, 1}, f.board.board));
    // A square holding one of the attacker's own pieces is not attacked by it.
    EXPECT_FALSE(f.moves.canAttackSpace(*f.at({8, 7}), {5, 7}, f.board.board));
    EXPECT_TRUE(f.moves.canAttackSpace(*f.at({8, 7}), {6, 7}, f.board.board));
    // A king attacks its neighbours but never castles to attack.
    EXPECT_TRUE(f.moves.canAttackSpace(king, {4, 8}, f.board.board));
    // Two squares sideways has the shape of castling, which takes nothing and so must not count as
    // an attack.
    EXPECT_FALSE(f.moves.canAttackSpace(king, {7, 7}, f.board.board));

    auto warnings = f.moves.getCheckWarnings();
    EXPECT_TRUE(warnings.empty());
    f.place(2, 'n', {4, 5});
    f.place(2, 'r', {5, 3});
    warnings = f.moves.getCheckWarnings();
    // One warning per king in check, holding its attackers, instead of one warning per attacker.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].king, &king);
    ASSERT_EQ(warnings[0].attackers.size(), 2u);
    EXPECT_EQ(warnings[0].attackers[0], f.at({4, 5}));
    EXPECT_EQ(warnings[0].attackers[1], f.at({5, 3}));
}

// `isMovePossiblyValid` answers whether a move could become legal once pieces have moved, which is
// what a queued move needs. Blockers and absent captures are forgiven, but the piece's way of
// moving is not.
TEST(MoveRules, PossiblyLegalMovesCountTheTestGrids) {
    BoardFixture f;
    f.setup({". . . . bk . . .", ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
             ". . . . . . . .", ". . . . . . . .", ". . . wp . . . .", ". . wb . wk . . ."});
    ChessPiece& bishop = *f.at({3, 8});
    EXPECT_FALSE(f.valid({3, 8}, {5, 6}));  // blocked by its own pawn
    EXPECT_TRUE(f.moves.isMovePossiblyValid(bishop, {5, 6}));
    EXPECT_TRUE(f.moves.isMovePossiblyValid(bishop, {4, 7}));  // even onto its own pawn
    EXPECT_FALSE(f.moves.isMovePossiblyValid(bishop, {3, 6}));
    ChessPiece& pawn = *f.at({4, 7});
    EXPECT_FALSE(f.valid({4, 7}, {5, 6}));
    // The diagonal is empty now, but an enemy may arrive there. The full grid, with an enemy dummy
    // on every square, stands for that case.
    EXPECT_TRUE(f.moves.isMovePossiblyValid(pawn, {5, 6}));
    EXPECT_TRUE(f.moves.isMovePossiblyValid(pawn, {4, 5}));
    EXPECT_FALSE(f.moves.isMovePossiblyValid(pawn, {4, 8}));
    // Three squares ahead stays refused, since no change in the position makes it a pawn move.
    EXPECT_FALSE(f.moves.isMovePossiblyValid(pawn, {4, 4}));
}

// Snapshot of everything a test without execute might touch.
struct Snapshot {
    // Compares pointers, so the same piece has to stand on the same square; an equal piece in its
    // place would be noticed.
    std::vector<ChessPiece*> cells;
    // `kingQueuedCastle` is not among the fields, because testing a castling does write it, as the
    // castling tests show.
    struct PieceState {
        Square pos;
        int moveCount;
        std::optional<Square> moveQueued;
        bool dying;
        double coolDownTime;
        int epLeft, epRight, epLeftDir, epRightDir;
        // The defaulted comparison covers each member, so a field added here is compared at once,
        // provided `snapshot` fills it.
        friend bool operator==(const PieceState&, const PieceState&) = default;
    };
    std::vector<PieceState> pieces;
    bool gameOver;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Cells and pieces are stored in a fixed order, as the vectors are compared element by element.
// Pieces already taken are included as long as they are in `chessPiecesByID`.
Snapshot snapshot(BoardFixture& f) {
    Snapshot s;
    for (int x = 1; x <= f.model.boardWidth; ++x) {
        for (int y = 1; y <= f.model.boardHeight; ++y) s.cells.push_back(f.at({x, y}));
    }
    for (auto& p : f.board.chessPiecesByID) {
        // Filled by position, so the order must match PieceState. The last four are plain ints,
        // and swapping two of them would still compile.
        s.pieces.push_back({p->pos, p->moveCount, p->moveQueued, p->dying, p->coolDownTime,
                            p->canEnPassantLeftAtTurn, p->canEnPassantRightAtTurn,
                            p->enPassantLeftDirection, p->enPassantRightDirection});
    }
    s.gameOver = f.board.gameOver;
    return s;
}

TEST(MoveRules, TestsWithoutExecuteChangeNothing) {
    BoardFixture f;
    f.setup({
        "br . . . bk . . br",
        "bp . . bp . . bp .",
        ". . . . . . . .",
        ". . . . wp . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        "wp . bq . . . . wp",
        "wr . . . wk . . wr",
    });
    ASSERT_TRUE(f.move({4, 2}, {4, 4}));  // arms en passant for (5, 4)
    // Gives both kings a queued move, so that a test which wrongly withdrew a queued castling
    // would show up as a difference.
    for (ChessPiece* king : {f.board.king(1), f.board.king(2)}) king->moveQueued = king->pos;
    const Snapshot before = snapshot(f);
    int legal = 0;
    for (auto& piece : f.board.chessPiecesByID) {
        if (piece->dying) continue;
        // Runs from 0 to 9 to include the ring of squares just outside the 8 by 8 board.
        for (int x = 0; x <= 9; ++x) {
            for (int y = 0; y <= 9; ++y) {
                legal += f.moves.isMoveValid(*piece, {x, y}, false, f.board.board);
                f.moves.isMovePossiblyValid(*piece, {x, y});
                piece->getAttacksCurrentlyPossible(f.board.board);
            }
        }
    }
    // Guards against an empty comparison: if nearly every move were refused early, the unchanged
    // snapshot would say little.
    EXPECT_GT(legal, 40);
    EXPECT_EQ(snapshot(f), before);
}

}  // namespace
}  // namespace tarvenon::game
