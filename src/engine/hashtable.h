#pragma once
// Position keys and the transposition table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/types.h"

namespace tarvenon::engine {

// The two 32-bit words of a position's Zobrist key.
struct HashKey {
    std::uint32_t hashKeyLow = 0;
    std::uint32_t hashKeyHigh = 0;
};

// What a stored value is: an upper bound, a lower bound, or exact.
enum class HashFlag : std::uint8_t { alpha = 1, beta = 2, exact = 3 };
inline constexpr HashFlag hashflagAlpha = HashFlag::alpha;
inline constexpr HashFlag hashflagBeta = HashFlag::beta;
inline constexpr HashFlag hashflagExact = HashFlag::exact;

struct HashEntry {
    std::uint32_t lock = 0;
    int value = 0;
    HashFlag flags{};
    int hashDepth = 0;
    Move bestMove = 0;
};

// The transposition table: 2^22 slots by index, holding only the slots written since the last
// clear. It is kept as a map of written slots, so a clear is O(1) and memory follows use.
class HashTable {
  public:
    static constexpr std::uint32_t g_hashSize = 1u << 22;
    static constexpr std::uint32_t g_hashMask = g_hashSize - 1;

    HashTable();
    void clear();
    // The entry held in a slot, whatever its lock; nullopt for an empty slot.
    std::optional<HashEntry> find(std::uint32_t slot) const;
    void store(std::uint32_t slot, const HashEntry& entry);
    std::size_t size() const { return count_; }
    // Memory the table may use when every cell has been touched.
    static constexpr std::size_t capacityBytes() { return std::size_t{kCells} * sizeof(Cell); }

  private:
    // A cell of another generation is empty. The generation has 20 bits, ten beside the slot
    // and ten beside the value (scores need 22 bits), so the cells are wiped only once in
    // about a million clears.
    struct Cell {
        std::uint32_t tag;  // slot | low ten bits of the generation << 22
        std::uint32_t lock;
        std::uint32_t value;   // value (22 bits) | high ten bits of the generation << 22
        std::uint32_t packed;  // bestMove (24 bits) | flags << 24 | hashDepth << 26
    };
    static constexpr std::uint32_t kGenerations = 1u << 20;
    bool current(const Cell& c) const {
        return (c.tag >> 22) == (generation_ & 1023) && (c.value >> 22) == (generation_ >> 10);
    }
    static constexpr int kCellBits = 20;
    static constexpr std::uint32_t kCells = 1u << kCellBits;
    static constexpr std::size_t kMaxFill = kCells / 4 * 3;

    std::vector<Cell> cells_;
    std::uint32_t generation_ = 1;
    std::size_t count_ = 0;
};

}  // namespace tarvenon::engine
