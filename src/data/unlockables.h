#pragma once
// The six progress unlocks, each with its card texts and the settings flag it sets.

#include <map>
#include <string>
#include <vector>

namespace tarvenon::game {
class GameSettings;
}

namespace tarvenon::data {

// The unlock cards' keys, in the order the campaign shows them.
namespace unlockkey {
inline constexpr const char* premoves = "premoves";
inline constexpr const char* queueMoves = "queueMoves";
inline constexpr const char* standardMode = "standardMode";
inline constexpr const char* onlineMode = "onlineMode";
inline constexpr const char* sandboxMode = "sandboxUnlocked";
inline constexpr const char* moreClassicModes = "moreClassicModes";
}  // namespace unlockkey

struct Unlockable {
    std::string key;
    std::string title;
    std::string description;
    std::string image;
    std::string settingsKey;  // the flag `apply` sets
    std::string googleAchieveId;
    std::string appleAchieveId;
    // Stores the flag as true (the settings file is written at once).
    void apply(game::GameSettings& settings) const;
};

class Unlockables {
  public:
    Unlockables();
    // Keys in the order the game grants them.
    const std::vector<std::string>& order() const { return order_; }
    const Unlockable* find(const std::string& key) const;

  private:
    std::vector<std::string> order_;
    std::map<std::string, Unlockable> table_;
};

}  // namespace tarvenon::data
