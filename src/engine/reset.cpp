// The reset before every search: fresh Zobrist keys from MT19937, an empty transposition
// table, empty killers and history.
#include <algorithm>

#include "engine/dirovozive.h"

namespace tarvenon::engine {

void Mt19937::setSeed(std::uint32_t seed) {
    mt[0] = seed;
    for (int i = 1; i < N; ++i)
        mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    mti = N;
}

std::uint32_t Mt19937::next(int n) {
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

HashTable::HashTable() : cells_(kCells) {}

void HashTable::clear() {
    count_ = 0;
    if (++generation_ == kGenerations) {
        std::fill(cells_.begin(), cells_.end(), Cell{});
        generation_ = 1;
    }
}

std::optional<HashEntry> HashTable::find(std::uint32_t slot) const {
    for (std::uint32_t i = slot & (kCells - 1);; i = (i + 1) & (kCells - 1)) {
        const Cell& c = cells_[i];
        if (!current(c)) return std::nullopt;
        if ((c.tag & g_hashMask) == slot) {
            // The value's 22 bits, sign extended.
            const int value = static_cast<std::int32_t>(c.value << 10) >> 10;
            return HashEntry{c.lock, value, static_cast<int>((c.packed >> 24) & 3),
                             static_cast<int>(c.packed >> 26),
                             static_cast<Move>(c.packed & 0xFFFFFF)};
        }
    }
}

void HashTable::store(std::uint32_t slot, const HashEntry& e) {
    for (std::uint32_t i = slot & (kCells - 1);; i = (i + 1) & (kCells - 1)) {
        Cell& c = cells_[i];
        const bool empty = !current(c);
        if (empty || (c.tag & g_hashMask) == slot) {
            // A full map keeps what it holds; only searches far beyond the game's limits fill it.
            if (empty && count_ >= kMaxFill) return;
            if (empty) ++count_;
            // Scores stay within 2,000,000 and a few hundred; 22 bits hold up to 2^21.
            const int value = std::clamp(e.value, -(1 << 21), (1 << 21) - 1);
            c.tag = slot | ((generation_ & 1023) << 22);
            c.lock = e.lock;
            c.value = (static_cast<std::uint32_t>(value) & 0x3FFFFF) | ((generation_ >> 10) << 22);
            c.packed = (static_cast<std::uint32_t>(e.bestMove) & 0xFFFFFF) |
                       (static_cast<std::uint32_t>(e.flags & 3) << 24) |
                       (static_cast<std::uint32_t>(e.hashDepth & 63) << 26);
            return;
        }
    }
}

bool Dirovozive::ResetGame() {
    if (searchActive) return false;
    mt.setSeed(static_cast<std::uint32_t>(random(100000, 429496)) * 10000u);
    for (auto& k : g_killers) k = {0, 0};
    g_hashTable.clear();
    for (auto& row : historyTable) row.fill(0);
    for (int sq = 0; sq < 256; ++sq) {
        for (int n = 0; n < 16; ++n) {
            g_zobristLow[(sq << 4) | n] = mt.next(32);
            g_zobristHigh[(sq << 4) | n] = mt.next(32);
        }
    }
    g_zobristBlackLow = mt.next(32);
    g_zobristBlackHigh = mt.next(32);
    // The mirror, piece-square and attack-vector tables are constant (tables()).
    return true;
}

void Dirovozive::StoreHash(int value, int flags, int depth, Move move, int ply) {
    if (value >= maxMateBuffer)
        value += ply;
    else if (value <= minMateBuffer)
        value -= ply;
    g_hashTable.store(g_hashKeyLow & HashTable::g_hashMask,
                      HashEntry{g_hashKeyHigh, value, flags, depth, move});
}

}  // namespace tarvenon::engine
