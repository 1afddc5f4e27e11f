#pragma once
// The backend interface: everything that depends on where the app runs. The SDL backend
// (window, renderer, input, audio) and the headless test backend (virtual clocks, recorded
// calls) implement it; nothing above the platform layer sees which one runs.
//
// All calls happen on the one main thread. The platform calls:
//   - waitForNextFrame() once per frame, before it polls events,
//   - pollEvent() until it returns false,
//   - render() once at the end of every frame.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/geometry.h"

namespace tarvenon::platform {

class Stage;

enum class TouchPhase { began, moved, ended, cancelled };
enum class KeyPhase { down, up };

// A raw touch at content coordinates as the backend sees it.
struct RawTouch {
    TouchPhase phase = TouchPhase::began;
    long id = 0;
    double x = 0;
    double y = 0;
};

// A key by its name ("back", "enter", "deleteBack", "a", ...).
struct RawKey {
    KeyPhase phase = KeyPhase::down;
    std::string keyName{};
};

// Text typed while text input is on (already composed, UTF-8).
struct RawText {
    std::string text{};
};

enum class AppEventType { suspend, resume, exit };
struct RawAppEvent {
    AppEventType type = AppEventType::suspend;
};

// The user asked to close the window (desktop only).
struct RawQuit {};

using BackendEvent = std::variant<RawTouch, RawKey, RawText, RawAppEvent, RawQuit>;

// Screen geometry in content units.
struct ScreenInfo {
    double contentWidth = 320;
    double contentHeight = 480;
    double actualContentWidth = 320;
    double actualContentHeight = 480;
    double statusBarHeight = 0;  // 0 while hidden
    Insets safeArea{};
};

struct SystemInfo {
    std::string platform = "linux";      // "android", "ios", "linux", "macos", "win32"
    std::string environment = "device";  // "device" or "simulator"
};

struct TextStyle {
    std::string font{};
    double fontSize = 14;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Clocks. Milliseconds since launch; the main thread's processor time in seconds;
    // calendar time in seconds since the epoch.
    virtual double millisSinceLaunch() = 0;
    virtual double processorSeconds() = 0;
    virtual double calendarSeconds() = 0;

    // Blocks (or, headless, advances the virtual clock) until the next frame is due.
    virtual void waitForNextFrame(double frameMs) = 0;

    // Next pending input or app event; false when none is left for this frame.
    virtual bool pollEvent(BackendEvent& out) = 0;

    // Draws the display list. Headless renders nothing.
    virtual void render(const Stage& stage) = 0;

    virtual ScreenInfo screen() = 0;
    virtual SystemInfo systemInfo() = 0;
    virtual void setStatusBarHidden(bool hidden) = 0;

    // Width in content units of one line of text, and the height of a line.
    virtual double measureTextWidth(const TextStyle& style, std::string_view text) = 0;
    virtual double lineHeight(const TextStyle& style) = 0;

    // Pixel size of an image file under the asset folder; nullopt when it cannot be read.
    virtual std::optional<Size> imageSize(const std::string& file) = 0;

    // Audio. loadSound returns a backend id (or -1 when the file cannot be loaded).
    virtual int loadSound(const std::string& file) = 0;
    virtual void playSound(int soundId, int channel, int loops) = 0;
    virtual void stopChannel(int channel) = 0;
    virtual bool channelBusy(int channel) = 0;
    virtual void setMasterVolume(double volume) = 0;
    virtual void setAmbientMix(bool ambient) = 0;

    virtual bool openURL(const std::string& url) = 0;

    // The app's writable documents folder (exists when returned).
    virtual std::filesystem::path documentsFolder() = 0;

    // On-screen keyboard / text composition for our text fields.
    virtual void startTextInput() = 0;
    virtual void stopTextInput() = 0;

    // A console line (the platform keeps its own copy for tests).
    virtual void console(std::string_view line) = 0;

    // The local notification the app was launched from, as JSON text ("" when none).
    virtual std::string launchNotification() { return {}; }

    // A key that no listener consumed goes back to the system (the phone's back key may
    // then close the app).
    virtual void unhandledKey(const RawKey& key) = 0;
};

}  // namespace tarvenon::platform
