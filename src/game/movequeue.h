#pragma once
// The move queue: the one ordered line of every player's queued moves, front first. It
// decides which queued move executes and when, keeps the conflict groups in step, numbers and
// colours the arrows per group, and writes every change of a piece's place in line into that
// piece's replay record. It holds no chess knowledge: legality and execution belong to the
// rules and the piece.
//
// A scan executes at most one move offline and schedules the next pass 150 ms later; online
// it makes passes in which the host orders every ready move (the pieces report no execution
// there). Nothing runs while the game is paused or over.

#include <functional>
#include <optional>
#include <vector>

#include "game/chessmath.h"
#include "game/conflictgroups.h"
#include "game/replaylog.h"

namespace tarvenon::platform {
class Runtime;
}

namespace tarvenon::game {

class ChessBoard;
class ChessPiece;
class GameModel;

// The piece operations the queue calls. Unset: nothing executes, nothing is shown or written.
struct MoveQueueHooks {
    // The piece's `checkIfQueuedMoveCanExecute`: true only when it executed its move.
    std::function<bool(ChessPiece& piece)> checkIfQueuedMoveCanExecute;
    // The piece's `setBubbleText` (place in its group from 1, total, colour); place or total 0
    // hides the arrow.
    std::function<void(ChessPiece& piece, int place, int total, Rgb color)> setBubbleText;
    // The piece's `addQueueToLogData`, with `pos` absolute (see QueueEntry).
    std::function<void(ChessPiece& piece, const QueueEntry& entry)> addQueueToLogData;
};

class MoveQueue {
  public:
    static constexpr double kNextPassDelayMs = 150;

    // isGamePause is the App's pause flag, read at every call.
    MoveQueue(GameModel& gameModel, ChessBoard& board, ConflictGroups& conflictGroups,
              platform::Runtime& runtime, const bool& isGamePause);
    MoveQueue(const MoveQueue&) = delete;
    MoveQueue& operator=(const MoveQueue&) = delete;

    MoveQueueHooks hooks;

    // Appends at the back (dropped while paused), groups, scans, renumbers, records.
    void add(ChessPiece& piece, Square target);
    // Inserts at the front (also while paused), groups, scans, renumbers, records.
    void addToFront(ChessPiece& piece, Square target);
    // Takes the piece out (hides its arrow), regroups, renumbers, records. A piece that is not
    // queued leaves the order as it is, but the numbers and records are still brought up to
    // date.
    void remove(ChessPiece& piece);
    // Empties the queue and the conflict groups; a pending next pass is not cancelled.
    void reset();
    // The scan: executes (offline) or orders (online host) ready queued moves.
    void checkIfAnyQueuedMovesCanExecute();
    // Every queued move's place, total and colour, handed to its piece.
    void updateBubbleTexts();
    // Queue records for the pieces that left (earlier, not later) and for every piece of later.
    void logQueues(const std::vector<ChessPiece*>& earlier, const std::vector<ChessPiece*>& later);

    // `queue`, front first.
    const std::vector<ChessPiece*>& queue() const { return queue_; }
    bool contains(const ChessPiece& piece) const;
    // Place (from 1) in the whole queue, or none.
    std::optional<int> indexOf(const ChessPiece& piece) const;

  private:
    void insertAndRun(ChessPiece& piece, Square target, bool atFront);
    bool runPass();

    GameModel& gameModel_;
    ChessBoard& board_;
    ConflictGroups& conflictGroups_;
    platform::Runtime& runtime_;
    const bool& isGamePause_;
    std::vector<ChessPiece*> queue_;
};

}  // namespace tarvenon::game
