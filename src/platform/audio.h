#pragma once
// Sound: load by file name, play on a free channel, master volume, the ambient mix flag.

#include <map>
#include <optional>
#include <string>

namespace tarvenon::platform {

class Backend;

struct SoundHandle {
    int id = -1;
    std::string file{};
    bool isValid() const { return id >= 0; }
};

struct PlayOptions {
    int channel = 0;  // 0: the first free channel
    int loops = 0;    // extra repeats; -1 forever
};

class Audio {
  public:
    static constexpr int kChannels = 32;

    explicit Audio(Backend& backend);

    // Loads once per file; the same file returns the same handle. Invalid when unreadable.
    SoundHandle loadSound(const std::string& file);
    // Channel used (1..kChannels), or 0 when nothing played (invalid sound, no free channel).
    int play(const SoundHandle& sound, PlayOptions options = {});
    void stop(int channel = 0);  // 0: all channels
    int findFreeChannel() const;

    void setVolume(double v);  // master, 0..1
    double volume() const { return volume_; }
    void setAmbientMix(bool ambient);
    bool ambientMix() const { return ambient_; }

  private:
    Backend& backend_;
    std::map<std::string, SoundHandle> sounds_;
    double volume_ = 1;
    bool ambient_ = false;
};

}  // namespace tarvenon::platform
