#pragma once
// The three classic-mode leaderboards, by campaign difficulty. Posting stops at a console
// line: no game service is contacted.

#include <functional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace tarvenon::data {

struct Leaderboard {
    std::string title;
    std::string image;
    std::string googleLeadId;
    std::string appleLeadId;
};

class LeaderboardPaths {
  public:
    LeaderboardPaths(std::function<platform::SystemInfo()> systemInfo,
                     std::function<void(const std::string&)> print);

    // Entries 1..3 at index difficulty - 1.
    std::vector<Leaderboard> classic;

    // The posting hook shared by the three entries.
    void apply(const std::string& googleId, const std::string& appleId, double value) const;

  private:
    std::function<platform::SystemInfo()> systemInfo_;
    std::function<void(const std::string&)> print_;
};

}  // namespace tarvenon::data
