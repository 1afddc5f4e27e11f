/*
 * Caches loaded sounds by file name and passes play, stop, volume and mix requests on to the
 * backend. Playable channels run from 1 to kChannels, which leaves 0 free to mean none or all.
 */
#include "platform/audio.h"

#include <algorithm>

#include "platform/backend.h"

namespace tarvenon::platform {

Audio::Audio(Backend& backend) : backend_(backend) {}

SoundHandle Audio::loadSound(const std::string& file) {
    auto it = sounds_.find(file);
    if (it != sounds_.end()) return it->second;
    // A failed load is cached as well: the backend's -1 is stored, so later calls for that file
    // return the invalid handle without another attempt.
    SoundHandle h{backend_.loadSound(file), file};
    sounds_[file] = h;
    return h;
}

int Audio::findFreeChannel() const {
    for (int c = 1; c <= kChannels; ++c)
        if (!backend_.channelBusy(c)) return c;
    return 0;
}

int Audio::play(const SoundHandle& sound, PlayOptions options) {
    if (!sound.isValid()) return 0;
    int channel = options.channel;
    if (channel < 0 || channel > kChannels) return 0;
    // 0 asks for a free channel; a channel the caller names is used without checking whether it is
    // busy.
    if (channel == 0) channel = findFreeChannel();
    if (channel == 0) return 0;
    backend_.playSound(sound.id, channel, options.loops);
    return channel;
}

void Audio::stop(int channel) {
    if (channel == 0) {
        for (int c = 1; c <= kChannels; ++c) backend_.stopChannel(c);
    } else if (channel > 0 && channel <= kChannels) {
        backend_.stopChannel(channel);
    }
}

void Audio::setVolume(double v) {
    volume_ = std::clamp(v, 0.0, 1.0);
    backend_.setMasterVolume(volume_);
}

void Audio::setAmbientMix(bool ambient) {
    ambient_ = ambient;
    backend_.setAmbientMix(ambient);
}

}  // namespace tarvenon::platform
