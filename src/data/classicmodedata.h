#pragma once
// The campaign in play: its clock, level, lives and free hearts, its table of six levels,
// and its autosave, a named record under the key of its difficulty and speed.

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "game/chessboard.h"

namespace tarvenon::game {
class GameDataStore;
}

namespace tarvenon::data {

// One difficulty's version of a campaign level.
struct ClassicLevelVariant {
    std::string message;
    int diff = 1;  // the computer's difficulty, 1..9
    game::CellCodeGrid board;
};

inline constexpr int kCampaignLevels = 6;

// levels[level - 1][difficulty - 1].
using ClassicLevels = std::array<std::array<ClassicLevelVariant, 3>, kCampaignLevels>;

// The fixed table of the six levels.
const ClassicLevels& classicLevels();

class ClassicModeData {
  public:
    explicit ClassicModeData(game::GameDataStore& store) : store_(store) {}

    // A new campaign at level 1; writes nothing.
    void init(int difficulty, int speedIndex);
    // Copies the eight state fields of an autosave record. A field that is missing or not a
    // number reads as 0, so a damaged file cannot stop the app.
    void initFromSaveData(const nlohmann::json& record);

    // "classic_autosave_<diff>_<speed>".
    std::string autoSaveKey() const;
    static std::string autoSaveKey(int difficulty, int speedIndex);
    // Writes the state; the position is written only when both grids are given.
    void doAutoSave(const game::CellCodeGrid* board, const game::CoolDownGrid* cooldowns);
    void removeAutoSave();

    // The variant for a level and difficulty; both are brought into the table's range, so a
    // record of a finished campaign (level 7) names the last level.
    static const ClassicLevelVariant& variant(int level, int difficulty);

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

// The position of a record, when it holds a well-formed 8 x 8 grid of codes with both kings.
std::optional<game::CellCodeGrid> savedBoard(const nlohmann::json& record);
// Its cool-downs: a missing or null entry (or a short row) is an empty square.
game::CoolDownGrid savedCoolDowns(const nlohmann::json& record);

// The level tables start-up keeps: the standard start position and the campaign.
struct LevelData {
    game::CellCodeGrid standardSetup;
    std::unique_ptr<ClassicModeData> classic;
};

// The standard 8 x 8 start position, black at the top.
game::CellCodeGrid standardSetup();

}  // namespace tarvenon::data
