/*
 * Holds a game's settings and fills them with starting values. The constructor and the two-player
 * start both run the four-player defaults, which measure the screen and ask the sources for the
 * move settings anew each time. The remaining methods turn a difficulty, speed or player number
 * into a value.
 */
#include "game/gamemodel.h"

#include <algorithm>
#include <cmath>

namespace tarvenon::game {

namespace {

// Rounds half up, so that the pace table stays the same for every difficulty.
double roundToWhole(double v) {
    return std::floor(v + 0.5);
}

constexpr double kPaceRoot = 10.48808848170152;  // square root of 110

}  // namespace

GameModel::GameModel(GameModelSources sources) : sources_(std::move(sources)) {
    mode.clear();
    startWithGameDefault();
    highestDifficulty = 1;
    displayInGroups = true;
}

void GameModel::startWithGameDefault() {
    multiplayerUpdateHandler = nullptr;
    ScreenArea area = sources_.screenArea ? sources_.screenArea() : ScreenArea{};
    largestBoardSize = std::min(0.75 * area.height, area.width);
    playerNum = 4;
    // Rounding up can make the board slightly larger than the limit: 750 / 14 gives 54, and 14
    // squares then take 756.
    squareSize = std::ceil(largestBoardSize / 14);
    boardWidth = 14;
    boardHeight = 14;
    controls = {0, 0, 0, 0};
    isOnline = false;
    allowLocalMoves = true;
    coolDownTime = 5;
    chessboard = "default";
    pieceset = "default";
    gameIsActive = false;
    isInTutorialMode = false;
    visiblePlayers = {true, true, true, true};
    premoves = sources_.premovesSetting ? sources_.premovesSetting() : false;
    queueMoves = sources_.queueMovesSetting ? sources_.queueMovesSetting() : false;
}

void GameModel::startWithTwoPlayerDefault() {
    // Has to run first, as it sets largestBoardSize and would overwrite the values below.
    startWithGameDefault();
    playerNum = 2;
    squareSize = std::ceil(largestBoardSize / 8);
    boardWidth = 8;
    boardHeight = 8;
}

// The time falls as difficulty rises: 2 gives (49 * 60 + 602 * 30) / 100 = 210, and 10 gives 44.1.
double GameModel::difficultyToBottomTime(int difficulty) const {
    // Summed in whole hundredths so the pace is exact (210, not 210.00000000000003).
    double first = roundToWhole((kPaceRoot - 10) * 100) * 60;
    double second = roundToWhole((kPaceRoot - std::sqrt(10.0 * difficulty)) * 100) * 30;
    return (first + second) / 100;
}

double GameModel::difficultyToTopTime(int) const {
    return 600;
}

int GameModel::difficultyToIntensity(int difficulty) const {
    return difficulty < 4 ? 1 : 2;
}

std::optional<double> GameModel::currentSpeedToCoolDownTime(int speed) const {
    switch (speed) {
        case 1:
            return 1.0;
        case 2:
            return 5.0;
        case 3:
            return 15.0;
        default:
            return std::nullopt;
    }
}

void GameModel::tutorialMode() {
    isInTutorialMode = true;
    // Only player 1 keeps control 0; the others get -1, which controlOf also returns for a player
    // outside 1..4.
    controls = {0, -1, -1, -1};
}

int GameModel::controlOf(int player) const {
    if (player < 1 || player > 4) return -1;
    return controls[player - 1];
}

bool GameModel::isPlayerVisible(int player) const {
    if (player < 1 || player > 4) return false;
    return visiblePlayers[player - 1];
}

}  // namespace tarvenon::game
