// The game scene's sandbox controls: Create Replay and the queue switches.

#include <gtest/gtest.h>

#include "game/gamemodel.h"
#include "support/gamefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::testing {
namespace {

TEST(GameSceneTest, SandboxPlaysOnAfterAKingIsTakenAndItsSwitchesSetVisibility) {
    GameFixture f;
    startQueenBesideKing(f, game::gamemode::sandbox);
    auto& g = f.game();
    EXPECT_TRUE(f.findText("Sandbox Mode").isValid());
    ASSERT_EQ(g.queueSwitches().size(), 2u);
    takeKing(f);
    EXPECT_FALSE(f.app.chessboard.gameOver);
    f.runFor(2000);
    EXPECT_EQ(f.overlay(), "");
    EXPECT_EQ(g.bannerText().text(), "");
    // No cool-down in the sandbox: the queen moves again at once.
    f.tap({5, 1});
    f.tap({1, 1});
    EXPECT_EQ(f.piece({1, 1})->pieceType, game::PieceType::Queen);

    // Player 2's switch hides its arrows.
    f.fixture.tapObject(g.queueSwitches()[1].view());
    EXPECT_FALSE(f.app.gameModel.visiblePlayers[1]);
}

TEST(GameSceneTest, SandboxCreateReplayClosesTheLogAndOpensTheReplay) {
    GameFixture f;
    f.start(game::gamemode::sandbox);
    f.tap({5, 7});
    f.tap({5, 5});
    f.tapLabel("Create\nReplay");
    auto log = f.app.logs.getReplayLog();
    EXPECT_TRUE(log->endTime.has_value());
    f.runFor(800);
    ASSERT_EQ(f.entered[ui::kReplayScene].size(), 1u);
    auto* passed =
        f.entered[ui::kReplayScene][0]->get<std::shared_ptr<game::ReplayLog>>(scenes::kLogKey);
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(passed->get(), log.get());
    EXPECT_EQ(f.scene(), nullptr);
    EXPECT_EQ(f.app.gameModel.multiplayerUpdateHandler, nullptr);
}

}  // namespace
}  // namespace tarvenon::testing
