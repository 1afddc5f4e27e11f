#pragma once
// Leaf count of the legal-move tree from the engine's position, for the command line and the
// speed benchmark.

#include <cstdint>

#include "engine/position.h"

namespace tarvenon::engine {

// Leaves `depth` plies down; the position is the same again afterwards.
std::uint64_t Perft(Engine& e, int depth);

}  // namespace tarvenon::engine
