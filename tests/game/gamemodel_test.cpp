/*
 * Pins the values a game model starts with, what a reset puts back, and the tables that turn
 * difficulty and speed into pacing. The model is built from three callbacks, for the screen area
 * and two unlock states, and may be built without them. Unlock states are read when defaults are
 * applied, so a later unlock shows only after the next reset.
 */
#include "game/gamemodel.h"

#include <gtest/gtest.h>

namespace tarvenon::game {
namespace {

TEST(GameModel, LoadGivesTheFourPlayerDefaultsSizedToTheScreen) {
    GameModel model({[] { return ScreenArea{320, 570}; }, [] { return true; }, nullptr});
    EXPECT_EQ(model.mode, "");
    EXPECT_DOUBLE_EQ(model.largestBoardSize, 320);  // 0.75 x 570 is larger
    // 320 shared among 14 columns is about 22.86, yet the square size is the whole number 23.
    EXPECT_DOUBLE_EQ(model.squareSize, 23);
    EXPECT_EQ(model.playerNum, 4);
    EXPECT_EQ(model.boardWidth, 14);
    EXPECT_EQ(model.boardHeight, 14);
    EXPECT_EQ(model.controls, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(model.isOnline);
    EXPECT_TRUE(model.allowLocalMoves);
    EXPECT_DOUBLE_EQ(model.coolDownTime, 5);
    EXPECT_EQ(model.chessboard, "default");
    EXPECT_EQ(model.pieceset, "default");
    EXPECT_FALSE(model.gameIsActive);
    EXPECT_EQ(model.visiblePlayers, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_TRUE(model.premoves);
    EXPECT_FALSE(model.queueMoves);
    EXPECT_EQ(model.highestDifficulty, 1);
    EXPECT_TRUE(model.displayInGroups);
    EXPECT_FALSE(model.onlineType);

    // Here the height limits the board: 0.75 x 400 = 300 is smaller than the width of 1000.
    GameModel wide({[] { return ScreenArea{1000, 400}; }, nullptr, nullptr});
    EXPECT_DOUBLE_EQ(wide.largestBoardSize, 300);
}

TEST(GameModel, ResetRestoresDefaultsButKeepsModeAndDeviceFacts) {
    bool premovesUnlocked = false;
    // The second callback captures the flag by reference, so the test can change the answer after
    // the model is built.
    GameModel model({nullptr, [&] { return premovesUnlocked; }, [] { return true; }});
    model.mode = game::gamemode::standard;
    model.onlineType = "quickMatch";
    model.highestDifficulty = 7;
    model.displayInGroups = false;
    model.multiplayerUpdateHandler = [](const MultiplayerUpdate&) {};
    model.playerNum = 2;
    model.boardWidth = model.boardHeight = 8;
    model.controls = {0, 3, -1, -1};
    model.coolDownTime = 0;
    model.isOnline = true;
    model.allowLocalMoves = false;
    model.visiblePlayers = {true, false, true, true};
    model.isInTutorialMode = true;
    model.gameIsActive = true;

    premovesUnlocked = true;  // the unlock happened after the last reset
    EXPECT_FALSE(model.premoves);
    model.startWithGameDefault();

    EXPECT_EQ(model.mode, game::gamemode::standard);
    EXPECT_EQ(model.onlineType, "quickMatch");
    EXPECT_EQ(model.highestDifficulty, 7);
    EXPECT_FALSE(model.displayInGroups);
    // Unlike the mode, the online type and the two values above, the update handler does not
    // survive a reset.
    EXPECT_FALSE(model.multiplayerUpdateHandler);
    EXPECT_EQ(model.playerNum, 4);
    EXPECT_EQ(model.boardWidth, 14);
    EXPECT_EQ(model.controls, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(model.coolDownTime, 5);
    EXPECT_FALSE(model.isOnline);
    EXPECT_TRUE(model.allowLocalMoves);
    EXPECT_EQ(model.visiblePlayers, (std::array<bool, 4>{true, true, true, true}));
    EXPECT_FALSE(model.isInTutorialMode);
    EXPECT_FALSE(model.gameIsActive);
    EXPECT_TRUE(model.premoves);
    EXPECT_TRUE(model.queueMoves);
}

TEST(GameModel, PaceByDifficulty) {
    GameModel model;
    const double frames[] = {249.3, 210.0, 179.7, 154.2, 132.0, 111.6, 93.0,
                             75.6,  59.4,  44.1,  29.4,  15.3,  2.1};
    // Difficulties count from 1 and the array from 0, hence d - 1.
    for (int d = 1; d <= 13; ++d) {
        // Exact: the scene paces by ceil(W) + 1 frames, so one ulp above 210 costs a frame.
        EXPECT_EQ(model.difficultyToBottomTime(d), frames[d - 1]) << d;
    }
    // One step past the last difficulty the time drops below zero, so 13 is the highest usable
    // input.
    EXPECT_LT(model.difficultyToBottomTime(14), 0);
    EXPECT_DOUBLE_EQ(model.difficultyToTopTime(4), 600);
}

TEST(GameModel, IntensitySpeedAndTutorialTables) {
    GameModel model;
    EXPECT_EQ(model.difficultyToIntensity(1), 1);
    EXPECT_EQ(model.difficultyToIntensity(3), 1);
    EXPECT_EQ(model.difficultyToIntensity(4), 2);
    EXPECT_EQ(model.difficultyToIntensity(9), 2);
    EXPECT_EQ(model.currentSpeedToCoolDownTime(1), 1.0);
    EXPECT_EQ(model.currentSpeedToCoolDownTime(2), 5.0);
    EXPECT_EQ(model.currentSpeedToCoolDownTime(3), 15.0);
    // Only speeds 1 to 3 have a cool-down; other numbers give an empty optional instead of a
    // default.
    EXPECT_FALSE(model.currentSpeedToCoolDownTime(4));
    EXPECT_FALSE(model.currentSpeedToCoolDownTime(0));

    model.tutorialMode();
    EXPECT_TRUE(model.isInTutorialMode);
    EXPECT_EQ(model.controls, (std::array<int, 4>{0, -1, -1, -1}));
}

}  // namespace
}  // namespace tarvenon::game
