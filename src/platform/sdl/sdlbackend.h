#pragma once
// The SDL2 backend: one resizable window (portrait phone shape by default) whose content
// area is laid out once at launch and then scaled to fit the window; the stage drawn by
// StageRenderer; mouse and fingers as touches; keys, text input and app events; sound
// through SDL_mixer; fonts through SDL_ttf; the documents folder from SDL_GetPrefPath.

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"

namespace tarvenon::platform::sdl {

class FontCache;
class SoundMixer;
class StageRenderer;

// The content size laid out for a window of this size: at least 360 x 640 units, the rest
// following the window's shape.
Size contentSizeFor(double windowWidth, double windowHeight);

// Where the content area sits in a render target of pixelWidth x pixelHeight: scaled
// uniformly to fit and centred; the rest of the target shows more of the scene.
struct ContentView {
    double contentWidth = 360;
    double contentHeight = 640;
    double scale = 1;  // pixels per content unit
    double offsetX = 0;
    double offsetY = 0;
    int pixelWidth = 360;
    int pixelHeight = 640;

    static ContentView fit(double contentWidth, double contentHeight, int pixelWidth,
                           int pixelHeight);
    Point toContent(double px, double py) const {
        return {(px - offsetX) / scale, (py - offsetY) / scale};
    }
    Point toPixel(double x, double y) const { return {offsetX + x * scale, offsetY + y * scale}; }
    Affine affine() const { return {scale, 0, 0, scale, offsetX, offsetY}; }
    // The whole target in content units.
    Size actualContent() const { return {pixelWidth / scale, pixelHeight / scale}; }
};

// The platform's name of a key ("back", "enter", "deleteBack", "a", ...); "" for keys the
// game has no name for.
std::string keyName(SDL_Keycode key);

// The folder the running executable lies in; empty when SDL cannot tell.
std::filesystem::path executableFolder();

struct SdlOptions {
    std::filesystem::path assets{};     // the asset folder (images, sounds, fonts)
    std::filesystem::path documents{};  // empty: the user's preference folder for the app
    int windowWidth = 0;                // 0 x 0: a portrait phone shape that fits the display
    int windowHeight = 0;
    std::string title = "Tarvenon";
    bool echoConsole = true;  // console lines to stderr
};

// An RGBA copy of a drawn frame.
struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba{};
    Color at(int x, int y) const;
    bool savePng(const std::filesystem::path& file) const;
};

class SdlBackend : public Backend {
  public:
    // Opens the window and the renderer; throws std::runtime_error when SDL cannot.
    explicit SdlBackend(SdlOptions options);
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Keeps a copy of every frame drawn from now on (screenshots and tests).
    void setCaptureFrames(bool on) { capture_ = on; }
    const std::optional<FramePixels>& lastFrame() const { return lastFrame_; }
    const ContentView& view() const { return view_; }
    SDL_Window* window() const { return window_; }
    const std::filesystem::path& assetFolder() const { return options_.assets; }
    bool audioOpen() const;

    // --- Backend ---
    double millisSinceLaunch() override;
    double processorSeconds() override;
    double calendarSeconds() override;
    void waitForNextFrame(double frameMs) override;
    bool pollEvent(BackendEvent& out) override;
    void render(const Stage& stage) override;
    ScreenInfo screen() override;
    SystemInfo systemInfo() override;
    void setStatusBarHidden(bool) override {}
    double measureTextWidth(const TextStyle& style, std::string_view text) override;
    double lineHeight(const TextStyle& style) override;
    std::optional<Size> imageSize(const std::string& file) override;
    int loadSound(const std::string& file) override;
    void playSound(int soundId, int channel, int loops) override;
    void stopChannel(int channel) override;
    bool channelBusy(int channel) override;
    void setMasterVolume(double volume) override;
    void setAmbientMix(bool ambient) override;
    bool openURL(const std::string& url) override;
    std::filesystem::path documentsFolder() override { return documents_; }
    void startTextInput() override;
    void stopTextInput() override;
    void console(std::string_view line) override;
    void unhandledKey(const RawKey& key) override;

  private:
    void updateView();
    void translate(const SDL_Event& e);
    Point windowToContent(double wx, double wy) const;
    void cancelTouches();
    void log(const std::string& line);

    SdlOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool ttf_ = false;
    std::unique_ptr<FontCache> fonts_;
    std::unique_ptr<StageRenderer> stage_;
    std::unique_ptr<SoundMixer> mixer_;
    std::filesystem::path documents_;
    Size content_{};
    ContentView view_{};
    std::uint64_t start_ = 0;
    double nextFrame_ = -1;
    std::deque<BackendEvent> pending_;
    bool mouseDown_ = false;
    std::map<SDL_FingerID, long> fingers_;
    long nextFingerId_ = 100;
    std::map<long, Point> active_;  // touches in progress, for cancelling them
    bool minimized_ = false;
    bool capture_ = false;
    std::optional<FramePixels> lastFrame_;
};

}  // namespace tarvenon::platform::sdl
