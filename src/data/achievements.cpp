#include "data/achievements.h"

namespace tarvenon::data {

namespace {
// Game-services ids share one prefix; the endings tell the entries apart (account config).
constexpr const char* kIdPrefix = "TVgameservices00";
}  // namespace

Achievements::Achievements(std::function<void(const std::string&)> print)
    : print_(std::move(print)) {
    table_ = {
        {"God Save the Queen", std::string(kIdPrefix) + "A1", "ach.queen"},
        {"En Passant", std::string(kIdPrefix) + "A2", "ach.passant"},
        {"Building a Castle", std::string(kIdPrefix) + "A3", "ach.castle"},
        {"Flipping Shadows", std::string(kIdPrefix) + "A4", "ach.shadows"},
        {"Queue-Master", std::string(kIdPrefix) + "A5", "ach.queuemaster"},
    };
}

std::string Achievements::idFor(const std::string& name) const {
    for (const auto& a : table_)
        if (a.name == name) return a.googleId;
    return {};
}

void Achievements::unlock(const std::string& name) {
    (void)idFor(name);  // no game service is called with it
    if (print_) print_("Unlock " + name);
}

}  // namespace tarvenon::data
