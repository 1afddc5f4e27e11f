#pragma once
// The engine's random numbers: the generator of the Zobrist keys and the source of the search's
// score noise and of the reset's seed.

#include <array>
#include <cstdint>
#include <functional>

namespace tarvenon::engine {

// The 32-bit Mersenne Twister, as published.
struct Mt19937 {
    static constexpr int N = 624;
    static constexpr int M = 397;
    static constexpr std::uint32_t MAG01[2] = {0, 0x9908B0DF};
    std::array<std::uint32_t, N> mt{};
    int mti = N + 1;

    void setSeed(std::uint32_t seed);
    // The top n bits (1..32) of the next output.
    std::uint32_t next(int n);
};

// Random whole numbers, uniform from lo to hi, both included.
using RandomSource = std::function<int(int lo, int hi)>;

// The engine's default: a std::mt19937 seeded from std::random_device.
RandomSource defaultRandomSource();

// Inline: a reset draws 8194 of them.
inline std::uint32_t Mt19937::next(int n) {
    if (mti >= N) {
        if (mti == N + 1) setSeed(5489u);  // never seeded: the generator's default seed
        for (int i = 0; i < N; ++i) {
            const std::uint32_t y = (mt[i] & 0x80000000u) | (mt[(i + 1) % N] & 0x7FFFFFFFu);
            mt[i] = mt[(i + M) % N] ^ (y >> 1) ^ MAG01[y & 1];
        }
        mti = 0;
    }
    std::uint32_t y = mt[mti++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return n >= 32 ? y : y >> (32 - n);
}

}  // namespace tarvenon::engine
