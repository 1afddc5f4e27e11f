// The reset before every search: fresh Zobrist keys from MT19937, an empty transposition
// table, empty killers and history.
#include "engine/position.h"

namespace tarvenon::engine {

bool Engine::ResetGame() {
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

void Engine::StoreHash(int value, HashFlag flags, int depth, Move move, int ply) {
    if (value >= maxMateBuffer)
        value += ply;
    else if (value <= minMateBuffer)
        value -= ply;
    g_hashTable.store(g_hashKeyLow & HashTable::g_hashMask,
                      HashEntry{g_hashKeyHigh, value, flags, depth, move});
}

}  // namespace tarvenon::engine
