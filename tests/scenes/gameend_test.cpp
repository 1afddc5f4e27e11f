// The game scene after a move and at a game's end: the landing, the capture of a king on its
// timeline, the banner, and the result popup's ways on.

#include <gtest/gtest.h>

#include "game/gamemodel.h"
#include "game/gamesettings.h"
#include "scenes/popup.h"
#include "support/gamefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::testing {
namespace {

TEST(GameSceneTest, KingCaptureEndsTheGameOnTheTimeline) {
    GameFixture f;
    startQueenBesideKing(f, game::gamemode::standard, 4);
    f.setFlag(game::settingskey::currentPracticeDifficulty, 8);
    auto& g = f.game();
    f.tap({5, 2});
    ASSERT_EQ(g.gameGroup().pieceSelected, f.piece({5, 2}));
    f.tap({5, 1});
    const double t0 = f.now();
    EXPECT_TRUE(f.app.chessboard.gameOver);
    EXPECT_FALSE(f.app.gameModel.gameIsActive);
    EXPECT_TRUE(f.flag(game::settingskey::hasPlayedAGameBefore));
    EXPECT_EQ(g.bannerText().text(), "You Win!");
    const nlohmann::json* levels =
        f.app.gameSettings->getData(game::settingskey::standardLevelsUnlocked);
    ASSERT_NE(levels, nullptr);
    EXPECT_EQ((*levels)[7], true);
    EXPECT_EQ((*levels)[8], true);
    EXPECT_FALSE(g.exitButton().isEnabled());
    EXPECT_EQ(g.gameGroup().pieceSelected, nullptr);
    // Touches do nothing now.
    f.tap({5, 8});
    EXPECT_EQ(g.gameGroup().pieceSelected, nullptr);

    // cd = 5: the banner drops from 400 ms, the log closes and the popup opens at 1350 ms.
    f.app.platform->runUntil(t0 + 380);
    EXPECT_DOUBLE_EQ(g.banner().y(), -300);
    f.app.platform->runUntil(t0 + 1330);
    EXPECT_GT(g.banner().y(), -300);
    EXPECT_FALSE(f.app.logs.getReplayLog()->endTime.has_value());
    EXPECT_EQ(f.overlay(), "");
    f.app.platform->runUntil(t0 + 1370);
    EXPECT_TRUE(f.app.logs.getReplayLog()->endTime.has_value());
    EXPECT_EQ(f.overlay(), ui::kPopupScene);
    f.app.platform->runUntil(t0 + 400 + 1200 + 20);
    // The banner rests at 0.35 of the way to the centre, or higher, clear of the log strip
    // on the board's top edge.
    EXPECT_LE(g.banner().y(), 0.35 * (0 + 240) + 1e-9);
    EXPECT_LE(g.bannerText().contentBounds().yMax, g.logStrip().contentBounds().yMin + 1e-6);
    EXPECT_GE(g.bannerText().contentBounds().yMin, f.app.screenT);
    EXPECT_NEAR(g.gameGroup().group.xScale(), 0.85, 1e-9);
    // The background flashed and faded to 0.025; the board picture dimmed (50 steps, one a
    // frame at most).
    f.runFor(300);
    EXPECT_NEAR(g.background().fillColor().r, 0.025, 1e-6);
    EXPECT_NEAR(g.boardImage().fillColor().r, 1 - 0.15 * 0.49, 1e-6);
    EXPECT_TRUE(f.soundPlayed("death"));
    // The Exit button and the three buttons slid off.
    EXPECT_LT(g.exitButton().view().x(), 0);
    EXPECT_GT(g.deselectButton().view().y(), 480);
    // The popup offers the three ways on.
    EXPECT_TRUE(f.findText(" Play\nAgain!").isValid());
    EXPECT_TRUE(f.findText("Replay").isValid());
}

// The controls that left the screen at the end stay off it when the window grows.
TEST(GameSceneTest, ControlsStayOffTheScreenAfterAResize) {
    GameFixture f;
    startQueenBesideKing(f, game::gamemode::standard, 4);
    takeKing(f);
    f.runFor(300);  // mid-slide
    f.hb.setScreen({320, 480, 640, 800, 0, {}});
    f.runFor(1500);
    auto& g = f.game();
    EXPECT_EQ(f.app.screenB, 640);
    for (const auto& b : {g.prioritizeButton(), g.dequeueButton(), g.deselectButton()})
        EXPECT_GT(b.face().contentBounds().yMin, 640) << b.label();
    EXPECT_LT(g.exitButton().face().contentBounds().xMax, -160);
}

TEST(GameSceneTest, LosingTheLocalKingShowsYouLose) {
    GameFixture f;
    startQueenBesideKing(f);
    // Both sides are local here, so the taken king belonged to this device.
    takeKing(f);
    EXPECT_EQ(f.game().bannerText().text(), "You Lose!");
}

TEST(GameSceneTest, PlayAgainStartsAFreshGame) {
    GameFixture f;
    startQueenBesideKing(f, game::gamemode::standard, 4);
    takeKing(f);
    f.runFor(1500);
    ASSERT_EQ(f.overlay(), ui::kPopupScene);
    f.runFor(1200);  // the popup has risen and its buttons faded in
    f.tapLabel(" Play\nAgain!");
    f.runFor(800);
    ASSERT_NE(f.scene(), nullptr);
    auto& g = f.game();
    EXPECT_EQ(f.overlay(), "");
    EXPECT_FALSE(f.app.chessboard.gameOver);
    EXPECT_TRUE(f.app.gameModel.gameIsActive);
    // No parameters: the standard start position.
    EXPECT_EQ(g.pieceLists()[0].size(), 16u);
    EXPECT_EQ(g.bannerText().text(), "");
    EXPECT_DOUBLE_EQ(g.banner().y(), -300);
    EXPECT_FALSE(f.app.logs.getReplayLog()->endTime.has_value());
    EXPECT_EQ(f.app.logs.playerMoveNumberOf(1), 0);
    EXPECT_TRUE(g.exitButton().isEnabled());
    f.tap({5, 7});
    f.tap({5, 5});
    EXPECT_EQ(f.piece({5, 5})->pieceType, game::PieceType::Pawn);
}

TEST(GameSceneTest, ReplayHandsTheClosedLogOn) {
    GameFixture f;
    startQueenBesideKing(f, game::gamemode::standard, 4);
    takeKing(f);
    f.runFor(2700);
    auto log = f.app.logs.getReplayLog();
    f.tapLabel("Replay");
    f.runFor(800);
    ASSERT_EQ(f.entered[ui::kReplayScene].size(), 1u);
    auto params = f.entered[ui::kReplayScene][0];
    ASSERT_NE(params, nullptr);
    auto* passed = params->get<std::shared_ptr<game::ReplayLog>>(scenes::kLogKey);
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(passed->get(), log.get());
    EXPECT_TRUE((*passed)->endTime.has_value());
}

// T after a move (70 ms per second of cool-down plus 50): its sound, the capture mark and the
// check warnings, shown only for a king played on this device.
TEST(GameSceneTest, LandingPlaysItsSoundMarksTheCaptureAndWarnsOfChecks) {
    GameFixture f;
    f.startFrom(
        {
            ". . . . bk . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            ". . . bp . . . .",
            ". . . . . . . .",
            ". . . . . . . .",
            "wr . . wq wk . . .",
        },
        "");
    game::ChessPiece* queen = f.piece({4, 8});
    game::ChessPiece* king = f.piece({5, 1});
    f.tap({4, 8});
    f.tap({4, 5});  // takes the pawn
    const double t0 = f.now();
    f.app.platform->runUntil(t0 + 380);
    EXPECT_FALSE(f.soundPlayed("death"));
    f.app.platform->runUntil(t0 + 420);
    EXPECT_TRUE(f.soundPlayed("death"));
    ASSERT_FALSE(queen->moveData->moves.empty());
    EXPECT_TRUE(queen->moveData->moves.back().thereIsAKill);
    EXPECT_FALSE(f.soundPlayed("alarm"));
    // The rook up the a-file to the top row: the black king stands attacked.
    f.tap({1, 8});
    f.tap({1, 1});
    f.runFor(450);
    EXPECT_TRUE(f.soundPlayed("alarm"));
    ASSERT_FALSE(king->moveData->freakOuts.empty());
    EXPECT_TRUE(king->moveData->freakOuts.back().no);
    game::ChessPiece* rook = f.piece({1, 1});
    ASSERT_NE(rook, nullptr);
    ASSERT_FALSE(rook->moveData->freakOuts.empty());
    EXPECT_EQ(rook->moveData->freakOuts.back().x, 5);
}

}  // namespace
}  // namespace tarvenon::testing
