#pragma once
// The game's short sound effects, played by name. Every recording is loaded once.

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"

namespace tarvenon::game {

class GameSounds {
  public:
    explicit GameSounds(platform::Audio& audio, std::uint32_t seed = std::random_device{}());

    // Plays the effect at once (one of its recordings at random); an unknown name plays
    // nothing.
    void playSound(std::string_view name);

  private:
    platform::Audio& audio_;
    std::map<std::string, std::vector<platform::SoundHandle>, std::less<>> sounds_;
    std::mt19937 rng_;
};

}  // namespace tarvenon::game
