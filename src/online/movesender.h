#pragma once
// The match protocol as the pieces' move sender: their requests become peer messages, and
// the messages the room delivers back reach the pieces and, on the host, the move queue.

namespace tarvenon::game {
struct PieceServices;
}

namespace tarvenon::online {

class MatchProtocol;

// Online requests go through the module from now on; the room's move messages reach the pieces
// and the host's rescan reaches the queue. Whoever makes the module calls this once.
void connectMultiplayer(game::PieceServices& services, MatchProtocol& multiplayer);

}  // namespace tarvenon::online
