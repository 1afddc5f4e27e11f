/*
 * Joins protocol and panel by passing a found opponent and each status text from the first to the
 * second.
 */
#include "online/multiplayer.h"

namespace tarvenon::online {

// The panel is given backend, a member of MatchProtocol, so that base has to be constructed first.
MultiplayerModule::MultiplayerModule(const MultiplayerContext& context)
    : MatchProtocol(context), QuickMatchPanel(context, backend) {
    opponentFound = [this](const std::string& name) { foundOppenent(name); };
    statusChanged = [this](const std::string& text) { showStatus(text); };
}

}  // namespace tarvenon::online
