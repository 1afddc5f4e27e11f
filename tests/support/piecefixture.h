#pragma once
// A game on the headless backend as the game scene builds it, for piece tests: the board
// group with its lower and piece layers, the game log, pieces made by the piece creator from
// cell codes, and helpers to touch squares and run the virtual clock.

#include <initializer_list>
#include <vector>

#include "support/headlessapp.h"

namespace tarvenon::testing {

class PieceFixture {
  public:
    static constexpr double kSquare = 40;

    PieceFixture();

    // Rows of eight cell codes, top row first, "." for empty (see BoardFixture); optional
    // cool-downs in seconds in the same layout. Starts the game clock and resets the queue.
    void setup(std::initializer_list<const char*> rows,
               std::initializer_list<const char*> coolDowns = {});

    game::ChessPiece* at(game::Square square) const;
    // The screen point at the centre of a square.
    platform::Point screenOf(game::Square square) const;
    // Touch phases at the centre of squares, one frame each.
    void press(game::Square square, long id = 1);
    void moveTo(game::Square square, long id = 1);
    void release(game::Square square, long id = 1);
    void drag(game::Square from, game::Square to, long id = 1);
    void run(double ms) { app.platform->runFor(ms); }
    void pause();
    void resume();
    double now() const { return app.platform->runtime.getTimer(); }

    HeadlessApp app;
    platform::HeadlessBackend& hb;
    game::GameModel& model = app.gameModel;
    game::ChessBoard& board = app.chessboard;
    game::GameGroup gameGroup;
    platform::DisplayObject lower, pieces;
    std::function<game::ChessPiece*(int, game::PieceType, game::Square, bool, double)> createPiece;
    std::vector<game::ChessPiece*> created;
    std::vector<game::ChessPiece*> tapped;  // selectedByTapping calls
    std::vector<std::string> unlocked;      // achievements
    struct KingCapture {
        int owner;
        int result;
    };
    std::vector<KingCapture> kingCaptures;
};

}  // namespace tarvenon::testing
