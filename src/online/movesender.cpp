/*
 * Ties the pieces and the match protocol together in both directions: a piece's online request
 * becomes a peer message, and a delivered message calls the matching method of the piece. The
 * lambdas keep references to both arguments, so neither may be destroyed while the other can still
 * call them.
 */
#include "online/movesender.h"

#include "game/chesspiece.h"
#include "game/movequeue.h"
#include "online/matchprotocol.h"

namespace tarvenon::online {

void connectMultiplayer(game::PieceServices& services, MatchProtocol& multiplayer) {
    using game::ChessPiece;
    using game::Square;
    // Replaces the whole set of online hooks. The player number is read at each call because a
    // pairing sets it later.
    services.online = {
        .queueMove = [&multiplayer](const ChessPiece& p, Square t) { multiplayer.queueMove(p, t); },
        .queueMoveToFront = [&multiplayer](const ChessPiece& p,
                                           Square t) { multiplayer.queueMoveToFront(p, t); },
        .dequeueMove = [&multiplayer](const ChessPiece& p) { multiplayer.dequeueMove(p); },
        .executeMove = [&multiplayer](const ChessPiece& p,
                                      Square t) { multiplayer.executeMove(p, t); },
        .thisDevicePlayerNumber =
            [&multiplayer] { return multiplayer.STATIC_GAME_DATA.THIS_DEVICE_PLAYER_NUMBER; },
    };
    auto& h = multiplayer.peerMoveHandlers;
    h.executeMoveFromOnline = [](ChessPiece& p, Square t) { p.executeMoveFromOnline(t); };
    h.queueMoveFromOnline = [](ChessPiece& p, Square t) { p.queueMoveFromOnline(t); };
    h.queueMoveToFrontFromOnline = [](ChessPiece& p, Square t) { p.queueMoveToFrontFromOnline(t); };
    h.dequeueMoveFromOnline = [](ChessPiece& p) { p.dequeueMoveFromOnline(); };
    multiplayer.checkIfAnyQueuedMovesCanExecute = [&services] {
        // The queue is looked up at scan time, so it may be set after this wiring.
        if (services.movequeue) services.movequeue->checkIfAnyQueuedMovesCanExecute();
    };
}

}  // namespace tarvenon::online
