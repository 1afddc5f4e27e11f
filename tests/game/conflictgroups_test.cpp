/*
 * Checks which queued moves get tied together because they interfere with each other. A first
 * table fixes the squares one move travels over and lands on, which is what the grouping is built
 * on. The fixture then queues moves on an otherwise empty board and compares group ids as groups
 * are joined, merged, split and emptied, and a last test covers the colour given to an id. A move
 * has to be stored on its piece before the piece is handed to the groups, and a table test clears
 * board and groups together between cases.
 */
#include "game/conflictgroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/chesspiece.h"
#include "support/queuefixture.h"

namespace tarvenon::game {
namespace {

using testing::BoardFixture;
using testing::sq;

// SquareSet lists its squares row by row from the top.
std::vector<Square> sorted(std::vector<Square> v) {
    // The tables list squares in the order a piece passes them, so they need sorting before a
    // comparison. A rook going from a1 to a4 passes a2, a3, a4, which are rows 7, 6, 5 from the
    // top; sorted, a4 comes first.
    std::sort(v.begin(), v.end(),
              [](Square a, Square b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    return v;
}

// For sliding moves the target is in both lists. A move that fits no line of its piece, such as a
// rook from a1 to b3, still lands on its target but travels nowhere, while a pawn going backwards
// yields nothing at all. Castling lands on two squares, the king's and the rook's, and on the
// queen side b1 is travelled as well because the rook crosses it.
TEST(ConflictGroups, TravelAndLandingSquaresOfEveryKindOfMove) {
    struct Case {
        const char* name;
        int players;
        int owner;
        char type;
        const char* from;
        const char* to;
        std::vector<const char*> traveling;
        std::vector<const char*> landing;
    } cases[] = {
        {"pawn step", 2, 1, 'p', "e2", "e3", {"e3"}, {"e3"}},
        {"pawn double step", 2, 1, 'p', "e2", "e4", {"e3", "e4"}, {"e4"}},
        {"black pawn double step", 2, 2, 'p', "d7", "d5", {"d6", "d5"}, {"d5"}},
        {"pawn diagonal", 2, 1, 'p', "e2", "d3", {"d3"}, {"d3"}},
        {"pawn backwards", 2, 1, 'p', "e3", "e2", {}, {}},
        {"knight", 2, 1, 'n', "b1", "c3", {"c3"}, {"c3"}},
        {"rook along a column", 2, 1, 'r', "a1", "a4", {"a2", "a3", "a4"}, {"a4"}},
        {"rook along a row", 2, 1, 'r', "h1", "f1", {"g1", "f1"}, {"f1"}},
        {"rook off its lines", 2, 1, 'r', "a1", "b3", {}, {"b3"}},
        {"bishop on a diagonal", 2, 2, 'b', "c8", "f5", {"d7", "e6", "f5"}, {"f5"}},
        {"bishop on a column", 2, 2, 'b', "c8", "c6", {}, {"c6"}},
        {"queen on a diagonal", 2, 1, 'q', "d1", "a4", {"c2", "b3", "a4"}, {"a4"}},
        {"queen on a row", 2, 1, 'q', "d1", "b1", {"c1", "b1"}, {"b1"}},
        {"king step", 2, 1, 'k', "e1", "f2", {}, {"f2"}},
        {"king side castling", 2, 1, 'k', "e1", "g1", {"f1"}, {"g1", "f1"}},
        {"queen side castling", 2, 1, 'k', "e1", "c1", {"d1", "b1"}, {"c1", "d1"}},
        {"black king side castling", 2, 2, 'k', "e8", "g8", {"f8"}, {"g8", "f8"}},
        {"king far away", 2, 1, 'k', "e1", "e4", {}, {"e4"}},
        // Red moves left; its king side is up the board.
        {"red king side castling", 4, 3, 'k', "n7", "n9", {"n8"}, {"n9", "n8"}},
        {"red pawn step", 4, 3, 'p', "m6", "l6", {"l6"}, {"l6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoardFixture f(c.players);
        f.setupEmpty();
        // Ranks count up from the bottom but rows count down from the top, so a square's name
        // needs the board height. Rank 7 is row 2 on the 8-row board and row 8 on the 14-row
        // board, which is why the red cases can't use a fixed height.
        const int h = f.model.boardHeight;
        ChessPiece& p = f.place(c.owner, c.type, sq(c.from, h));
        const SpacesAffected s =
            ConflictGroups::getSpacesAffectedByPotentialPieceMove(p, sq(c.to, h));
        std::vector<Square> travel, land;
        for (const char* n : c.traveling) travel.push_back(sq(n, h));
        for (const char* n : c.landing) land.push_back(sq(n, h));
        // The lists are compared whole, so an extra, missing or repeated square fails the case.
        EXPECT_EQ(s.travelingSpaces.squares(), sorted(travel));
        EXPECT_EQ(s.landingSpaces.squares(), sorted(land));
    }
}

class GroupsTest : public ::testing::Test {
  protected:
    GroupsTest() { f.setupEmpty(); }
    ChessPiece& piece(int owner, char type, const char* at) { return f.place(owner, type, sq(at)); }
    // Brings a piece into the state of a queued move: the target goes onto the piece first, then
    // the same square is given to the groups. The later intersection checks receive pieces alone,
    // without any target.
    void queue(ChessPiece& p, const char* to) {
        p.moveQueued = sq(to);
        groups.addPieceToAConflictGroup(p, sq(to));
    }
    // Gives 0 for a piece in no group. Two such pieces would compare equal, so equal ids mean a
    // shared group only once both pieces have been queued.
    int id(const ChessPiece& p) { return groups.conflictGroup(p).value_or(0); }

    BoardFixture f;
    // Bound to a member of f, so it must stay declared after f; members are initialised in
    // declaration order.
    ConflictGroups& groups = f.app.conflictgroups;
};

TEST_F(GroupsTest, InteractingMovesShareAGroup) {
    struct Move {
        int owner;
        char type;
        const char* from;
        const char* to;
    };
    struct Case {
        const char* name;
        Move a, b;
        bool grouped;
    } cases[] = {
        {"same target, different owners", {1, 'n', "b1", "c3"}, {2, 'b', "a5", "c3"}, true},
        {"same target, one owner", {1, 'n', "b1", "c3"}, {1, 'p', "c2", "c3"}, true},
        {"a knight lands on a rook's path", {1, 'r', "a1", "a6"}, {1, 'n', "c4", "a3"}, true},
        {"the path runs through the other's square",
         {1, 'r', "a1", "a5"},
         {1, 'p', "a2", "a3"},
         false},
        {"a capture of a queued piece", {1, 'r', "a1", "a5"}, {2, 'n', "a5", "b7"}, true},
        {"a landing on a double step's first square",
         {1, 'p', "e2", "e4"},
         {2, 'n', "d5", "e3"},
         true},
        {"a friendly piece's square is no capture",
         {1, 'r', "a1", "a5"},
         {1, 'n', "a5", "b7"},
         false},
        {"far apart", {1, 'n', "b1", "c3"}, {2, 'n', "g8", "f6"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.setupEmpty();
        // Groups hold pointers to pieces, so members left from the previous case would otherwise
        // take part in this one and shift its ids.
        groups.reset();
        ChessPiece& a = piece(c.a.owner, c.a.type, c.a.from);
        ChessPiece& b = piece(c.b.owner, c.b.type, c.b.from);
        queue(a, c.a.to);
        queue(b, c.b.to);
        EXPECT_EQ(id(a) == id(b), c.grouped);
        // The test is symmetric.
        EXPECT_EQ(groups.chessPieceIntersectsWithConflictGroup(a, {&b}), c.grouped);
        EXPECT_EQ(groups.chessPieceIntersectsWithConflictGroup(b, {&a}), c.grouped);
    }
}

// The squares alone would not connect these two moves: castling to g1 touches g1 and f1, while the
// rook from h1 to h3 touches h2 and h3. They share a group because the rook is the one the
// castling needs, which holds only for the rook on the castling side and only while its move count
// is 0.
TEST_F(GroupsTest, CastlingKingAndItsQueuedRook) {
    struct Case {
        const char* name;
        const char* kingTo;
        CastleSide side;
        const char* rookAt;
        const char* rookTo;
        int rookMoves;
        bool grouped;
    } cases[] = {
        {"king side, distance 3", "g1", CastleSide::KingSide, "h1", "h3", 0, true},
        {"queen side, distance 4", "c1", CastleSide::QueenSide, "a1", "a3", 0, true},
        {"queen side with the king-side rook", "c1", CastleSide::QueenSide, "h1", "h3", 0, false},
        {"the rook has moved", "g1", CastleSide::KingSide, "h1", "h3", 1, false},
    };
    // Both orders are run because the link has to be found whether the king or the rook is the
    // newcomer.
    for (bool rookFirst : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (rookFirst ? ", rook first" : ", king first"));
            f.setupEmpty();
            groups.reset();
            ChessPiece& king = piece(1, 'k', "e1");
            ChessPiece& rook = piece(1, 'r', c.rookAt);
            // Set before anything is queued, since the grouping is decided at the moment a piece
            // is added.
            rook.moveCount = c.rookMoves;
            king.kingQueuedCastle = c.side;  // set by the rules' castling test
            if (rookFirst) queue(rook, c.rookTo);
            queue(king, c.kingTo);
            if (!rookFirst) queue(rook, c.rookTo);
            EXPECT_EQ(id(king) == id(rook), c.grouped);
        }
    }
}

TEST_F(GroupsTest, IdsAreReusedLowestFirstAndMergesFreeThem) {
    // Five groups, one move each.
    ChessPiece& n1 = piece(1, 'n', "b1");
    ChessPiece& n2 = piece(1, 'n', "f5");
    ChessPiece& n3 = piece(2, 'n', "g8");
    ChessPiece& n4 = piece(2, 'n', "b8");
    ChessPiece& n5 = piece(1, 'n', "b3");
    // The five targets a3, d4, h6, a6 and d2 all differ and a knight has no squares in between, so
    // each call opens a new group and ids are given in queue order.
    queue(n1, "a3");
    queue(n2, "d4");
    queue(n3, "h6");
    queue(n4, "a6");
    queue(n5, "d2");
    EXPECT_EQ((std::vector<int>{id(n1), id(n2), id(n3), id(n4), id(n5)}),
              (std::vector<int>{1, 2, 3, 4, 5}));

    // Lands on group 2's square and passes group 5's: joins 2, group 5 is appended, 5 is free.
    ChessPiece& rook = piece(1, 'r', "d1");
    queue(rook, "d4");
    EXPECT_EQ(groups.group(2), (std::vector<ChessPiece*>{&n2, &rook, &n5}));
    EXPECT_EQ(id(n5), 2);
    EXPECT_TRUE(groups.group(5).empty());
    EXPECT_EQ(groups.lowestFreeId(), 5);

    // Free ids in the middle: with 3 taken out, a move meeting group 4 joins 4 and an unrelated
    // one opens 3.
    groups.removePieceFromItsConflictGroup(n3);
    // Removal forgets both the membership and the squares recorded for the move.
    EXPECT_FALSE(groups.conflictGroup(n3));
    EXPECT_FALSE(groups.spacesOf(n3));
    ChessPiece& pawn = piece(2, 'p', "a7");
    queue(pawn, "a6");
    EXPECT_EQ(id(pawn), 4);
    ChessPiece& lone = piece(2, 'n', "g6");
    queue(lone, "h4");
    EXPECT_EQ(id(lone), 3);
}

TEST_F(GroupsTest, RemovingTheMiddleOfAChainSplitsIt) {
    ChessPiece& other = piece(2, 'n', "g8");
    // Keeps id 1 in use, so the chain below gets 2 and the part split off it has to take 3.
    queue(other, "f6");  // group 1
    // a: knight to c3; b: bishop through b2 to c3; c: knight to b2, on b's path only.
    ChessPiece& a = piece(1, 'n', "b1");
    ChessPiece& b = piece(1, 'b', "a1");
    ChessPiece& c = piece(1, 'n', "d1");
    queue(a, "c3");
    queue(b, "c3");
    queue(c, "b2");
    EXPECT_EQ((std::vector<int>{id(a), id(b), id(c)}), (std::vector<int>{2, 2, 2}));
    // c3 and b2 have nothing in common, so only b holds a and c together.
    EXPECT_FALSE(groups.chessPieceIntersectsWithConflictGroup(c, {&a}));

    groups.removePieceFromItsConflictGroup(b);
    // What is left after a removal is grouped anew: the first remaining member keeps id 2, and c,
    // no longer connected, gets the lowest id not in use, 3.
    EXPECT_EQ(id(a), 2);
    EXPECT_EQ(id(c), 3);
    EXPECT_EQ(id(other), 1) << "untouched groups keep their ids";
    EXPECT_EQ(groups.group(2), (std::vector<ChessPiece*>{&a}));

    // Taking out the first member of the remaining group moves nobody else.
    groups.removePieceFromItsConflictGroup(a);
    EXPECT_EQ(id(c), 3);
    // With its last member gone, group 2 is empty and its id can be given out again, although the
    // higher id 3 is still in use.
    EXPECT_EQ(groups.lowestFreeId(), 2);
    // A removed piece that is in no group is left alone.
    groups.removePieceFromItsConflictGroup(a);
    EXPECT_EQ(groups.lowestFreeId(), 2);
}

TEST(ConflictGroupColours, RowsByIdAndBlackBeyondTheTable) {
    EXPECT_EQ(groupColor(1), (Rgb{0.5, 0.5, 1}));
    EXPECT_EQ(groupColor(3), kQueueMasterColor);
    EXPECT_EQ(groupColor(3), (Rgb{0.5, 1, 0.5}));
    EXPECT_EQ(groupColor(14), (Rgb{0, 1, 1}));
    // Ids 15 to 28 share one colour, and 28 is the last id with a colour of its own; 0, the id of
    // no group, is black like those past the end.
    for (int id = 15; id <= 28; ++id) EXPECT_EQ(groupColor(id), (Rgb{1, 0, 1})) << id;
    EXPECT_EQ(groupColor(29), (Rgb{0, 0, 0}));
    EXPECT_EQ(groupColor(0), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace tarvenon::game
