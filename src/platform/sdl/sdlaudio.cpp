/*
 * Plays recordings through SDL_mixer, opening the device only when the first non-empty load asks
 * for it. Loading appends a chunk to a list and returns its index; playing takes that index
 * together with a channel number. Until the device is open, play, stop and busy do nothing and
 * return at once, while a volume is remembered for later.
 */
#include "platform/sdl/sdlaudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace tarvenon::platform::sdl {

namespace fs = std::filesystem;

SoundMixer::SoundMixer(fs::path assets, int channels, Log log)
    : assets_(std::move(assets)), channels_(channels), log_(std::move(log)) {}

SoundMixer::~SoundMixer() {
    if (open_) {
        Mix_HaltChannel(-1);
        for (Mix_Chunk* c : chunks_)
            if (c) Mix_FreeChunk(c);
        Mix_CloseAudio();
    }
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A failure is latched in failed_, so the reason is logged once and later loads return -1 without
// trying the device again. subsystem_ is kept apart from open_ because the subsystem may start and
// the device still fail; the destructor then has only the subsystem to shut down.
bool SoundMixer::ensureOpen() {
    if (open_) return true;
    if (failed_) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failed_ = true;
        log_(std::string("no audio: ") + SDL_GetError());
        return false;
    }
    subsystem_ = true;
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        failed_ = true;
        log_(std::string("no audio device: ") + Mix_GetError());
        return false;
    }
    open_ = true;
    Mix_AllocateChannels(channels_);
    // Applies a volume that was set before the device existed.
    setVolume(volume_);
    return true;
}

int SoundMixer::load(const std::string& file) {
    if (file.empty() || !ensureOpen()) return -1;
    fs::path requested = assets_ / file;
    std::vector<fs::path> candidates{requested};
    for (const char* ext : {".wav", ".ogg", ".mp3"}) {
        // For "tap.ogg" the order tried is tap.ogg, tap.wav, tap.mp3; the requested name is not
        // queued twice.
        fs::path alt = requested;
        alt.replace_extension(ext);
        if (alt != requested) candidates.push_back(alt);
    }
    for (const auto& p : candidates) {
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) continue;
        if (Mix_Chunk* c = Mix_LoadWAV(p.c_str())) {
            chunks_.push_back(c);
            return static_cast<int>(chunks_.size()) - 1;
        }
        log_("cannot load sound " + p.string() + ": " + Mix_GetError());
    }
    log_("sound " + file + " is missing");
    return -1;
}

bool SoundMixer::play(int id, int channel, int loops) {
    if (!open_ || id < 0 || id >= static_cast<int>(chunks_.size())) return false;
    if (channel < 1 || channel > channels_) return false;
    return Mix_PlayChannel(channel - 1, chunks_[id], loops) >= 0;
}

void SoundMixer::stop(int channel) {
    if (open_ && channel >= 1 && channel <= channels_) Mix_HaltChannel(channel - 1);
}

bool SoundMixer::busy(int channel) {
    return open_ && channel >= 1 && channel <= channels_ && Mix_Playing(channel - 1) != 0;
}

void SoundMixer::setVolume(double volume) {
    volume_ = std::clamp(volume, 0.0, 1.0);
    // 0.5 becomes 64 of the mixer's 128 steps.
    if (open_) Mix_MasterVolume(static_cast<int>(std::lround(volume_ * MIX_MAX_VOLUME)));
}

void SoundMixer::setAmbient(bool ambient) {
    SDL_SetHint(SDL_HINT_AUDIO_CATEGORY, ambient ? "ambient" : "playback");
}

}  // namespace tarvenon::platform::sdl
