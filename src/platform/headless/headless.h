#pragma once
// The headless backend for tests and tools: virtual clocks that only move when told (one
// frame per waitForNextFrame, or set directly), no window, a deterministic text metric,
// injected touches, keys and text, and a record of every sound, URL and console line. The
// documents folder is a fresh temporary folder removed with the backend.

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"

namespace tarvenon::platform {

struct HeadlessOptions {
    ScreenInfo screen{320, 480, 320, 480, 0, {}};
    SystemInfo system{"linux", "device"};
    double calendarStart = 1700000000;  // seconds since the epoch at launch
    std::string launchNotification{};   // JSON text of a launching notification
    std::filesystem::path documents{};  // empty: a fresh temporary folder
};

struct PlayedSound {
    std::string file{};
    int channel = 0;
    int loops = 0;
    double time = 0;
};

class HeadlessBackend : public Backend {
  public:
    explicit HeadlessBackend(HeadlessOptions options = {});
    ~HeadlessBackend() override;

    // --- test controls ---
    // The launch clock only moves forwards; a frame advances it by one frame period.
    void setTime(double ms);
    void advanceTime(double ms) { setTime(now_ + ms); }
    void setProcessorSeconds(double s) { cpu_ = s; }
    void advanceProcessorSeconds(double s) { cpu_ += s; }
    void setCalendarSeconds(double s) {
        calendarOffset_ = s - options_.calendarStart - now_ / 1000;
    }
    void setScreen(ScreenInfo s) { options_.screen = s; }
    void setImageSize(const std::string& file, Size size) { images_[file] = size; }
    void setImageMissing(const std::string& file) {
        images_.erase(file);
        missing_[file] = true;
    }
    // Queues input for the next frame.
    void touch(TouchPhase phase, double x, double y, long id = 1);
    void touchBegan(double x, double y, long id = 1) { touch(TouchPhase::began, x, y, id); }
    void touchMoved(double x, double y, long id = 1) { touch(TouchPhase::moved, x, y, id); }
    void touchEnded(double x, double y, long id = 1) { touch(TouchPhase::ended, x, y, id); }
    void key(const std::string& name, KeyPhase phase = KeyPhase::down);
    void typeText(const std::string& text);
    void appEvent(AppEventType type);
    void quit();

    // Records.
    const std::vector<PlayedSound>& playedSounds() const { return sounds_; }
    const std::vector<std::string>& openedURLs() const { return urls_; }
    const std::vector<std::string>& consoleLines() const { return console_; }
    const std::vector<RawKey>& unhandledKeys() const { return unhandledKeys_; }
    double masterVolume() const { return volume_; }
    bool ambientMix() const { return ambient_; }
    bool textInputActive() const { return textInput_; }
    bool statusBarHidden() const { return statusBarHidden_; }
    int renderCount() const { return renders_; }
    bool echoConsole = false;  // also print console lines to stderr
    void setChannelBusy(int channel, bool busy) { busy_[channel] = busy; }

    // --- Backend ---
    double millisSinceLaunch() override { return now_; }
    double processorSeconds() override { return cpu_; }
    double calendarSeconds() override;
    void waitForNextFrame(double frameMs) override;
    bool pollEvent(BackendEvent& out) override;
    void render(const Stage& stage) override;
    ScreenInfo screen() override;
    SystemInfo systemInfo() override { return options_.system; }
    void setStatusBarHidden(bool hidden) override { statusBarHidden_ = hidden; }
    // Deterministic metric: 0.6 x size per character (UTF-8 code point), lines 1.2 x size.
    double measureTextWidth(const TextStyle& style, std::string_view text) override;
    double lineHeight(const TextStyle& style) override;
    // Registered sizes; unknown files are 100 x 100 unless marked missing.
    std::optional<Size> imageSize(const std::string& file) override;
    int loadSound(const std::string& file) override;
    void playSound(int soundId, int channel, int loops) override;
    void stopChannel(int channel) override;
    bool channelBusy(int channel) override;
    void setMasterVolume(double volume) override { volume_ = volume; }
    void setAmbientMix(bool ambient) override { ambient_ = ambient; }
    bool openURL(const std::string& url) override;
    std::filesystem::path documentsFolder() override { return documents_; }
    void startTextInput() override { textInput_ = true; }
    void stopTextInput() override { textInput_ = false; }
    void console(std::string_view line) override;
    std::string launchNotification() override { return options_.launchNotification; }
    void unhandledKey(const RawKey& key) override { unhandledKeys_.push_back(key); }

  private:
    HeadlessOptions options_;
    double now_ = 0;
    double nextFrame_ = 0;
    long frameCount_ = 0;
    double cpu_ = 0;
    double calendarOffset_ = 0;
    std::filesystem::path documents_;
    bool ownsDocuments_ = false;
    std::deque<BackendEvent> events_;
    std::map<std::string, Size> images_;
    std::map<std::string, bool> missing_;
    std::vector<std::string> soundFiles_;
    std::vector<PlayedSound> sounds_;
    std::map<int, bool> busy_;
    std::vector<std::string> urls_;
    std::vector<std::string> console_;
    std::vector<RawKey> unhandledKeys_;
    double volume_ = 1;
    bool ambient_ = false;
    bool textInput_ = false;
    bool statusBarHidden_ = false;
    int renders_ = 0;
};

}  // namespace tarvenon::platform
