/*
 * Keeps the line of queued moves and reacts to each change in a fixed order: the line, the
 * conflict groups, then the arrows and the replay records. Adding a piece also scans for a ready
 * move before the numbering, and an executed move comes back into remove while the scan is still
 * running. The line can therefore change during a hook call, which is why the methods work on
 * copies or read the queue anew. The queue holds plain pointers and does not own the pieces, so a
 * piece has to leave it before it is deleted.
 */
#include "game/movequeue.h"

#include <algorithm>

#include "game/chessboard.h"
#include "game/chesspiece.h"
#include "game/gamemodel.h"
#include "platform/runtime.h"

namespace tarvenon::game {

namespace {

constexpr Rgb kWhite{1, 1, 1};
constexpr Rgb kBlack{0, 0, 0};

// Owners outside 1..4 give -1, which logQueues skips so that it never indexes the per-player
// counts with it.
int ownerIndex(const ChessPiece& piece) {
    return piece.playerOwnershipID >= 1 && piece.playerOwnershipID <= 4
               ? piece.playerOwnershipID - 1
               : -1;
}

}  // namespace

MoveQueue::MoveQueue(GameModel& gameModel, ChessBoard& board, ConflictGroups& conflictGroups,
                     platform::Runtime& runtime, const bool& isGamePause)
    : gameModel_(gameModel),
      board_(board),
      conflictGroups_(conflictGroups),
      runtime_(runtime),
      isGamePause_(isGamePause) {}

bool MoveQueue::contains(const ChessPiece& piece) const {
    return std::find(queue_.begin(), queue_.end(), &piece) != queue_.end();
}

std::optional<int> MoveQueue::indexOf(const ChessPiece& piece) const {
    auto it = std::find(queue_.begin(), queue_.end(), &piece);
    if (it == queue_.end()) return std::nullopt;
    return static_cast<int>(it - queue_.begin()) + 1;
}

void MoveQueue::add(ChessPiece& piece, Square target) {
    if (isGamePause_) return;
    insertAndRun(piece, target, false);
}

void MoveQueue::addToFront(ChessPiece& piece, Square target) {
    insertAndRun(piece, target, true);
}

void MoveQueue::insertAndRun(ChessPiece& piece, Square target, bool atFront) {
    // The line as it was, so that logQueues can tell which pieces have left.
    std::vector<ChessPiece*> earlier = queue_;
    // A piece stands in the line once: a second add replaces its old entry rather than leaving
    // a ghost behind that would be counted but never executed.
    if (auto it = std::find(queue_.begin(), queue_.end(), &piece); it != queue_.end()) {
        queue_.erase(it);
        // The old group entry belongs to the old target and has to go before the piece is grouped
        // under the new one.
        conflictGroups_.removePieceFromItsConflictGroup(piece);
    }
    if (atFront) {
        queue_.insert(queue_.begin(), &piece);
    } else {
        queue_.push_back(&piece);
    }
    conflictGroups_.addPieceToAConflictGroup(piece, target);
    // Scan before numbering: a move that executes now is numbered and recorded by the removal
    // its execution causes.
    checkIfAnyQueuedMovesCanExecute();
    updateBubbleTexts();
    logQueues(earlier, queue_);
}

void MoveQueue::remove(ChessPiece& piece) {
    std::vector<ChessPiece*> earlier = queue_;
    if (auto it = std::find(queue_.begin(), queue_.end(), &piece); it != queue_.end()) {
        queue_.erase(it);
        // updateBubbleTexts reaches only pieces still in the line, so the arrow of the one leaving
        // has to be hidden here.
        if (hooks.setBubbleText) hooks.setBubbleText(piece, 0, 0, kWhite);
    }
    conflictGroups_.removePieceFromItsConflictGroup(piece);
    updateBubbleTexts();
    logQueues(earlier, queue_);
}

// Hides no arrows and writes no records. A pass still pending then finds an empty line and ends.
void MoveQueue::reset() {
    queue_.clear();
    conflictGroups_.reset();
}

bool MoveQueue::runPass() {
    if (!hooks.checkIfQueuedMoveCanExecute) return false;
    // An execution changes the line (the mover and a captured piece leave it), so the pass
    // ends there; indices are re-read on every step.
    for (std::size_t i = 0; i < queue_.size(); ++i) {
        if (hooks.checkIfQueuedMoveCanExecute(*queue_[i])) return true;
    }
    return false;
}

void MoveQueue::checkIfAnyQueuedMovesCanExecute() {
    if (isGamePause_ || board_.gameOver) return;
    if (gameModel_.isOnline) {
        // Each pass that returns true must have shortened the line, or this loop would not end.
        while (runPass()) {
        }
        return;
    }
    if (runPass()) {
        // Pause and game over are tested again when the timer fires. A pass stopped by them
        // schedules no successor, so scanning resumes only with a new call. The callback holds
        // this, so the queue must outlive the timer.
        runtime_.performWithDelay(kNextPassDelayMs, [this](const platform::TimerEvent&) {
            checkIfAnyQueuedMovesCanExecute();
        });
    }
}

void MoveQueue::updateBubbleTexts() {
    const std::size_t n = queue_.size();
    std::vector<std::optional<int>> groups(n);
    std::vector<char> visible(n);
    for (std::size_t i = 0; i < n; ++i) {
        groups[i] = conflictGroups_.conflictGroup(*queue_[i]);
        visible[i] = gameModel_.isPlayerVisible(queue_[i]->playerOwnershipID);
    }
    const bool inGroups = gameModel_.displayInGroups;
    // A copy, since a hook could change the queue while the arrows are handed out.
    std::vector<ChessPiece*> line = queue_;
    for (std::size_t i = 0; i < n; ++i) {
        int place = 0;
        int total = 0;
        if (visible[i]) {
            for (std::size_t j = 0; j < n; ++j) {
                // Hidden players' pieces are left out of the counts and get 0 of 0. With groups
                // shown and a visible line A, B, C where A and C share a group, A is 1 of 2, B is
                // 1 of 1 and C is 2 of 2. Pieces without a group compare as equal and count
                // together.
                if (!visible[j] || (inGroups && groups[j] != groups[i])) continue;
                ++total;
                if (j <= i) ++place;
            }
        }
        Rgb color = kWhite;
        // A piece alone in its group stays white, as does every piece when groups are not shown.
        if (inGroups && total > 1) color = groups[i] ? groupColor(*groups[i]) : kBlack;
        if (hooks.setBubbleText) hooks.setBubbleText(*line[i], place, total, color);
    }
}

void MoveQueue::logQueues(const std::vector<ChessPiece*>& earlierList,
                          const std::vector<ChessPiece*>& laterList) {
    if (!hooks.addQueueToLogData) return;
    // Copies: the lists may be the queue itself.
    const std::vector<ChessPiece*> earlier = earlierList;
    const std::vector<ChessPiece*> later = laterList;

    for (ChessPiece* piece : earlier) {
        if (std::find(later.begin(), later.end(), piece) != later.end()) continue;
        QueueEntry left;
        left.pos = piece->pos;
        // Marks that the piece is out of the line; the counts keep their initial values.
        left.conflictGroupId = -1;
        hooks.addQueueToLogData(*piece, left);
    }

    const std::size_t n = later.size();
    std::vector<std::optional<int>> groups(n);
    std::vector<int> owners(n);
    for (std::size_t i = 0; i < n; ++i) {
        groups[i] = conflictGroups_.conflictGroup(*later[i]);
        owners[i] = ownerIndex(*later[i]);
    }
    for (std::size_t i = 0; i < n; ++i) {
        ChessPiece& piece = *later[i];
        QueueEntry entry;
        // The queued target, or the piece's own square if it has none.
        entry.pos = piece.moveQueued.value_or(piece.pos);
        entry.conflictGroupId = groups[i].value_or(-1);
        for (std::size_t j = 0; j < n; ++j) {
            const int o = owners[j];
            if (o < 0) continue;
            // The piece counts itself as ahead. For a line owned by players 1, 2, 1, the third
            // piece gets two ahead for player 1 and one for player 2. Unlike the arrows, these
            // counts include hidden players.
            const bool ahead = j <= i;
            const bool sameGroup = groups[j] == groups[i];
            ++entry.absoluteTotalPieces[o];
            if (ahead) ++entry.absolutePiecesAhead[o];
            if (sameGroup) {
                ++entry.relativeConflictTotalPieces[o];
                if (ahead) ++entry.relativeConflictAhead[o];
            }
        }
        hooks.addQueueToLogData(piece, entry);
    }
}

}  // namespace tarvenon::game
