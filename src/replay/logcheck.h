#pragma once
// What the replay viewer needs of a log before it draws anything: an end time, the board
// settings, and in every present piece record a placement, a death time and, for an
// animated death, its fling and shake values. Gaps in the piece list are allowed.

#include <optional>
#include <string>

#include "game/replaylog.h"

namespace tarvenon::replay {

// Nothing when the log can be shown; otherwise what is wrong with it.
std::optional<std::string> checkReplayLog(const game::ReplayLog* log);

}  // namespace tarvenon::replay
