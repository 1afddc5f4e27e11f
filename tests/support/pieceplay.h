#pragma once
// PieceFixture on a small game, started under the switches a piece test plays with.

#include <array>
#include <optional>

#include "support/piecefixture.h"

namespace tarvenon::testing {

// Unset switches keep the default game's.
struct PlaySwitches {
    std::optional<std::array<int, 4>> controls{};
    std::optional<bool> queueMoves{};
    std::optional<bool> premoves{};
};

// A few pieces of each side, kings far apart.
struct SmallGame : PieceFixture {
    explicit SmallGame(const PlaySwitches& switches = {}) {
        if (switches.controls) model.controls = *switches.controls;
        if (switches.queueMoves) model.queueMoves = *switches.queueMoves;
        if (switches.premoves) model.premoves = *switches.premoves;
        setup({
            "bk . . . . . . br",
            "bp . . bp . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            "wn . . . wp . . .",
            "wr . . wq . . . wk",
        });
    }
};

}  // namespace tarvenon::testing
