#pragma once
// The online match module: the match protocol (matchprotocol.h) and the quick-match panel
// (quickmatchpanel.h) as one object, the one the App holds. A pairing's opponent reaches the
// panel's countdown.

#include "online/matchprotocol.h"
#include "online/multiplayercontext.h"
#include "online/quickmatchpanel.h"

namespace tarvenon::online {

class MultiplayerModule : public MatchProtocol, public QuickMatchPanel {
  public:
    explicit MultiplayerModule(const MultiplayerContext& context);
};

}  // namespace tarvenon::online
