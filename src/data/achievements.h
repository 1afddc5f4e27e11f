#pragma once
// The achievement table: names the game raises and their game-service ids. Raising one only
// leaves a console line; no game service is contacted.

#include <functional>
#include <string>
#include <vector>

namespace tarvenon::data {

struct Achievement {
    std::string name;
    std::string googleId;
    std::string appleId;
};

class Achievements {
  public:
    explicit Achievements(std::function<void(const std::string&)> print);

    // Looks the name up (any name is accepted) and writes "Unlock <name>".
    void unlock(const std::string& name);
    // The id `unlock` looks up: the Android one; empty for an unknown name.
    std::string idFor(const std::string& name) const;
    const std::vector<Achievement>& table() const { return table_; }

  private:
    std::function<void(const std::string&)> print_;
    std::vector<Achievement> table_;
};

}  // namespace tarvenon::data
