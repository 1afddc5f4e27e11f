#pragma once
// The shared game configuration: what the game being set up or played looks like (mode, players,
// board and square size, who controls each slot, cool-down, online flags, unlocked features),
// and the tables that turn a difficulty into pace and search intensity and a speed into a
// cool-down.

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace tarvenon::game {

// The game modes (`GameModel::mode`); an empty mode is none, as while the menu is up.
// Analytics reports the mode by these texts.
namespace gamemode {
inline constexpr const char* classic = "classic";
inline constexpr const char* standard = "standard";
inline constexpr const char* sandbox = "sandbox";
inline constexpr const char* online = "online";
inline constexpr const char* replay = "replay";
}  // namespace gamemode

// A record the online match module hands to the game scene: {type "text", content} or
// {type "init", color 0 for white, 1 for black}.
struct MultiplayerUpdate {
    std::string type;
    std::string content;
    int color = 0;
};

// The usable screen area in content units (the start-up's screen metrics).
struct ScreenArea {
    double width = 320;
    double height = 570;
};

// Where a reset reads the values it does not own: the screen metrics and the two unlock
// switches of the settings record. Unset sources give a phone-sized screen and locked features.
struct GameModelSources {
    std::function<ScreenArea()> screenArea;
    std::function<bool()> premovesSetting;
    std::function<bool()> queueMovesSetting;
};

class GameModel {
  public:
    explicit GameModel(GameModelSources sources = {});

    // Back to the defaults of a new game; keeps mode, onlineType, highestDifficulty and
    // displayInGroups.
    void startWithGameDefault();
    // The defaults, then a two-player game on the 8 x 8 board, its squares sized to fill the
    // largest board.
    void startWithTwoPlayerDefault();

    // Frames (60 a second) between two decision steps of a computer opponent.
    double difficultyToBottomTime(int difficulty) const;
    double difficultyToTopTime(int difficulty) const;
    int difficultyToIntensity(int difficulty) const;
    // Seconds of cool-down for the speed index 1, 2 or 3; no value for any other index.
    std::optional<double> currentSpeedToCoolDownTime(int speed) const;

    void tutorialMode();

    void setSources(GameModelSources sources) { sources_ = std::move(sources); }

    // Control of a player slot 1..4 (0 local touch, 1..9 computer difficulty, other: not on
    // this device); -1 for a slot outside 1..4.
    int controlOf(int player) const;
    // Whether a player's queued moves are drawn; false outside 1..4.
    bool isPlayerVisible(int player) const;

    std::string mode;  // one of `gamemode`, or empty
    std::function<void(const MultiplayerUpdate&)> multiplayerUpdateHandler;
    double largestBoardSize = 0;
    int playerNum = 4;
    double squareSize = 0;
    int boardWidth = 14;
    int boardHeight = 14;
    std::array<int, 4> controls{0, 0, 0, 0};  // by player slot 1..4 at index slot - 1
    bool isOnline = false;
    bool allowLocalMoves = true;
    double coolDownTime = 5;
    std::string chessboard = "default";
    std::string pieceset = "default";
    bool gameIsActive = false;
    bool isInTutorialMode = false;
    std::array<bool, 4> visiblePlayers{true, true, true, true};  // index slot - 1
    bool premoves = false;
    bool queueMoves = false;
    int highestDifficulty = 1;
    bool displayInGroups = true;
    std::optional<std::string> onlineType;

  private:
    GameModelSources sources_;
};

}  // namespace tarvenon::game
