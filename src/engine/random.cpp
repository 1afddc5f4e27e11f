#include "engine/random.h"

#include <memory>
#include <random>

namespace tarvenon::engine {

void Mt19937::setSeed(std::uint32_t seed) {
    mt[0] = seed;
    for (int i = 1; i < N; ++i)
        mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    mti = N;
}

RandomSource defaultRandomSource() {
    auto generator = std::make_shared<std::mt19937>(std::random_device{}());
    return [generator](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(*generator);
    };
}

}  // namespace tarvenon::engine
