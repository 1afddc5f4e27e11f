#pragma once
// The campaign in play: its clock, level, lives and free hearts, and its autosave, a named
// record under the key of its difficulty and speed.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "game/chessboard.h"

namespace tarvenon::game {
class GameDataStore;
}

namespace tarvenon::data {

class ClassicModeData {
  public:
    explicit ClassicModeData(game::GameDataStore& store) : store_(store) {}

    // "classic_autosave_<diff>_<speed>".
    std::string autoSaveKey() const;
    // Writes the state; the position is written only when both grids are given.
    void doAutoSave(const game::CellCodeGrid* board, const game::CoolDownGrid* cooldowns);
    void removeAutoSave();

    int time = 0;   // whole seconds of campaign play
    int level = 1;  // 1..6; 7 once the sixth level is won
    int diff = 1;   // 1 Easy, 2 Medium, 3 Hard
    int speed = 2;  // speed index 1..3
    nlohmann::json replays = nlohmann::json::array();
    int lives = 3;
    int numberOfFreeHeartsLeft = 2;
    int numberOfExtraHeartsGotten = 2;

  private:
    game::GameDataStore& store_;
};

// The level tables start-up keeps: the standard start position and the campaign.
struct LevelData {
    game::CellCodeGrid standardSetup;
    std::unique_ptr<ClassicModeData> classic;
};

// The standard 8 x 8 start position, black at the top.
game::CellCodeGrid standardSetup();

}  // namespace tarvenon::data
