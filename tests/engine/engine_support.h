#pragma once
// Engines for tests: a fixed random source, a processor clock the test controls, and helpers to
// load positions, find moves by their text and compare whole positions.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/movetext.h"
#include "engine/position.h"

namespace tarvenon::engine::test {

inline constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
inline constexpr const char* kKiwipete =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// A processor clock that moves only when the test moves it, optionally by a step at every read.
struct FakeClock {
    double now = 0;
    double stepPerRead = 0;
    int reads = 0;
};

// Middle of every range: no noise in scores, one fixed seed; or a counter-driven sequence.
inline RandomSource fixedRandom() {
    return [](int lo, int hi) { return lo + (hi - lo) / 2; };
}
inline RandomSource sequenceRandom(unsigned seed) {
    auto state = std::make_shared<unsigned>(seed);
    return [state](int lo, int hi) {
        *state = *state * 1103515245u + 12345u;
        return lo + static_cast<int>((*state >> 8) % static_cast<unsigned>(hi - lo + 1));
    };
}

inline SearchClock fakeClock(const std::shared_ptr<FakeClock>& c) {
    return {[c] {
                ++c->reads;
                const double t = c->now;
                c->now += c->stepPerRead;
                return t;
            },
            {}};
}

inline std::unique_ptr<Engine> makeEngine(RandomSource random = fixedRandom(),
                                          std::shared_ptr<FakeClock> clock = nullptr) {
    if (!clock) clock = std::make_shared<FakeClock>();
    return std::make_unique<Engine>(fakeClock(clock), std::move(random));
}

inline void load(Engine& e, const std::string& fen) {
    ASSERT_TRUE(e.ResetGame());
    const LoadResult r = e.InitializeFromFen(fen);
    ASSERT_FALSE(r.isError) << r.message;
}

inline MoveList allMoves(const Engine& e) {
    MoveList list;
    e.GenerateCaptureMoves(list);
    e.GenerateAllMoves(list);
    return list;
}

// The generated move with this text, or 0.
inline Move findMove(const Engine& e, const std::string& text) {
    const MoveList list = allMoves(e);
    for (int i = 0; i < list.count; ++i)
        if (FormatMove(list.moves[i]) == text) return list.moves[i];
    return 0;
}

// Appends a word, a blank before it unless it is the first.
inline void appendWord(std::string& out, const std::string& word) {
    if (!out.empty()) out += ' ';
    out += word;
}

inline std::string texts(const MoveList& list) {
    std::string out;
    for (int i = 0; i < list.count; ++i) appendWord(out, FormatMove(list.moves[i]));
    return out;
}

// The squares of one piece list, in list order.
inline std::string listOf(const Engine& e, int listNumber) {
    std::string out;
    for (int i = 0; i < e.g_pieceCount[listNumber]; ++i)
        appendWord(out, FormatSquare(e.g_pieceList[(listNumber << 4) | i]));
    return out;
}

// Everything of a position but the order within the piece lists (which a take-back may change;
// CheckInvariants checks the lists against the board).
struct Snapshot {
    std::array<int, 256> board;
    std::array<int, 16> pieceCount;
    int toMove, castleRights, ep, baseEval, move50, moveCount;
    std::uint32_t low, high;
    bool inCheck;
    bool operator==(const Snapshot&) const = default;
};

inline Snapshot snapshot(const Engine& e) {
    return {e.g_board,           e.g_pieceCount,  e.g_toMove, e.g_castleRights,
            e.g_enPassentSquare, e.g_baseEval,    e.g_move50, e.g_moveCount,
            e.g_hashKeyLow,      e.g_hashKeyHigh, e.g_inCheck};
}

// Board squares by name, e.g. sq("e2") == 136.
inline int sq(const char* name) {
    return *deFormatSquare(name);
}

}  // namespace tarvenon::engine::test
