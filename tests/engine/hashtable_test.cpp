/*
 * Checks that the table of searched positions stores, replaces and forgets entries. The engine's
 * low key word picks the slot and the high word is kept as the lock that tells positions in one
 * slot apart. The test first stores through the engine, then writes to the table directly to reach
 * cases that play would seldom give.
 */
#include "engine/hashtable.h"

#include "engine_support.h"

namespace tarvenon::engine::test {
namespace {

TEST(EngineHashTable, SlotsAreReplacedAndEmptiedByReset) {
    auto e = makeEngine();
    load(*e, kStart);
    const std::uint32_t slot = e->g_hashKeyLow & HashTable::g_hashMask;
    e->StoreHash(100, hashflagExact, 3, 26760, 0);
    auto entry = e->g_hashTable.find(slot);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->lock, e->g_hashKeyHigh);
    EXPECT_EQ(entry->value, 100);
    EXPECT_EQ(entry->flags, hashflagExact);
    EXPECT_EQ(entry->hashDepth, 3);
    EXPECT_EQ(entry->bestMove, 26760);

    // Another position in the same slot replaces the entry, whatever its depth.
    e->g_hashTable.store(slot, HashEntry{e->g_hashKeyHigh ^ 1, -5, hashflagAlpha, 1, 0});
    entry = e->g_hashTable.find(slot);
    ASSERT_TRUE(entry);
    // The stored lock was the key with one bit flipped, so it is certain to differ.
    EXPECT_NE(entry->lock, e->g_hashKeyHigh);
    EXPECT_EQ(entry->bestMove, 0);

    // A reset empties it.
    ASSERT_TRUE(e->ResetGame());
    EXPECT_FALSE(e->g_hashTable.find(slot));
    EXPECT_EQ(e->g_hashTable.size(), 0u);

    // Emptying stays right through every generation of the cells, past their wrap.
    e->g_hashTable.store(slot, HashEntry{1, -1234567, hashflagBeta, 4, 26760});
    // Runs 1048581 clears, five more than 2 to the power 20.
    for (int i = 0; i < (1 << 20) + 5; ++i) {
        e->g_hashTable.clear();
        ASSERT_FALSE(e->g_hashTable.find(slot)) << i;
        // The odd step puts live entries at many different points of the count, and the next clear
        // must hide each of them.
        if (i % 1021 == 0) e->g_hashTable.store(slot, HashEntry{1, 2, hashflagBeta, 4, 26760});
    }
    // A large negative value and a high depth show that neither sign nor size is lost in storage.
    e->g_hashTable.store(slot, HashEntry{7, -1234567, hashflagAlpha, 63, 26760});
    entry = e->g_hashTable.find(slot);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->lock, 7u);
    EXPECT_EQ(entry->value, -1234567);
    EXPECT_EQ(entry->hashDepth, 63);
    EXPECT_EQ(e->g_hashTable.size(), 1u);
}

}  // namespace
}  // namespace tarvenon::engine::test
