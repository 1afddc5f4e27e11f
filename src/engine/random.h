#pragma once
// The engine's random numbers: the generator of the Zobrist keys and the source of the search's
// score noise and of the reset's seed.

#include <functional>
#include <random>

namespace tarvenon::engine {

// The Zobrist keys' generator: one seed gives one fixed key set.
using KeyGenerator = std::mt19937;

// Random whole numbers, uniform from lo to hi, both included.
using RandomSource = std::function<int(int lo, int hi)>;

// The engine's default: a std::mt19937 seeded from std::random_device.
RandomSource defaultRandomSource();

}  // namespace tarvenon::engine
