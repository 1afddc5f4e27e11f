#pragma once
// The hearts row of the campaign: `totalLives` hearts of side `height`, the row's right edge
// at x = 0 and growing leftwards; heart 1 is the rightmost, and the first `currentLives`
// (from the right) are full, the rest empty.

#include "platform/display.h"

namespace tarvenon::ui {

struct LivesLeftOptions {
    double height = 45;
    double spacing = 5;
    int totalLives = 3;
    int currentLives = 2;
};

inline constexpr const char* kHeartImage = "images/heart.png";
inline constexpr const char* kEmptyHeartImage = "images/emptyheart.png";

class LivesLeft {
  public:
    LivesLeft(platform::Display& display, platform::DisplayObject parent,
              const LivesLeftOptions& options = {});
    // The row's group; its origin is the right edge at mid-height.
    platform::DisplayObject group() const { return group_; }
    // The group holding the hearts, replaced by every redraw.
    platform::DisplayObject hearts() const { return hearts_; }
    const LivesLeftOptions& options() const { return options_; }
    // Sets the full hearts, raising the total to at least that many, and redraws.
    void set(int currentLives);

  private:
    void draw();
    platform::Display& display_;
    LivesLeftOptions options_;
    platform::DisplayObject group_;
    platform::DisplayObject hearts_;
};

}  // namespace tarvenon::ui
