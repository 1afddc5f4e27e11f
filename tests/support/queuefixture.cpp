/*
 * Plays the pieces' part around the real move queue, so that a test can follow a queued move to
 * its end. A request sets the piece's target and adds it to the queue; the queue calls back into
 * execute(), which has the rules make the move, stores the records of pieces that died and passes
 * a mover that did not promote to place(). That sets the piece down and starts a timer, whose end
 * can make the queue scan again.
 */
#include "support/queuefixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace tarvenon::testing {

Square sq(const char* name, int boardHeight) {
    // atoi reads every digit after the file letter, so taller boards work: sq("a10", 14) gives {1,
    // 5}, as 14 - 10 + 1 = 5.
    return {name[0] - 'a' + 1, boardHeight - std::atoi(name + 1) + 1};
}

QueueFixture::QueueFixture(int players) : BoardFixture(players) {
    model.coolDownTime = 1;
    board.setClock([this] { return app.platform->runtime.getTimer(); });
    board.startNewGameTime();
    board.startGameTimer();
    moves.hooks.logMove = [this](ChessPiece& piece, Square target) { logs.logMove(piece, target); };
    moves.hooks.playerMoveNumber = [this](int player) { return logs.playerMoveNumberOf(player); };

    auto& hooks = queue.hooks;
    hooks.checkIfQueuedMoveCanExecute = [this](ChessPiece& p) { return execute(p); };
    hooks.setBubbleText = [this](ChessPiece& p, int place, int total, Rgb color) {
        ++bubbleUpdates;
        bubbles[&p] = {place, total, color};
    };
    hooks.addQueueToLogData = [this](ChessPiece& p, const game::QueueEntry& e) {
        record(p)->addQueueToLogData(e, p.pos, board.getGameTime());
    };
    logs.hooks.storeInLog = [this](ChessPiece& p) {
        // insert() reports false for a piece seen before, so a second call adds no duplicate to
        // the replay.
        if (!stored_.insert(&p).second) return;
        logs.addPieceMoveDataToGameReplayLog(record(p));
    };
    logs.hooks.unlockAchievement = [this](const std::string& name) { unlocked.push_back(name); };
}

std::shared_ptr<MoveData> QueueFixture::record(const ChessPiece& piece) {
    // Made on first use: creationTime is the game time of that first call, and later calls share
    // the same record.
    auto& r = records_[&piece];
    if (!r) {
        r = std::make_shared<MoveData>();
        r->pieceType = std::string(1, game::pieceLetter(piece.pieceType));
        r->playerOwnershipID = piece.playerOwnershipID;
        r->description = piece.description;
        r->creationTime = board.getGameTime();
    }
    return r;
}

void QueueFixture::recordSetup() {
    board.forEachPieceOnBoard([this](ChessPiece& p) {
        game::MovementEntry e;
        e.square = p.pos;
        e.noCoolDown = true;
        e.noAnimation = true;
        record(p)->addMovementToLogData(e, 0);
    });
}

void QueueFixture::request(Square from, Square to) {
    ChessPiece* p = at(from);
    ASSERT_NE(p, nullptr);
    cancel(from);
    p->moveQueued = to;
    queue.add(*p, to);
}

void QueueFixture::requestToFront(Square from, Square to) {
    ChessPiece* p = at(from);
    ASSERT_NE(p, nullptr);
    // Only a move already queued can be brought forward; without one the call changes nothing.
    if (!p->moveQueued) return;
    p->moveQueued.reset();
    queue.remove(*p);
    p->moveQueued = to;
    queue.addToFront(*p, to);
}

void QueueFixture::cancel(Square from) {
    ChessPiece* p = at(from);
    if (!p || !p->moveQueued) return;
    p->moveQueued.reset();
    queue.remove(*p);
}

std::vector<Square> QueueFixture::queuedSquares() const {
    std::vector<Square> out;
    for (const ChessPiece* p : queue.queue()) out.push_back(p->pos);
    return out;
}

bool QueueFixture::execute(ChessPiece& p) {
    if (p.dying || !p.moveQueued || p.coolDownTime != 0) return false;
    if (model.isOnline) {
        // Repeated scans may offer the same piece again, so it is listed once; returning false
        // leaves its move queued.
        if (std::find(ordered.begin(), ordered.end(), &p) == ordered.end()) ordered.push_back(&p);
        return false;
    }
    const Square to = *p.moveQueued;
    // Worked out before the request, which may already replace the pawn.
    const bool promotes = p.pieceType == PieceType::Pawn && moves.checkIfPawnAtEndOfBoard(p, to);
    if (!moves.requestMoveToSpace(p, to)) return false;
    executions.push_back({&p, to, now()});
    // A taken piece (or a pawn replaced by its queen) leaves the queue and stores its record.
    for (auto& owned : board.chessPiecesByID) {
        ChessPiece* q = owned.get();
        if (!q->dying || stored_.count(q)) continue;
        if (q->moveQueued) {
            q->moveQueued.reset();
            queue.remove(*q);
        }
        record(*q)->deathTime = board.getGameTime();
        // A taken piece gets a death animation in the replay; the mover itself, when its queen
        // replaces it, does not.
        record(*q)->animateDeath = q != &p;
        logs.hooks.storeInLog(*q);
    }
    if (promotes) {
        p.moveQueued.reset();
        queue.remove(p);
        return true;
    }
    p.moveCount += 1;
    place(p, to);
    return true;
}

void QueueFixture::place(ChessPiece& p, Square to) {
    game::MovementEntry e;
    e.square = to;
    record(p)->addMovementToLogData(e, board.getGameTime());
    // Read before position(), which clears moveQueued.
    const bool wasQueued = p.moveQueued.has_value();
    p.position(to);  // the rules' side: square, queued move cleared, cool-down set
    if (wasQueued) queue.remove(p);
    ChessPiece* piece = &p;
    // The delay is in milliseconds, so a cool-down of 1 gives 1000. Zeroing it lets execute()
    // accept the piece again; one that died meanwhile starts no scan.
    app.platform->runtime.performWithDelay(p.coolDownTime * 1000, [this, piece](auto&) {
        piece->coolDownTime = 0;
        if (piece->moveQueued && !piece->dying) queue.checkIfAnyQueuedMovesCanExecute();
    });
}

}  // namespace tarvenon::testing
