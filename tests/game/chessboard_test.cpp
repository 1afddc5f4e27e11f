/*
 * Follows a chess board from set-up to disposal: standard, four-player and custom positions,
 * export, refusal of bad input, teardown, freeing and the game clock. A position is built in a
 * BoardFixture, then the same piece is looked up by id, by square and as its owner's king, and the
 * answers must agree. Squares count from 1 with black's back row at y = 1, while exported cells
 * are indexed [row][column] from 0, so Square{5, 5} is cells[4][4]. Destroying the boards,
 * clearing the registry and freeing the pieces each drop different state, which decides whether
 * ids restart and whether old pointers stay usable.
 */
#include "game/chessboard.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/boardfixture.h"

namespace tarvenon::game {
namespace {

using testing::BoardFixture;

// Gives a piece the same two-character form as the custom and exported cells, so expectations read
// "wr" or "bk". A null piece becomes two spaces, like an empty exported cell. Every owner other
// than 1 is written as b, so this cannot tell players 2, 3 and 4 apart.
std::string code(const ChessPiece* p) {
    if (!p) return "  ";
    return std::string(1, p->playerOwnershipID == 1 ? 'w' : 'b') + pieceLetter(p->pieceType);
}

// Each side takes 16 consecutive ids: the two rooks come first, the queen is seventh, the king
// eighth and the pawns ninth to sixteenth. Black repeats white's order 16 higher, so its king is 8
// + 16 = 24.
TEST(ChessBoard, StandardSetUpNumbersPiecesInCreationOrder) {
    BoardFixture f;
    f.board.createStandardBoard(f.board.modelPieceCreator());

    ASSERT_EQ(f.board.chessPiecesByID.size(), 32u);
    struct Case {
        int id;
        Square square;
        const char* code;
    } cases[] = {{1, {1, 8}, "wr"},  {2, {8, 8}, "wr"},  {3, {2, 8}, "wn"},  {7, {4, 8}, "wq"},
                 {8, {5, 8}, "wk"},  {9, {1, 7}, "wp"},  {16, {8, 7}, "wp"}, {17, {1, 1}, "br"},
                 {24, {5, 1}, "bk"}, {25, {1, 2}, "bp"}, {32, {8, 2}, "bp"}};
    for (const auto& c : cases) {
        ChessPiece* p = f.board.pieceByID(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->chessPieceID, c.id);
        EXPECT_EQ(p->pos, c.square) << c.id;
        EXPECT_EQ(f.at(c.square), p) << c.id;
        EXPECT_EQ(code(p), c.code) << c.id;
        EXPECT_EQ(p->coolDownTime, 0);
    }
    EXPECT_EQ(f.board.king(1), f.board.pieceByID(8));
    EXPECT_EQ(f.board.king(2), f.board.pieceByID(24));
    // Owner 3 has no pieces in a two-player game, and asking for that king must give null rather
    // than fail.
    EXPECT_EQ(f.board.king(3), nullptr);
    EXPECT_FALSE(f.board.gameOver);

    // Ids keep growing across games of a run.
    f.board.destroyAllBoards();
    // The first game used ids 1 to 32 and destroying the boards does not reset the counter, so the
    // new first rook gets 33.
    f.board.createStandardBoard(f.board.modelPieceCreator());
    EXPECT_EQ(f.at({1, 8})->chessPieceID, 33);
}

// The three helper grids have fixed contents: blankBoard is empty, fullBoard has a pawn of the
// dummy owner on each square, and castlingBoard has unmoved marker rooks on the four corners and
// nothing elsewhere.
TEST(ChessBoard, TestGridsHoldDummiesEverywhereAndMarkersOnRookSquares) {
    BoardFixture f;
    f.board.createStandardBoard(f.board.modelPieceCreator());
    for (int x = 1; x <= 8; ++x) {
        for (int y = 1; y <= 8; ++y) {
            EXPECT_EQ(f.board.blankBoard.at({x, y}), nullptr);
            ChessPiece* dummy = f.board.fullBoard.at({x, y});
            ASSERT_NE(dummy, nullptr);
            EXPECT_EQ(dummy->playerOwnershipID, kDummyOwner);
            EXPECT_EQ(dummy->pieceType, PieceType::Pawn);
            bool corner = (x == 1 || x == 8) && (y == 1 || y == 8);
            ChessPiece* marker = f.board.castlingBoard.at({x, y});
            EXPECT_EQ(marker != nullptr, corner) << x << "," << y;
            if (marker) {
                EXPECT_EQ(marker->playerOwnershipID, kCastlingMarkerOwner);
                EXPECT_EQ(marker->pieceType, PieceType::Rook);
                EXPECT_EQ(marker->pos, (Square{x, y}));
                EXPECT_EQ(marker->moveCount, 0);
            }
        }
    }
    // Neighbouring squares must hold distinct dummy objects, not one shared piece.
    EXPECT_NE(f.board.fullBoard.at({1, 1}), f.board.fullBoard.at({1, 2}));
}

// Four armies stand on a 14 by 14 grid, each on the middle eight squares of its side, from 4 to
// 11. Owners 1 and 2 line up along y, owners 3 and 4 along x, and each army has its own direction.
TEST(ChessBoard, FourPlayerSetUp) {
    BoardFixture f(4);
    f.board.createRotatedStandardBoard(f.board.modelPieceCreator());
    ASSERT_EQ(f.board.chessPiecesByID.size(), 64u);
    struct Case {
        int owner;
        Square king, queen, firstPawn, lastPawn;
        int direction;
    } cases[] = {{1, {8, 14}, {7, 14}, {4, 13}, {11, 13}, 90},
                 {2, {8, 1}, {7, 1}, {4, 2}, {11, 2}, 270},
                 {3, {14, 7}, {14, 8}, {13, 4}, {13, 11}, 180},
                 {4, {1, 7}, {1, 8}, {2, 4}, {2, 11}, 0}};
    for (const auto& c : cases) {
        ChessPiece* king = f.board.king(c.owner);
        ASSERT_NE(king, nullptr);
        EXPECT_EQ(king->pos, c.king);
        EXPECT_EQ(king->direction, c.direction);
        // Ids run in blocks of 16 per owner: owner 3's king is 2 * 16 + 8 = 40, and its pawns run
        // from 41 to 48.
        EXPECT_EQ(king->chessPieceID, (c.owner - 1) * 16 + 8);
        EXPECT_EQ(f.at(c.queen)->pieceType, PieceType::Queen);
        EXPECT_EQ(f.at(c.firstPawn)->chessPieceID, (c.owner - 1) * 16 + 9);
        EXPECT_EQ(f.at(c.lastPawn)->chessPieceID, (c.owner - 1) * 16 + 16);
    }
    int markers = 0;
    for (int x = 1; x <= 14; ++x) {
        // The comparison binds tighter than +=, so each marker found adds 1. Two rook squares for
        // each of four players make the 8 expected below.
        for (int y = 1; y <= 14; ++y) markers += f.board.castlingBoard.at({x, y}) != nullptr;
    }
    EXPECT_EQ(markers, 8);
    EXPECT_NE(f.board.castlingBoard.at({14, 11}), nullptr);
    EXPECT_NE(f.board.fullBoard.at({2, 2}), nullptr);  // corners get dummies as well
}

// The four-player board is a cross: a 3 by 3 block is cut from each corner. A square is off when
// both coordinates lie outside 4 to 11, so {3, 3} is off but {4, 3} is on. The two-player board
// has no cuts, so there {3, 3} is a normal square.
TEST(ChessBoard, OnBoardTest) {
    BoardFixture four(4);
    for (Square s : {Square{3, 3}, Square{12, 12}, Square{1, 14}, Square{14, 1}, Square{0, 7},
                     Square{15, 7}}) {
        EXPECT_FALSE(four.board.spaceIsOnBoard(s)) << s.x << "," << s.y;
    }
    for (Square s :
         {Square{4, 3}, Square{3, 4}, Square{11, 12}, Square{12, 11}, Square{1, 7}, Square{7, 7}}) {
        EXPECT_TRUE(four.board.spaceIsOnBoard(s)) << s.x << "," << s.y;
    }
    BoardFixture two;
    EXPECT_TRUE(two.board.spaceIsOnBoard({3, 3}));
    EXPECT_TRUE(two.board.spaceIsOnBoard({8, 8}));
    EXPECT_FALSE(two.board.spaceIsOnBoard({9, 1}));
    EXPECT_FALSE(two.board.spaceIsOnBoard({1, 0}));
}

TEST(ChessBoard, GridReadsAndWritesBeyondItsEdgeAreHarmless) {
    BoardGrid grid(8, 8);
    // The entry owns the piece and the grid is handed only a raw pointer, so the entry has to stay
    // in scope while the grid is read.
    auto entry = ChessPiece::testEntry(PieceType::Pawn, kDummyOwner, {});
    ChessPiece* dummy = entry.get();
    ChessBoard::setPiece(9, 1, &grid, dummy);
    ChessBoard::setPiece(0, 0, &grid, dummy);
    ChessBoard::setPiece(3, 3, nullptr, dummy);
    EXPECT_EQ(ChessBoard::getPiece(9, 1, grid), nullptr);
    EXPECT_EQ(ChessBoard::getPiece(-5, 100, grid), nullptr);
    // An ordinary write and read show that the nulls above come from the bounds checks and not
    // from a grid that stores nothing. A default-constructed grid has no squares, so even {2, 3}
    // reads as null there.
    ChessBoard::setPiece(2, 3, &grid, dummy);
    EXPECT_EQ(ChessBoard::getPiece(2, 3, grid), dummy);
    EXPECT_EQ(ChessBoard::getPiece(2, 3, BoardGrid()), nullptr);
}

TEST(ChessBoard, CustomPositionRoundTripsThroughExportWithCoolDowns) {
    BoardFixture f;
    // The cool-down length must be set before the position is built, because saved entries are
    // taken over against it; with a length of 0 they would all be dropped.
    f.model.coolDownTime = 5;
    f.setup(
        {
            "br . . . bk . . br",
            "bp bp . . . bp bp bp",
            ". . bn . . . . .",
            ". . . . . . . .",
            ". . . . wq . . .",
            ". . . . . . . .",
            "wp wp wp . . wp wp wp",
            "wr . . . wk . . wr",
        },
        {
            "0 . . . 5 . . 0",
            "0 0 . . . 0 0 0",
            ". . 2 . . . . .",
            ". . . . . . . .",
            ". . . . 3.5 . . .",
            ". . . . . . . .",
            "0 0 0 . . 0 0 .",
            "0 . . . 0 . . 0",
        });

    EXPECT_DOUBLE_EQ(f.at({3, 3})->coolDownTime, 2);    // continues from 2 s
    EXPECT_DOUBLE_EQ(f.at({5, 1})->coolDownTime, 5);    // an entry equal to the cool-down
    EXPECT_DOUBLE_EQ(f.at({5, 5})->coolDownTime, 3.5);  // starts fresh or part-way
    EXPECT_EQ(f.at({1, 1})->coolDownTime, 0);           // entry 0: already over
    EXPECT_EQ(f.at({8, 7})->coolDownTime, 0);           // no entry: rested
    EXPECT_EQ(f.board.king(1), f.at({5, 8}));
    EXPECT_EQ(f.board.king(2), f.at({5, 1}));

    // The round trip compares two exports, not the export with the input: a piece without an
    // entry, like the pawn on {8, 7}, comes out as 0, while an empty square keeps no entry at all.
    auto [cells, coolDowns] = f.board.printBoardAsTableWithCooldownTimes(f.board.board);
    BoardFixture g;
    // The second board needs the same cool-down length, or its pieces would not keep the 2, 3.5
    // and 5 seconds exported from the first.
    g.model.coolDownTime = 5;
    g.board.createStandardBoardFromCustom(g.board.modelPieceCreator(), cells, &coolDowns);
    auto [cells2, coolDowns2] = g.board.printBoardAsTableWithCooldownTimes(g.board.board);
    EXPECT_EQ(cells, cells2);
    EXPECT_EQ(coolDowns, coolDowns2);
    EXPECT_EQ(cells[0][1], "  ");
    EXPECT_FALSE(coolDowns[0][1]);
    EXPECT_EQ(cells[4][4], "wq");
    EXPECT_EQ(coolDowns[4][4], 3.5);
    EXPECT_EQ(coolDowns[6][7], 0.0);  // rested pieces export 0
}

// The export has room for two colours only, so owners 3 and 4 are lost in it. Reading the cells
// back makes both pieces black: owner 2, facing 270.
TEST(ChessBoard, ExportWritesBForEveryOwnerButWhite) {
    BoardFixture f;
    f.setupEmpty();
    f.place(3, 'q', {2, 2});
    f.place(4, 'n', {3, 2});
    f.place(1, 'k', {4, 2});
    auto [cells, coolDowns] = f.board.printBoardAsTableWithCooldownTimes(f.board.board);
    EXPECT_EQ(cells[1][1], "bq");
    EXPECT_EQ(cells[1][2], "bn");
    EXPECT_EQ(cells[1][3], "wk");

    BoardFixture g;
    g.board.createStandardBoardFromCustom(g.board.modelPieceCreator(), cells, &coolDowns);
    EXPECT_EQ(g.at({2, 2})->playerOwnershipID, 2);
    EXPECT_EQ(g.at({3, 2})->direction, 270);
}

// White has kings on {3, 3}, {2, 7} and {7, 7}. A later king replaces the one recorded before it,
// and {7, 7} comes last whether the cells are read by rows or by columns.
TEST(ChessBoard, CustomPositionKeepsTheLastKingReadPerOwner) {
    BoardFixture f;
    f.setup({
        ". . . . bk . . .",
        ". . . . . . . .",
        ". . wk . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". . . . . . . .",
        ". wk . . . . wk .",
        ". . . . . . . .",
    });
    EXPECT_EQ(f.board.king(1), f.at({7, 7}));
}

TEST(ChessBoard, CustomPositionWithoutAGameCoolDownStartsPiecesRested) {
    // A sandbox (cool-down 0) handed saved cool-downs: no share can be computed from them.
    BoardFixture f;
    f.model.coolDownTime = 0;
    f.setup(
        {
            "bk . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . wp",
            ". . . . . . . wk",
        },
        {
            "0 . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . 3",
            ". . . . . . . -2",
        });
    // With a game cool-down of 0, the saved entries 0, 3 and -2 all end as rested.
    for (Square s : {Square{1, 1}, Square{8, 7}, Square{8, 8}}) {
        EXPECT_EQ(f.at(s)->coolDownTime, 0) << s.x << "," << s.y;
    }
    // A negative saved cool-down in a timed game is over, not endless.
    BoardFixture g;
    g.model.coolDownTime = 5;
    g.setupEmpty();
    auto cells = testing::cellCodes({"wk . . . . . . .", ". . . . . . . .", ". . . . . . . .",
                                     ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
                                     ". . . . . . . .", ". . . . . . . ."});
    CoolDownGrid cool(8, std::vector<std::optional<double>>(8));
    cool[0][0] = -3;
    // The negative entry must be accepted as input, not refused: the build succeeds and the king's
    // -3 becomes 0.
    ASSERT_FALSE(
        g.board.createStandardBoardFromCustom(g.board.modelPieceCreator(), cells, &cool).isError);
    EXPECT_EQ(g.at({1, 1})->coolDownTime, 0);
}

TEST(ChessBoard, MalformedCustomPositionIsRefusedAndChangesNothing) {
    BoardFixture f;
    f.board.createStandardBoard(f.board.modelPieceCreator());
    const size_t registered = f.board.chessPiecesByID.size();
    ChessPiece* whiteKing = f.board.king(1);

    auto full = testing::cellCodes({". . . . bk . . .", ". . . . . . . .", ". . . . . . . .",
                                    ". . . . . . . .", ". . . . . . . .", ". . . . . . . .",
                                    ". . . . . . . .", ". . . . wk . . ."});
    // Each bad grid is a copy of a valid one with a single defect: seven rows, a row of seven
    // cells, an unknown piece letter, or a one-character code. Only that defect can cause the
    // refusal.
    auto shortGrid = full;
    shortGrid.pop_back();
    auto shortRow = full;
    shortRow[3].pop_back();
    auto badType = full;
    badType[2][2] = "wx";
    auto badCode = full;
    badCode[2][2] = "w";
    for (const auto* cells : {&shortGrid, &shortRow, &badType, &badCode}) {
        auto result =
            f.board.createStandardBoardFromCustom(f.board.modelPieceCreator(), *cells, nullptr);
        EXPECT_TRUE(result.isError);
        EXPECT_FALSE(result.message.empty());
    }
    // Cells have to be checked before anything is created: a half-built position would add ids to
    // the registry or replace the king. The queen on {4, 1} shows the old board still stands, as
    // the custom grids leave that square empty.
    EXPECT_EQ(f.board.chessPiecesByID.size(), registered);
    EXPECT_EQ(f.board.king(1), whiteKing);
    EXPECT_EQ(f.at({4, 1})->pieceType, PieceType::Queen);
}

TEST(ChessBoard, TeardownClearsTheGameButKeepsTheRegistry) {
    BoardFixture never;
    // Teardown must also work on a board that was never set up, and still reset gameOver.
    never.board.gameOver = true;
    never.board.destroyAllBoards();
    EXPECT_FALSE(never.board.gameOver);
    EXPECT_TRUE(never.board.board.empty());

    BoardFixture f;
    f.board.createStandardBoard(f.board.modelPieceCreator());
    f.board.gameOver = true;
    f.board.destroyAllBoards();
    EXPECT_TRUE(f.board.board.empty());
    EXPECT_TRUE(f.board.fullBoard.empty());
    EXPECT_TRUE(f.board.castlingBoard.empty());
    EXPECT_EQ(f.board.king(1), nullptr);
    EXPECT_FALSE(f.board.gameOver);
    EXPECT_EQ(f.board.chessPiecesByID.size(), 32u);

    // The online start renumbers from 1; pieces from before stay valid for those who hold them.
    ChessPiece* old = f.board.pieceByID(5);
    // Clearing the registry restarts the ids at 1 but does not destroy the pieces, so the old
    // pointer can still be read after a new game has reused its number.
    f.board.clearPieceRegistry();
    f.board.createStandardBoard(f.board.modelPieceCreator());
    EXPECT_EQ(f.at({1, 8})->chessPieceID, 1);
    EXPECT_EQ(old->pieceType, PieceType::Bishop);
}

TEST(ChessBoard, FreeingAGamesPiecesKeepsTheNumberingGoing) {
    BoardFixture f;
    f.board.createStandardBoard(f.board.modelPieceCreator());
    f.board.clearPieceRegistry();  // set aside, still alive
    f.board.createStandardBoard(f.board.modelPieceCreator());
    // 32 pieces set aside by the clear plus 32 of the current game: both sets count as alive until
    // freePieces.
    EXPECT_EQ(f.board.livePieceCount(), 64u);

    // Frees both sets at once, so no piece pointer taken earlier may be used after this. The grid,
    // kings and registry must all answer null instead of pointing at freed pieces.
    f.board.freePieces();
    EXPECT_EQ(f.board.livePieceCount(), 0u);
    EXPECT_TRUE(f.board.chessPiecesByID.empty());
    EXPECT_EQ(f.at({1, 8}), nullptr);
    EXPECT_EQ(f.board.king(1), nullptr);
    EXPECT_EQ(f.board.pieceByID(1), nullptr);
    // The clear restarted the count, so the second set was 1 to 32 and the next id is 33. Freeing
    // leaves that count alone.
    EXPECT_EQ(f.board.nextPieceID(), 33);

    // The next game's pieces are found by their numbers, which go on from 33.
    f.board.createStandardBoard(f.board.modelPieceCreator());
    struct Case {
        int id;
        Square square;
    } cases[] = {{33, {1, 8}}, {40, {5, 8}}, {64, {8, 2}}};
    for (const auto& c : cases) {
        ChessPiece* p = f.board.pieceByID(c.id);
        ASSERT_NE(p, nullptr) << c.id;
        EXPECT_EQ(p->chessPieceID, c.id);
        EXPECT_EQ(f.at(c.square), p) << c.id;
    }
    // The registry now covers 33 to 64. Lookups just below and just above that range must give
    // null, so an id cannot be used directly as a position in the list.
    EXPECT_EQ(f.board.pieceByID(32), nullptr);
    EXPECT_EQ(f.board.pieceByID(65), nullptr);
    EXPECT_EQ(f.board.king(1), f.board.pieceByID(40));
}

// The clock runs at 60 ticks a second and counts a started tick as a whole one: 1 ms after the
// reset already reads 1. Before startGameTimer it reads 0 however much time has passed.
TEST(ChessBoard, GameClockCountsTicksAndStopsWhilePaused) {
    BoardFixture f;
    f.nowMs = 5000;
    f.board.startNewGameTime();
    f.nowMs = 6000;
    EXPECT_EQ(f.board.getGameTime(), 0);  // not started yet
    f.board.startGameTimer();
    EXPECT_EQ(f.board.getGameTime(), 60);  // counts from the reset
    f.nowMs = 5001;
    EXPECT_EQ(f.board.getGameTime(), 1);
    f.nowMs = 5000;
    EXPECT_EQ(f.board.getGameTime(), 0);

    f.nowMs = 5000 + 2000;  // tick 120
    f.board.pauseGameTime();
    f.nowMs = 5000 + 3000;  // tick 180
    // A reading taken during a pause still includes the paused time. Resuming takes it off: 180 -
    // 60 = 120 here, and one second later 240 - 60 = 180.
    EXPECT_EQ(f.board.getGameTime(), 180);
    f.board.resumeGameTime();
    EXPECT_EQ(f.board.getGameTime(), 120);
    f.nowMs = 5000 + 4000;  // tick 240
    EXPECT_EQ(f.board.getGameTime(), 180);

    // A new start must drop the 60 paused ticks, or the new game would begin below zero.
    f.board.startNewGameTime();
    f.board.startGameTimer();
    EXPECT_EQ(f.board.getGameTime(), 0);  // pauses of the last game are forgotten
    // 16.5 ms is 0.99 of a tick and is rounded up to 1.
    f.nowMs += 16.5;
    EXPECT_EQ(f.board.getGameTime(), 1);
}

}  // namespace
}  // namespace tarvenon::game
