#include <random>

#include "engine_support.h"

namespace tarvenon::engine::test {
namespace {

TEST(EngineReset, GeneratorIsTheStandardMersenneTwister) {
    Mt19937 mt;
    mt.setSeed(1234560000u);
    std::mt19937 reference(1234560000u);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(mt.next(32), reference()) << i;
    EXPECT_EQ(mt.next(8), reference() >> 24);
}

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
    // The seed is r x 10000; the first key word is the generator's first output.
    std::mt19937 reference(1234560000u);
    EXPECT_EQ(a->g_zobristLow[0], reference());
    EXPECT_EQ(a->g_zobristHigh[0], reference());
}

TEST(EngineReset, TableSlotsAreReplacedAndEmptiedByReset) {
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
    EXPECT_NE(entry->lock, e->g_hashKeyHigh);
    EXPECT_EQ(entry->bestMove, 0);

    // A reset empties it.
    ASSERT_TRUE(e->ResetGame());
    EXPECT_FALSE(e->g_hashTable.find(slot));
    EXPECT_EQ(e->g_hashTable.size(), 0u);

    // Emptying stays right through every generation of the cells, past their wrap.
    e->g_hashTable.store(slot, HashEntry{1, -1234567, hashflagBeta, 4, 26760});
    for (int i = 0; i < (1 << 20) + 5; ++i) {
        e->g_hashTable.clear();
        ASSERT_FALSE(e->g_hashTable.find(slot)) << i;
        if (i % 1021 == 0) e->g_hashTable.store(slot, HashEntry{1, 2, hashflagBeta, 4, 26760});
    }
    e->g_hashTable.store(slot, HashEntry{7, -1234567, hashflagAlpha, 63, 26760});
    entry = e->g_hashTable.find(slot);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->lock, 7u);
    EXPECT_EQ(entry->value, -1234567);
    EXPECT_EQ(entry->hashDepth, 63);
    EXPECT_EQ(e->g_hashTable.size(), 1u);
}

TEST(EngineReset, MateScoresAreStoredFromTheStoringNode) {
    auto e = makeEngine();
    load(*e, kStart);
    e->StoreHash(maxEval - 6, hashflagExact, 2, 0, 3);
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
    ASSERT_TRUE(e->ResetGame());
    for (const auto& k : e->g_killers) EXPECT_EQ(k[0] | k[1], 0);
    for (const auto& row : e->historyTable)
        for (int v : row) ASSERT_EQ(v, 0);
    EXPECT_EQ(e->g_hashTable.size(), 0u);
}

TEST(EngineTables, AttackVectors) {
    const auto& t = tables();
    int nonEmpty = 0;
    for (const auto& v : t.g_vectorDelta) nonEmpty += v.pieceMask[0] || v.pieceMask[1] ? 1 : 0;
    EXPECT_EQ(nonEmpty, 64);  // 8 knight jumps and 56 line differences
    EXPECT_EQ(t.g_vectorDelta[128].delta, 0);
    EXPECT_EQ(t.g_vectorDelta[128].pieceMask[0] | t.g_vectorDelta[128].pieceMask[1], 0);
    // A white pawn one rank below, a file to the side, attacks; a black one does not.
    const auto& pawn = t.g_vectorDelta[sq("e4") - sq("d5") + 128];
    EXPECT_TRUE(pawn.pieceMask[1] & (1 << piecePawn));
    EXPECT_FALSE(pawn.pieceMask[0] & (1 << piecePawn));
    EXPECT_TRUE(pawn.pieceMask[1] & (1 << pieceKing));
    EXPECT_EQ(pawn.delta, -17);
    const auto& knight = t.g_vectorDelta[sq("c3") - sq("d5") + 128];
    EXPECT_EQ(knight.pieceMask[0], 1 << pieceKnight);
    EXPECT_EQ(knight.delta, sq("d5") - sq("c3"));
}

}  // namespace
}  // namespace tarvenon::engine::test
