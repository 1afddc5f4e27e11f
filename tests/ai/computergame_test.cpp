#include "support/computergame.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace tarvenon::testing {
namespace {

// Frames a piece may stay ready (rested, queued, legal now) before it counts as stuck: the
// queue runs a pass at most every 150 ms, and every queued piece may be ahead of it.
constexpr int kReadyFramesAllowed = 600;

struct Watch {
    int longestReady = 0;
    int longestCooling = 0;
    std::map<const game::ChessPiece*, int> ready;
    // Frames of the cool-down after a piece's n-th move (a queued move may start the next one
    // in the very frame the last ends).
    std::map<std::pair<const game::ChessPiece*, int>, int> cooling;
};

void watchPieces(ComputerGame& g, Watch& w) {
    std::map<const game::ChessPiece*, int> ready;
    std::map<std::pair<const game::ChessPiece*, int>, int> cooling;
    g.app.chessboard.forEachPieceOnBoard([&](game::ChessPiece& p) {
        if (p.coolDownTime > 0) {
            const std::pair<const game::ChessPiece*, int> key{&p, p.moveCount};
            cooling[key] = w.cooling[key] + 1;
            w.longestCooling = std::max(w.longestCooling, cooling[key]);
        }
        if (p.coolDownTime <= 0 && p.moveQueued &&
            g.app.moves.isMoveValid(p, *p.moveQueued, false, g.app.chessboard.board)) {
            ready[&p] = w.ready[&p] + 1;
            w.longestReady = std::max(w.longestReady, ready[&p]);
        }
    });
    w.ready = std::move(ready);
    w.cooling = std::move(cooling);
}

TEST(ComputerGame, SelfPlayEndsWithAKingCaptureAndNoStuckPiece) {
    struct Case {
        int white, black;
        double coolDown;
        unsigned seed;
    } cases[] = {{9, 9, 1, 1}, {6, 9, 1, 2}, {1, 5, 1, 3}, {3, 7, 5, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.white) + " against " + std::to_string(c.black));
        ComputerGame g({.whiteDifficulty = c.white,
                        .blackDifficulty = c.black,
                        .coolDownTime = c.coolDown,
                        .seed = c.seed,
                        .engineClock = {},
                        .beforeEachCall = {}});
        Watch w;
        const bool ended = g.play(60 * 60 * 20, [&] { watchPieces(g, w); });
        ASSERT_TRUE(ended) << "no king taken in " << g.frames << " frames";
        EXPECT_TRUE(g.errors.empty());
        EXPECT_NE(g.hasKing(1), g.hasKing(2)) << "exactly one king is gone";
        EXPECT_GT(g.app.logs.playerMoveNumberOf(1), 0);
        EXPECT_GT(g.app.logs.playerMoveNumberOf(2), 0);
        EXPECT_LE(w.longestReady, kReadyFramesAllowed);
        // A cool-down runs its time (plus the slide) and ends.
        EXPECT_LE(w.longestCooling, std::ceil(c.coolDown * 60 * 1.1) + 10);
        // After the end every cool-down still runs out.
        g.app.platform->runFor(c.coolDown * 1000 + 500);
        g.app.chessboard.forEachPieceOnBoard(
            [](game::ChessPiece& p) { EXPECT_EQ(p.coolDownTime, 0) << p.chessPieceID; });
    }
}

}  // namespace
}  // namespace tarvenon::testing
