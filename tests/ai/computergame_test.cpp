// Games of the computer against itself in the game scene, at accelerated virtual time.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/gamemodel.h"
#include "support/gamefixture.h"
#include "support/owncomputer.h"
#include "ui/scenenames.h"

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

void watchPieces(App& app, Watch& w) {
    std::map<const game::ChessPiece*, int> ready;
    std::map<std::pair<const game::ChessPiece*, int>, int> cooling;
    app.chessboard.forEachPieceOnBoard([&](game::ChessPiece& p) {
        if (p.coolDownTime > 0) {
            const std::pair<const game::ChessPiece*, int> key{&p, p.moveCount};
            cooling[key] = w.cooling[key] + 1;
            w.longestCooling = std::max(w.longestCooling, cooling[key]);
        }
        if (p.coolDownTime <= 0 && p.moveQueued &&
            app.moves.isMoveValid(p, *p.moveQueued, false, app.chessboard.board)) {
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
    } cases[] = {{9, 9, 1, 1}, {6, 9, 1, 2}, {1, 5, 1, 3}, {3, 7, 5, 4}, {9, 7, 1, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.white) + " against " + std::to_string(c.black));
        App* app = nullptr;
        GameFixture f([&app, seed = c.seed](int slot, int difficulty,
                                            std::vector<game::ChessPiece*>& pieces) {
            return OwnEngineComputer::factory(
                *app, {.seed = seed, .engineClock = {}, .beforeEachCall = {}})(slot, difficulty,
                                                                               pieces);
        });
        app = &f.app;
        auto& m = f.app.gameModel;
        m.startWithGameDefault();
        m.mode = game::gamemode::standard;
        m.playerNum = 2;
        m.boardWidth = m.boardHeight = 8;
        m.squareSize = 40;
        m.coolDownTime = c.coolDown;
        m.controls = {c.white, c.black, -1, -1};
        m.visiblePlayers = {true, true, false, false};
        f.app.platform->composer.gotoScene(ui::kGameScene);

        Watch w;
        int frames = 0;
        for (; frames < 60 * 60 * 20 && !f.app.chessboard.gameOver; ++frames) {
            f.frames(1);
            watchPieces(f.app, w);
        }
        ASSERT_TRUE(f.app.chessboard.gameOver) << "no king taken in " << frames << " frames";
        EXPECT_NE(f.app.chessboard.king(1) != nullptr, f.app.chessboard.king(2) != nullptr)
            << "exactly one king is gone";
        EXPECT_GT(f.app.logs.playerMoveNumberOf(1), 0);
        EXPECT_GT(f.app.logs.playerMoveNumberOf(2), 0);
        EXPECT_LE(w.longestReady, kReadyFramesAllowed);
        // A cool-down runs its time (plus a little) and ends.
        EXPECT_LE(w.longestCooling, std::ceil(c.coolDown * 60 * 1.1) + 10);
        // The end of the game runs its course to the result popup.
        f.runFor(c.coolDown * 1000 + 5000);
        EXPECT_NE(f.overlay(), "");
    }
}

}  // namespace
}  // namespace tarvenon::testing
