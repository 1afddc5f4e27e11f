#pragma once
// A board with the move queue, the conflict groups and the game log wired the way the live
// pieces use them: a stand-in for the piece's side of the queue (execution when rested and
// legal, placement with a cool-down that ends on the virtual clock and scans again, the
// arrow's place/total/colour, the replay records). Built on BoardFixture's positions.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/boardfixture.h"

namespace tarvenon::testing {

using game::MoveData;
using game::Rgb;

// A square by its name on a board of the given height: sq("e2") == {5, 7}.
Square sq(const char* name, int boardHeight = 8);

class QueueFixture : public BoardFixture {
  public:
    explicit QueueFixture(int players = 2);

    // Set-up pieces get their first record: placed at time 0 without cool-down or animation.
    void recordSetup();

    // A local request: the old queued move leaves, the target joins at the back (or the front).
    void request(Square from, Square to);
    void requestToFront(Square from, Square to);
    void cancel(Square from);

    // Runs frames on the virtual clock.
    void runFor(double ms) { app.platform->runFor(ms); }
    double now() const { return app.platform->runtime.getTimer(); }
    std::vector<Square> queuedSquares() const;

    std::shared_ptr<MoveData> record(const ChessPiece& piece);

    struct Bubble {
        int place = -1;
        int total = -1;
        Rgb color{-1, -1, -1};
    };
    std::map<const ChessPiece*, Bubble> bubbles;
    int bubbleUpdates = 0;
    struct Execution {
        ChessPiece* piece;
        Square to;
        double at;
    };
    std::vector<Execution> executions;
    // Online: the moves the host ordered (pieces never report execution there).
    std::vector<ChessPiece*> ordered;
    std::vector<std::string> unlocked;

    game::MoveQueue& queue = app.movequeue;
    game::ConflictGroups& groups = app.conflictgroups;
    game::GameLog& logs = app.logs;

  private:
    bool execute(ChessPiece& piece);
    void place(ChessPiece& piece, Square to);
    std::map<const ChessPiece*, std::shared_ptr<MoveData>> records_;
    // Pieces whose record is in the log (the live pieces' storeInLog keeps that itself).
    std::set<const ChessPiece*> stored_;
};

}  // namespace tarvenon::testing
