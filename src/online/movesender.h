#pragma once
// The online match module as the pieces' move sender: their requests become peer messages, and
// the messages the room delivers back reach the pieces and, on the host, the move queue.

namespace tarvenon::game {
struct PieceServices;
}

namespace tarvenon::online {

class MultiplayerModule;

// Online requests go through the module from now on; the room's move messages reach the pieces
// and the host's rescan reaches the queue. Whoever makes the module calls this once.
void connectMultiplayer(game::PieceServices& services, MultiplayerModule& multiplayer);

}  // namespace tarvenon::online
