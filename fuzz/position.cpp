// The engine's position loader: any text is either refused with a message, leaving the
// loaded position as it was, or loaded into a position whose incremental state agrees with
// a full recount, where every generated move and capture is made and taken back cleanly, the
// legality test agrees with the make, and a shallow search runs to its end.

#include "engine/position.h"

#include <cstdint>
#include <memory>

#include "engine/movetext.h"
#include "support.h"

namespace {

using namespace tarvenon::engine;
using tarvenon::fuzz::require;

// No noise and a clock that never moves: each input behaves the same on every run.
Engine& engine() {
    static auto* e =
        new Engine({[] { return 0.0; }, {}}, [](int lo, int hi) { return lo + (hi - lo) / 2; });
    return *e;
}

struct Snapshot {
    std::array<int, 256> board;
    int toMove, castle, ep;
    bool loaded;
    explicit Snapshot(const Engine& e)
        : board(e.g_board),
          toMove(e.g_toMove),
          castle(e.g_castleRights),
          ep(e.g_enPassentSquare),
          loaded(e.hasPosition()) {}
    bool operator==(const Snapshot&) const = default;
};

void invariants(const Engine& e, const char* when) {
    const auto problem = e.CheckInvariants();
    require(!problem, std::string(when) + ": " + problem.value_or(""));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine& e = engine();
    e.ResetGame();
    const Snapshot before(e);
    const LoadResult r = e.InitializeFromFen(tarvenon::fuzz::asText(data, size));
    if (r.isError) {
        require(!r.message.empty(), "a refusal without a message");
        require(Snapshot(e) == before, "a refused text changed the position: " + r.message);
        return 0;
    }
    invariants(e, "after loading");
    const Snapshot loaded(e);

    // The quiet moves and the captures, each made and taken back.
    MoveList quiet, captures;
    e.GenerateAllMoves(quiet);
    e.GenerateCaptureMoves(captures);
    for (const MoveList* list : {&quiet, &captures}) {
        for (int i = 0; i < list->count; ++i) {
            const Move m = list->moves[i];
            const bool legal = e.IsLegal(m);
            const bool made = e.MakeMove(m);
            require(legal == made, "the legality test and the make disagree on " + FormatMove(m));
            if (!made) continue;
            invariants(e, "after a make");
            e.UnmakeMove(m);
            invariants(e, "after an unmake");
        }
    }
    require(Snapshot(e) == loaded, "making and taking back every move changed the position");

    e.RunSearch(1);
    if (e.g_foundmove) {
        e.UnmakeMove(e.g_foundmove);
        invariants(e, "after the search");
        require(Snapshot(e) == loaded, "the search left another position behind");
    }
    return 0;
}
