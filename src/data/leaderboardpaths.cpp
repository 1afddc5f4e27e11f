/*
 * Fills the table of the three classic-mode leaderboards and prints a notice with the value when a
 * score is posted away from Android and iOS; on those two it returns silently.
 */
#include "data/leaderboardpaths.h"

#include <cmath>
#include <sstream>

namespace tarvenon::data {

LeaderboardPaths::LeaderboardPaths(std::function<platform::SystemInfo()> systemInfo,
                                   std::function<void(const std::string&)> print)
    : systemInfo_(std::move(systemInfo)), print_(std::move(print)) {
    classic = {
        {"Classic Mode Easy Highscores", "imagesforgameservices/lead_classic_easy.jpg",
         "TVgameservices00L1", ""},
        {"Classic Mode Medium Highscores", "imagesforgameservices/lead_classic_medium.jpg",
         "TVgameservices00L2", ""},
        {"Classic Mode Hard Highscores", "imagesforgameservices/lead_classic_hard.jpg",
         "TVgameservices00L3", ""},
    };
}

void LeaderboardPaths::apply(const std::string&, const std::string&, double value) const {
    std::string platform = systemInfo_ ? systemInfo_().platform : std::string();
    if (platform == "android" || platform == "ios") return;
    if (!print_) return;
    print_("Cannot submit highscore unless on iOS or Android");
    std::ostringstream v;
    // Whole values print as integers, since the stream's default six digits would turn 1234567
    // into 1.23457e+06. The bound keeps the cast within range and sends infinity to the other
    // branch.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        v << static_cast<long long>(value);
    else
        v << value;
    print_("Value: \t" + v.str());
}

}  // namespace tarvenon::data
