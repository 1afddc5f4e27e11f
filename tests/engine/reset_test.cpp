/*
 * Checks that the hash keys follow from the number the random source returns, how mate scores
 * change on their way into the hash table, and what a game reset clears. Stored entries are looked
 * up under the low key of the loaded position, masked to a table index.
 */
#include "engine_support.h"

namespace tarvenon::engine::test {
namespace {

TEST(EngineReset, SeedDecidesTheKeys) {
    auto seeded = [](int r) { return [r](int, int) { return r; }; };
    auto a = makeEngine(seeded(123456));
    auto b = makeEngine(seeded(123456));
    auto c = makeEngine(seeded(123457));
    for (auto* e : {a.get(), b.get(), c.get()}) load(*e, kKiwipete);
    EXPECT_EQ(a->g_zobristLow, b->g_zobristLow);
    EXPECT_EQ(a->g_zobristHigh, b->g_zobristHigh);
    EXPECT_EQ(a->g_zobristBlackHigh, b->g_zobristBlackHigh);
    EXPECT_EQ(a->g_hashKeyLow, b->g_hashKeyLow);
    EXPECT_NE(a->g_hashKeyLow, c->g_hashKeyLow);
    // The seed is r x 10000 and the words are drawn square by square, low before high, the side
    // words last: the key set of r = 123456 stays what it has always been.
    EXPECT_EQ(a->g_zobristLow[0], 1123298337u);
    EXPECT_EQ(a->g_zobristHigh[0], 2091463460u);
    EXPECT_EQ(a->g_zobristLow[4095], 3087712900u);
    EXPECT_EQ(a->g_zobristHigh[4095], 4021058957u);
    EXPECT_EQ(a->g_zobristBlackLow, 794843107u);
    EXPECT_EQ(a->g_zobristBlackHigh, 386506019u);
    EXPECT_EQ(a->g_hashKeyLow, 1453589432u);
    EXPECT_EQ(a->g_hashKeyHigh, 3540464712u);
}

TEST(EngineReset, MateScoresAreStoredFromTheStoringNode) {
    auto e = makeEngine();
    load(*e, kStart);
    e->StoreHash(maxEval - 6, hashflagExact, 2, 0, 3);
    // The last argument is the node's distance from the root. A mate 6 plies from the root is 3
    // plies from a node at distance 3, so maxEval - 6 is stored as maxEval - 3. Scores for being
    // mated mirror this, and ordinary scores stay as they are.
    EXPECT_EQ(e->g_hashTable.find(e->g_hashKeyLow & HashTable::g_hashMask)->value, maxEval - 3);
    e->StoreHash(minEval + 6, hashflagExact, 2, 0, 3);
    EXPECT_EQ(e->g_hashTable.find(e->g_hashKeyLow & HashTable::g_hashMask)->value, minEval + 3);
    e->StoreHash(1234, hashflagExact, 2, 0, 3);
    EXPECT_EQ(e->g_hashTable.find(e->g_hashKeyLow & HashTable::g_hashMask)->value, 1234);
}

TEST(EngineReset, ResetClearsKillersAndHistory) {
    auto e = makeEngine();
    load(*e, kKiwipete);
    e->RunSearch(3);
    // The search has run to its end here; a reset is refused while one is suspended.
    ASSERT_TRUE(e->ResetGame());
    for (const auto& k : e->g_killers) EXPECT_EQ(k[0] | k[1], 0);
    for (const auto& row : e->historyTable)
        for (int v : row) ASSERT_EQ(v, 0);
    EXPECT_EQ(e->g_hashTable.size(), 0u);
}

}  // namespace
}  // namespace tarvenon::engine::test
