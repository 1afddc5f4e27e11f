// The reset before every search: fresh Zobrist keys from MT19937, an empty transposition
// table, empty killers and history.
#include "engine/position.h"

namespace tarvenon::engine {

namespace {

// The keys' seed is r x 10000 for a random r from this range: a multiple of 10000 below 2^32.
constexpr int kSeedLeast = 100000;
constexpr int kSeedMost = 429496;
constexpr std::uint32_t kSeedStep = 10000;

}  // namespace

bool Engine::ResetGame() {
    if (searchActive) return false;
    mt.seed(static_cast<std::uint32_t>(random(kSeedLeast, kSeedMost)) * kSeedStep);
    for (auto& k : g_killers) k = {0, 0};
    g_hashTable.clear();
    for (auto& row : historyTable) row.fill(0);
    auto draw = [this] { return static_cast<std::uint32_t>(mt()); };
    for (int sq = 0; sq < 256; ++sq) {
        for (int n = 0; n < 16; ++n) {
            g_zobristLow[(sq << 4) | n] = draw();
            g_zobristHigh[(sq << 4) | n] = draw();
        }
    }
    g_zobristBlackLow = draw();
    g_zobristBlackHigh = draw();
    // The mirror, piece-square and attack-vector tables are constant (tables()).
    return true;
}

void Engine::StoreHash(int value, HashFlag flags, int depth, Move move, int ply) {
    if (value >= maxMateBuffer)
        value += ply;
    else if (value <= minMateBuffer)
        value -= ply;
    g_hashTable.store(g_hashKeyLow & HashTable::g_hashMask,
                      HashEntry{g_hashKeyHigh, value, flags, depth, move});
}

}  // namespace tarvenon::engine
