#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "art.h"

namespace tarvenon::assetgen {

namespace {

constexpr int kRate = 44100;
constexpr float kTau = 6.2831853f;

using Samples = std::vector<float>;

Samples silence(float seconds) {
    return Samples(static_cast<size_t>(seconds * kRate), 0.f);
}

// Deterministic white noise in -1..1.
class Noise {
  public:
    explicit Noise(uint32_t seed) : s_(seed | 1u) {}
    float next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return (s_ >> 8) * (2.f / 16777216.f) - 1.f;
    }

  private:
    uint32_t s_;
};

// A struck mode: a sine that starts at once and dies away exponentially.
void addMode(Samples& out, float freq, float amp, float decay, float start = 0) {
    for (size_t i = static_cast<size_t>(start * kRate); i < out.size(); ++i) {
        float t = float(i) / kRate - start;
        out[i] += amp * std::exp(-t / decay) * std::sin(kTau * freq * t);
    }
}

// Scales to the given peak and ramps the first and last milliseconds, so nothing clicks.
void finish(Samples& s, float peak) {
    float m = 1e-6f;
    for (float v : s) m = std::max(m, std::abs(v));
    size_t ramp = kRate / 1000 * 3;
    for (size_t i = 0; i < s.size(); ++i) {
        float g = peak / m;
        if (i < kRate / 2000) g *= float(i) / (kRate / 2000);
        if (i + ramp > s.size()) g *= float(s.size() - i) / ramp;
        s[i] *= g;
    }
}

// Wooden click: a short knock of a few inharmonic modes over a tiny burst of filtered noise.
Samples setSound(float pitch, uint32_t seed) {
    Samples s = silence(0.16f);
    addMode(s, 640 * pitch, 1.0f, 0.022f);
    addMode(s, 1480 * pitch, 0.55f, 0.011f);
    addMode(s, 2710 * pitch, 0.28f, 0.006f);
    addMode(s, 230 * pitch, 0.35f, 0.03f);
    Noise n(seed);
    float lp = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / kRate;
        lp += 0.35f * (n.next() - lp);
        s[i] += 0.5f * lp * std::exp(-t / 0.004f);
    }
    finish(s, 0.8f);
    return s;
}

// Soft slide: band-limited noise that swells and fades like felt on wood.
Samples slideSound(float length, uint32_t seed) {
    Samples s = silence(length);
    Noise n(seed);
    float lp1 = 0, lp2 = 0, hp = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / kRate, u = t / length;
        float x = n.next();
        lp1 += 0.12f * (x - lp1);
        lp2 += 0.12f * (lp1 - lp2);
        hp += 0.02f * (lp2 - hp);
        float env = std::sin(3.14159f * std::pow(u, 0.6f));
        env *= env * (0.85f + 0.15f * std::sin(kTau * 23 * t));
        s[i] = (lp2 - hp) * env;
    }
    finish(s, 0.6f);
    return s;
}

// Pip: a short, round bell-like tone.
Samples pipSound(float freq) {
    Samples s = silence(0.11f);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / kRate;
        float env = std::min(1.f, t / 0.003f) * std::exp(-t / 0.035f);
        s[i] = env * (std::sin(kTau * freq * t) + 0.18f * std::sin(kTau * 2 * freq * t));
    }
    finish(s, 0.7f);
    return s;
}

// Pop: a quick downward sweep, like a bubble.
Samples popSound(float from, float to) {
    Samples s = silence(0.10f);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / kRate;
        float f = to + (from - to) * std::exp(-t / 0.015f);
        phase += kTau * f / kRate;
        float env = std::min(1.f, t / 0.002f) * std::exp(-t / 0.028f);
        s[i] = env * std::sin(phase);
    }
    finish(s, 0.75f);
    return s;
}

// Death: a low, soft thud with a short crunch on top.
Samples deathSound() {
    Samples s = silence(0.55f);
    Noise n(991);
    float phase = 0, lp = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) / kRate;
        float f = 45 + 110 * std::exp(-t / 0.07f);
        phase += kTau * f / kRate;
        float body = std::min(1.f, t / 0.004f) * std::exp(-t / 0.16f) * std::sin(phase);
        lp += 0.08f * (n.next() - lp);
        float crunch = 1.6f * lp * std::exp(-t / 0.05f);
        s[i] = body + crunch;
    }
    addMode(s, 310, 0.25f, 0.05f);
    finish(s, 0.85f);
    return s;
}

// Alarm: three clear two-tone beeps, rounded at both ends.
Samples alarmSound() {
    Samples s = silence(0.56f);
    const float freqs[] = {988, 784, 988};
    for (int b = 0; b < 3; ++b) {
        float start = b * 0.18f, len = 0.13f;
        for (size_t i = static_cast<size_t>(start * kRate);
             i < s.size() && i < static_cast<size_t>((start + len) * kRate); ++i) {
            float t = float(i) / kRate - start;
            float env = std::min({1.f, t / 0.008f, (len - t) / 0.02f});
            float f = freqs[b];
            s[i] += env * (std::sin(kTau * f * t) + 0.22f * std::sin(kTau * 3 * f * t) +
                           0.1f * std::sin(kTau * 2 * f * t));
        }
    }
    finish(s, 0.55f);
    return s;
}

}  // namespace

void makeSounds(AssetWriter& out) {
    auto put = [&](const std::string& base, const Samples& s) {
        out.wav("sounds/" + base + ".wav", s, kRate, "sounds/" + base + ".mp3");
    };
    put("set1", setSound(1.0f, 11));
    put("set2", setSound(0.87f, 23));
    put("slide1", slideSound(0.28f, 37));
    put("slide2", slideSound(0.34f, 41));
    put("pip1", pipSound(1320));
    put("pip2", pipSound(1568));
    put("pop1", popSound(900, 320));
    put("pop2", popSound(1100, 400));
    put("death1", deathSound());
    put("alarm1", alarmSound());
}

}  // namespace tarvenon::assetgen
