/*
 * Checks the rules side of single pieces: the fields set at creation, teams, placement, death, and
 * the lists of squares they may move to or capture on. Most tests fill a fixture's board from a
 * diagram or place pieces one by one, then ask a piece directly, without touches or a running
 * clock. Squares are (column, row) with row 1 at the top of the diagram, so white pawns move
 * towards smaller rows. Candidate lists come first and are generous; a separate step judges them
 * against a grid. Lists are compared as whole vectors, so their order is part of what is fixed
 * here.
 */
#include "game/chesspiece.h"

#include <gtest/gtest.h>

#include "game/chessboard.h"
#include "game/gamemodel.h"
#include "support/boardfixture.h"

namespace tarvenon::game {
namespace {

using testing::BoardFixture;
using Squares = std::vector<Square>;

// The direction follows from the owner and the value from the type, while description and picture
// path combine both. The cases therefore mix owners and types, with all four owners and all six
// types present.
TEST(ChessPiece, CreationFillsTheRulesFieldsByOwnerAndType) {
    BoardFixture f;
    f.model.pieceset = "wood";
    struct Case {
        int owner;
        char type;
        int direction, value;
        const char* description;
        const char* texture;
    } cases[] = {
        {1, 'p', 90, 1, "white pawn", "images/piecesets/wood/whitePawn.png"},
        {2, 'n', 270, 3, "black knight", "images/piecesets/wood/blackKnight.png"},
        {3, 'q', 180, 9, "red queen", "images/piecesets/wood/redQueen.png"},
        {4, 'k', 0, 100, "blue king", "images/piecesets/wood/blueKing.png"},
        {1, 'r', 90, 5, "white rook", "images/piecesets/wood/whiteRook.png"},
        {2, 'b', 270, 3, "black bishop", "images/piecesets/wood/blackBishop.png"},
    };
    f.setupEmpty();
    int x = 1;
    for (const auto& c : cases) {
        // The column grows with each case, so the pieces stand side by side on row 4 and none
        // lands on another.
        ChessPiece& p = f.place(c.owner, c.type, {x++, 4});
        EXPECT_EQ(p.direction, c.direction) << c.description;
        EXPECT_EQ(p.value, c.value) << c.description;
        EXPECT_EQ(p.description, c.description);
        EXPECT_EQ(p.texture, c.texture);
        EXPECT_EQ(p.moveCount, 0);
        EXPECT_EQ(p.coolDownTime, 0);
        EXPECT_FALSE(p.moveQueued);
        EXPECT_FALSE(p.dying);
        EXPECT_TRUE(p.interactionAllowed);
        // -1 stands for no turn at all, since 0 could be taken for a real one.
        EXPECT_EQ(p.canEnPassantLeftAtTurn, -1);
        EXPECT_EQ(p.enPassantRightDirection, 0);
        EXPECT_GE(p.id, 10'000'000);
        EXPECT_LE(p.id, 99'999'999);
    }
}

// Cell codes, logs and the engine speak in letters; the piece sets' pictures in names.
TEST(ChessPiece, EachKindHasOneLetterAndOneName) {
    const struct {
        char letter;
        PieceType type;
        const char* name;
    } cases[] = {
        {'p', PieceType::Pawn, "Pawn"},     {'r', PieceType::Rook, "Rook"},
        {'n', PieceType::Knight, "Knight"}, {'b', PieceType::Bishop, "Bishop"},
        {'q', PieceType::Queen, "Queen"},   {'k', PieceType::King, "King"},
    };
    // Checked with ASSERT because the loop below indexes the table by the cases' positions and
    // would read past its end if it were shorter.
    ASSERT_EQ(kPieceKinds.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(pieceTypeFromLetter(c.letter), c.type) << c.letter;
        EXPECT_EQ(pieceLetter(c.type), c.letter);
        EXPECT_STREQ(pieceName(c.type), c.name);
        // The table runs in the piece sets' order.
        EXPECT_EQ(kPieceKinds[i].type, c.type);
        EXPECT_STREQ(kPieceKinds[i].name, c.name);
    }
    // Capital letters are refused as well: 'P' is not another spelling of 'p'. The message prints
    // the character's code, since a space or '\0' would not be readable.
    for (char letter : {'P', 'K', 'x', ' ', '\0'})
        EXPECT_EQ(pieceTypeFromLetter(letter), std::nullopt) << static_cast<int>(letter);
    // A value outside the six kinds gives an empty string and not a null pointer, so the result
    // can be printed or joined without a check.
    EXPECT_STREQ(pieceName(static_cast<PieceType>('x')), "");
}

// Two special owners break the simple comparison of owner numbers. A castling marker counts as a
// team mate for white and red alike, and a dummy is on nobody's team, not even its own.
TEST(ChessPiece, TeamTest) {
    auto white = ChessPiece::create({.chessPieceID = 1, .playerOwnershipID = 1});
    auto otherWhite = ChessPiece::create(
        {.chessPieceID = 2, .pieceType = PieceType::King, .playerOwnershipID = 1});
    auto red = ChessPiece::create({.chessPieceID = 3, .playerOwnershipID = 3});
    auto dummy = ChessPiece::testEntry(PieceType::Pawn, kDummyOwner, {});
    auto marker = ChessPiece::testEntry(PieceType::Rook, kCastlingMarkerOwner, {1, 1});
    EXPECT_TRUE(white->isOnMyTeam(*otherWhite));
    EXPECT_TRUE(white->isOnMyTeam(*white));
    EXPECT_FALSE(white->isOnMyTeam(*red));
    EXPECT_FALSE(white->isOnMyTeam(*dummy));
    EXPECT_TRUE(white->isOnMyTeam(*marker));
    EXPECT_TRUE(red->isOnMyTeam(*marker));
    EXPECT_FALSE(dummy->isOnMyTeam(*dummy));
}

// The centre of an eight-wide board lies at 4.5, so column 1 is at (1 - 4.5) x 40 = -140 and row 3
// at -60. On the fourteen-wide board the centre is 7.5 and square 1 is at -6.5 x 23 = -149.5. The
// result depends on the square asked for, not on where the piece stands.
TEST(ChessPiece, BoardPositionsAreRelativeToTheBoardCentre) {
    BoardFixture two;
    two.model.squareSize = 40;
    two.setupEmpty();
    ChessPiece& p = two.place(1, 'p', {1, 1});
    EXPECT_DOUBLE_EQ(p.boardPositionToGamePosition({1, 1}).x, -3.5 * 40);
    EXPECT_DOUBLE_EQ(p.boardPositionToGamePosition({1, 1}).y, -3.5 * 40);
    EXPECT_DOUBLE_EQ(p.boardPositionToGamePosition({8, 8}).x, 3.5 * 40);
    EXPECT_DOUBLE_EQ(p.boardPositionToGamePosition({8, 3}).y, -1.5 * 40);

    BoardFixture four(4);
    four.model.squareSize = 23;
    four.setupEmpty();
    ChessPiece& q = four.place(3, 'q', {7, 7});
    EXPECT_DOUBLE_EQ(q.boardPositionToGamePosition({1, 1}).x, -6.5 * 23);
    EXPECT_DOUBLE_EQ(q.boardPositionToGamePosition({14, 14}).y, 6.5 * 23);
}

TEST(ChessPiece, PlacementSetsSquareCoolDownAndEndsTheQueuedMove) {
    BoardFixture f;
    f.model.coolDownTime = 5;
    f.setupEmpty();
    ChessPiece& p = f.place(1, 'r', {1, 1});
    EXPECT_EQ(p.coolDownTime, 0);  // set-up pieces are rested
    // Both fields are set by hand, so the test needs no queue. A placement must clear them, or the
    // piece would still be aiming at a square after it has moved.
    p.moveQueued = Square{1, 5};
    p.attackingSpace = Square{1, 5};
    p.position({1, 3});
    EXPECT_EQ(p.pos, (Square{1, 3}));
    EXPECT_FALSE(p.moveQueued);
    EXPECT_FALSE(p.attackingSpace);
    EXPECT_DOUBLE_EQ(p.coolDownTime, 5);
    // The last argument is the share of the cool-down already served: 5 x (1 - 0.6) = 2 s remain,
    // and a share of 1 leaves exactly 0.
    p.position({1, 4}, false, true, 0.6);
    EXPECT_DOUBLE_EQ(p.coolDownTime, 2);
    p.position({1, 5}, false, true, 1);
    EXPECT_EQ(p.coolDownTime, 0);

    f.model.coolDownTime = 0;  // the sandbox rests at once
    p.position({1, 6});
    EXPECT_EQ(p.coolDownTime, 0);
}

TEST(ChessPiece, KillOnlyOnceAndKingBookkeeping) {
    BoardFixture f;
    // The mode matters for the king below: in a standard game its death ends the game, while in
    // the sandbox it does not.
    f.model.mode = game::gamemode::standard;
    f.setupEmpty();
    ChessPiece& king = f.place(2, 'k', {5, 1});
    ChessPiece& knight = f.place(2, 'n', {2, 1});
    knight.kill();
    EXPECT_TRUE(knight.dying);
    EXPECT_EQ(f.at({2, 1}), nullptr);
    EXPECT_FALSE(f.board.gameOver);
    // The first kill emptied the square. Putting the dead knight back makes a second kill visible,
    // because one that did its work again would empty the square once more.
    f.board.board.put({2, 1}, &knight);
    knight.kill();  // a second kill does nothing
    EXPECT_EQ(f.at({2, 1}), &knight);

    king.kill();
    EXPECT_EQ(f.board.king(2), nullptr);
    EXPECT_TRUE(f.board.gameOver);
}

// These lists hold candidates for moves without capture, not legal moves. They may name squares
// off the board or behind a blocker, so a caller has to test each square before using it.
TEST(ChessPiece, NonCapturingCandidatesInOrder) {
    BoardFixture f;
    f.setup({
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . bp . . .",
        ". . . wr wp . . .",
        ". . . . . wp . .",
        "wn . . . wk . . .",
    });
    // The knight's list holds every offset of -2, -1, 1, 2 in both parts, on the board or not.
    EXPECT_EQ(f.at({1, 8})->getPossiblyValidMoves(), (Squares{{-1, 6},
                                                              {-1, 7},
                                                              {-1, 9},
                                                              {-1, 10},
                                                              {0, 6},
                                                              {0, 7},
                                                              {0, 9},
                                                              {0, 10},
                                                              {2, 6},
                                                              {2, 7},
                                                              {2, 9},
                                                              {2, 10},
                                                              {3, 6},
                                                              {3, 7},
                                                              {3, 9},
                                                              {3, 10}}));
    // Empty although free squares adjoin the king: its single steps appear in the capture list
    // instead, as the test of capture candidates shows.
    EXPECT_TRUE(f.at({5, 8})->getPossiblyValidMoves().empty());
    // A moved pawn still offers its two-step square, also when the next square is occupied.
    ChessPiece& pawn = *f.at({6, 7});
    pawn.moveCount = 1;
    EXPECT_EQ(pawn.getPossiblyValidMoves(), (Squares{{6, 6}, {6, 5}}));
    EXPECT_EQ(f.at({5, 6})->getPossiblyValidMoves(), (Squares{{5, 4}}));
    // Rays: right, left, down, up; an occupied neighbour closes its ray.
    EXPECT_EQ(
        f.at({4, 6})->getPossiblyValidMoves(),
        (Squares{{3, 6}, {2, 6}, {1, 6}, {4, 7}, {4, 8}, {4, 5}, {4, 4}, {4, 3}, {4, 2}, {4, 1}}));
}

// The two lists differ at the end of a ray. The moving list stops before the first piece, the
// capture list includes it. Here that adds (6, 3) with the black knight and (2, 7) with the
// bishop's own pawn, ten squares instead of eight.
TEST(ChessPiece, LineCandidatesForBishopAndQueen) {
    BoardFixture f;
    f.setup({
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . bn . .",
        ". . . . . . . .",
        ". . . wb . . . .",
        ". . . . . . . .",
        ". wp . . . . . .",
        ". . . . . . . .",
    });
    ChessPiece& bishop = *f.at({4, 5});
    // Diagonals (+1, +1), (-1, -1), (+1, -1), (-1, +1).
    EXPECT_EQ(bishop.getPossiblyValidMoves(),
              (Squares{{5, 6}, {6, 7}, {7, 8}, {3, 4}, {2, 3}, {1, 2}, {5, 4}, {3, 6}}));
    EXPECT_EQ(
        bishop.getPossiblyValidAttackMoves(),
        (Squares{{5, 6}, {6, 7}, {7, 8}, {3, 4}, {2, 3}, {1, 2}, {5, 4}, {6, 3}, {3, 6}, {2, 7}}));
    // Clears the grid cell directly, without a kill, so that the queen can take the same square.
    f.board.board.put({4, 5}, nullptr);
    ChessPiece& queen = f.place(1, 'q', {4, 5});
    Squares moves = queen.getPossiblyValidMoves();
    // Row 5 and column 4 are otherwise empty and give 7 + 7 = 14 squares; the diagonals add the
    // bishop's 8. Index 14 is therefore the first diagonal square.
    ASSERT_EQ(moves.size(), 14u + 8u);
    EXPECT_EQ(moves.front(), (Square{5, 5}));  // the rook's rays first
    EXPECT_EQ(moves[14], (Square{5, 6}));
}

// Captures are listed by direction alone, before anyone asks what stands on the square. For the
// pawns this shows on an otherwise empty board, where both diagonals are still returned.
TEST(ChessPiece, CaptureCandidatesInOrder) {
    BoardFixture f(4);
    f.setupEmpty();
    struct Case {
        int owner;
        Squares pawn;
    } pawns[] = {
        {1, {{8, 6}, {6, 6}}}, {2, {{6, 8}, {8, 8}}}, {3, {{6, 6}, {6, 8}}}, {4, {{8, 8}, {8, 6}}}};
    for (const auto& c : pawns) {
        // The same centre square serves all four owners, so it is emptied before the next pawn
        // arrives. From (7, 7) owner 1 looks to row 6, owner 2 to row 8, owner 3 to column 6 and
        // owner 4 to column 8.
        f.board.board.put({7, 7}, nullptr);
        ChessPiece& pawn = f.place(c.owner, 'p', {7, 7});
        EXPECT_EQ(pawn.getPossiblyValidAttackMoves(), c.pawn) << c.owner;
    }
    f.board.board.put({7, 7}, nullptr);
    ChessPiece& knight = f.place(1, 'n', {7, 7});
    EXPECT_EQ(knight.getPossiblyValidAttackMoves(),
              (Squares{{8, 9}, {8, 5}, {6, 9}, {6, 5}, {9, 8}, {9, 6}, {5, 8}, {5, 6}}));

    BoardFixture g;
    g.setup({
        "wk . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        "wr wp . . . . . .",
    });
    // A king's neighbours, off the board too.
    EXPECT_EQ(g.at({1, 1})->getPossiblyValidAttackMoves(),
              (Squares{{2, 2}, {2, 0}, {2, 1}, {0, 2}, {0, 0}, {0, 1}, {1, 2}, {1, 0}}));
    // The first occupied square of a ray is a candidate, whoever owns it.
    Squares rook = g.at({1, 8})->getPossiblyValidAttackMoves();
    EXPECT_EQ(rook.front(), (Square{2, 8}));
    EXPECT_EQ(rook.back(), (Square{1, 1}));
    EXPECT_EQ(rook.size(), 8u);  // (2, 8), then six empty squares up to the king
}

// Narrows the candidates to squares where an enemy stands now. A king is an ordinary target here:
// the pawn may take it on (3, 4), and the black rook reaches the white one on (5, 8).
TEST(ChessPiece, CapturesLegalNow) {
    BoardFixture f;
    f.setup({
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . bk . bp . . .",
        ". . . wp . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        "wr . . . wk . . br",
    });
    ChessPiece& pawn = *f.at({4, 5});
    EXPECT_EQ(pawn.getAttacksCurrentlyPossible(f.board.board), (Squares{{5, 4}, {3, 4}}));
    ChessPiece& rook = *f.at({1, 8});
    EXPECT_TRUE(rook.getAttacksCurrentlyPossible(f.board.board).empty());  // own king in the way
    ChessPiece& enemyRook = *f.at({8, 8});
    EXPECT_EQ(enemyRook.getAttacksCurrentlyPossible(f.board.board), (Squares{{5, 8}}));
    // On another grid the same candidates are judged by what stands there.
    EXPECT_EQ(pawn.getAttacksCurrentlyPossible(f.board.fullBoard), (Squares{{5, 4}, {3, 4}}));
    // With nothing on the blank grid there is nothing to capture, though the pawn still has both
    // candidates.
    EXPECT_TRUE(pawn.getAttacksCurrentlyPossible(f.board.blankBoard).empty());
}

// The badge needs a pawn on the right row, a target in another column, and an enemy pawn that
// could still pass it. The right row is 4 for white and 5 for black.
TEST(ChessPiece, EnPassantBadgeConditions) {
    BoardFixture f;
    f.setup({
        ". . . . . . . .",
        ". . . bp . wp . .",
        ". . . . . . . .",
        ". . . . wp . . .",
        ". bp . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
    });
    ChessPiece& white = *f.at({5, 4});
    EXPECT_TRUE(white.atEnPassantRow());
    EXPECT_TRUE(white.pawnRequestedSpaceNotOnSpaceRow({4, 3}));
    EXPECT_FALSE(white.pawnRequestedSpaceNotOnSpaceRow({5, 3}));
    // The target (4, 3) lies between the black pawn on (4, 2) and the square (4, 4) beside the
    // white one, where a two-step advance would bring it. The call returns the pawn that would be
    // taken, not whatever is on the target.
    EXPECT_EQ(white.canPotentiallyEnPassantThatPiece({4, 3}), f.at({4, 2}));
    EXPECT_EQ(white.canPotentiallyEnPassantThatPiece({6, 3}), nullptr);  // its own pawn
    EXPECT_TRUE(f.at({2, 5})->atEnPassantRow());
    EXPECT_FALSE(f.at({4, 2})->atEnPassantRow());

    BoardFixture four(4);
    four.setupEmpty();
    // Row 4 would do for white on the small board, but not for owner 3 here, who moves along the
    // rows.
    EXPECT_FALSE(four.place(3, 'p', {4, 4}).atEnPassantRow());
}

}  // namespace
}  // namespace tarvenon::game
