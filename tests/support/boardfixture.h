#pragma once
// A board for rules tests: an App whose configuration is set for two or four players, a
// virtual clock, a stand-in game log that counts each player's executed moves, and helpers to
// build positions from cell codes or piece by piece and to make moves the way the move queue
// does.

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/headlessapp.h"

namespace tarvenon::testing {

using game::ChessPiece;
using game::PieceType;
using game::Square;

class BoardFixture {
  public:
    // 2: the 8 x 8 board; 4: the 14 x 14 board with its off-board corners.
    explicit BoardFixture(int players = 2);

    // A position from rows of eight space-separated cell codes, top row first, "." for an
    // empty square: "br . . . bk . . br". Cool-downs in the same layout ("." for none) are
    // optional. Fails the test when the position is refused.
    void setup(std::initializer_list<const char*> rows,
               std::initializer_list<const char*> coolDowns = {});
    // An empty board of the configured size (with its castling markers) to place pieces on.
    void setupEmpty();
    ChessPiece& place(int owner, PieceType type, Square square);
    ChessPiece& place(int owner, char type, Square square);

    ChessPiece* at(Square square) const;
    // Legal now on the live board (no side effects).
    bool valid(Square from, Square to);
    // Executes like the move queue does: the rules' execution, then the move is counted and
    // the piece placed, unless the rules promoted it.
    bool move(Square from, Square to);

    HeadlessApp app;
    game::GameModel& model = app.gameModel;
    game::ChessBoard& board = app.chessboard;
    game::Moves& moves = app.moves;

    double nowMs = 0;
    std::array<int, 4> moveNumbers{};  // executed moves by player 1..4
    struct KingCapture {
        int owner;
        int result;
    };
    std::vector<KingCapture> kingCaptures;
    struct Executed {
        ChessPiece* mover;
        bool tookPiece;
    };
    std::vector<Executed> executed;
};

// Cell codes from rows written as for BoardFixture::setup.
game::CellCodeGrid cellCodes(std::initializer_list<const char*> rows);

}  // namespace tarvenon::testing
