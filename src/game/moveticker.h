#pragma once
// The move ticker above the board: the latest six move descriptions on one line, the newest
// sliding in from the right over 500 ms while a highlight box settles behind it alone. The
// text lies in a clipping container as wide as the screen and centred on it, so its x is
// relative to the screen's centre; the box lies in screen coordinates. For a replay it draws
// the same for any replay time instead of running tweens.

#include <functional>
#include <string>

#include "game/replaylog.h"
#include "platform/display.h"

namespace tarvenon::platform {
class Platform;
}

namespace tarvenon::game {

// Where the ticker lays out: the usable screen width and the screen's horizontal centre.
struct TickerMetrics {
    double screenAW = 320;
    double screenCX = 160;
};

class MoveTicker {
  public:
    // metrics is read at every layout, so the ticker follows a resized screen.
    MoveTicker(platform::Platform& platform, std::function<TickerMetrics()> metrics);

    // Takes over a text and its box and shows "Game start" at rest.
    void attach(platform::DisplayObject text, platform::DisplayObject background);
    // The same for a replay, which starts its position at the first entry.
    void attachForReplay(platform::DisplayObject text, platform::DisplayObject background);

    // Slides in the newest entry of the live history.
    void showNewest(const MoveDescriptionHistory& history);

    // Replay: moves the position to the latest entry not later than t (ticks) and draws it.
    void follow(const MoveDescriptionHistory& history, int t);
    // Replay: draws the position's entry as it stands t ticks into the game.
    void drawAt(const MoveDescriptionHistory& history, int t);
    // 1-based index of the entry the replay ticker shows as the newest.
    int fakeLocation() const { return fakeLocation_; }

  private:
    // The rendered width of one description in the ticker's style; the text is left alone.
    double measure(const std::string& s) const;
    // The entries from max(1, p - 5) to p joined by ", ".
    static std::string tickerText(const MoveDescriptionHistory& history, int p);

    platform::Platform& platform_;
    std::function<TickerMetrics()> metrics_;
    platform::DisplayObject logText_;
    platform::DisplayObject logTextBackground_;
    int fakeLocation_ = 1;
};

}  // namespace tarvenon::game
