/*
 * Loads the recordings of each named effect through the platform's audio at construction, then
 * picks one of them at random at each play.
 */
#include "game/sounds.h"

namespace tarvenon::game {

GameSounds::GameSounds(platform::Audio& audio, std::uint32_t seed) : audio_(audio), rng_(seed) {
    const std::pair<const char*, std::vector<const char*>> table[] = {
        {"set", {"sounds/set1.mp3", "sounds/set2.mp3"}},
        {"slide", {"sounds/slide1.mp3", "sounds/slide2.mp3"}},
        {"pip", {"sounds/pip1.mp3", "sounds/pip2.mp3"}},
        {"pop", {"sounds/pop1.mp3", "sounds/pop2.mp3"}},
        {"death", {"sounds/death1.mp3"}},
        {"alarm", {"sounds/alarm1.mp3"}},
    };
    for (const auto& [name, files] : table)
        for (const char* f : files) sounds_[name].push_back(audio_.loadSound(f));
}

void GameSounds::playSound(std::string_view name) {
    auto it = sounds_.find(name);
    if (it == sounds_.end() || it->second.empty()) return;
    const auto& recordings = it->second;
    // Both ends of the range count, so two recordings give 0 or 1; the empty check above keeps
    // size() - 1 from wrapping around.
    std::uniform_int_distribution<std::size_t> pick(0, recordings.size() - 1);
    audio_.play(recordings[pick(rng_)]);
}

}  // namespace tarvenon::game
