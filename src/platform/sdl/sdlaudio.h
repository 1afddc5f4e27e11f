#pragma once
// Sound through SDL_mixer: the device opens on first use (after the audio category is set),
// recordings load once and stay loaded, and the platform's channels 1..N map onto mixer
// channels 0..N-1 so that effects overlap.

#include <SDL_mixer.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tarvenon::platform::sdl {

class SoundMixer {
  public:
    using Log = std::function<void(const std::string&)>;

    SoundMixer(std::filesystem::path assets, int channels, Log log);
    ~SoundMixer();
    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    // An id for the recording, or -1 when neither the file nor a recording of the same base
    // name in another format (".wav", ".ogg") can be loaded.
    int load(const std::string& file);
    // Plays on the 1-based channel; loops extra repeats, -1 forever.
    bool play(int id, int channel, int loops);
    void stop(int channel);
    bool busy(int channel);
    void setVolume(double volume);  // 0..1
    // Mix with other apps' sound (honours the phone's silent switch); takes effect when the
    // device opens.
    void setAmbient(bool ambient);
    bool isOpen() const { return open_; }

  private:
    bool ensureOpen();

    std::filesystem::path assets_;
    int channels_;
    Log log_;
    bool open_ = false;
    bool failed_ = false;
    bool subsystem_ = false;
    double volume_ = 1;
    std::vector<Mix_Chunk*> chunks_;
};

}  // namespace tarvenon::platform::sdl
