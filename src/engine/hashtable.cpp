/*
 * Keeps search results in a fixed array of 2^20 cells, addressed by a slot number below 2^22. Both
 * find and store start at the slot's low 20 bits and step forward until they meet that slot or a
 * cell from another generation. Entries are not removed singly, and store takes no new slot once
 * the array is three quarters full, so the walk ends.
 */
#include "engine/hashtable.h"

#include <algorithm>

namespace tarvenon::engine {

HashTable::HashTable() : cells_(kCells) {}

void HashTable::clear() {
    count_ = 0;
    if (++generation_ == kGenerations) {
        // Zeroed cells read as generation 0, so numbering restarts at 1 to keep them empty.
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
            return HashEntry{c.lock, value, static_cast<HashFlag>((c.packed >> 24) & 3),
                             static_cast<int>(c.packed >> 26),
                             static_cast<Move>(c.packed & 0xFFFFFF)};
        }
    }
}

// An entry of the same slot is replaced whatever its lock or depth, even when the array is full.
// The depth keeps six bits, so 63 is the largest that reads back unchanged.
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
                       ((static_cast<std::uint32_t>(e.flags) & 3) << 24) |
                       (static_cast<std::uint32_t>(e.hashDepth & 63) << 26);
            return;
        }
    }
}

}  // namespace tarvenon::engine
