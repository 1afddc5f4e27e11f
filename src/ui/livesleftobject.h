#pragma once
// The hearts row of the campaign: `totalLives` hearts of side `height`, right-aligned at
// x = 0 and laid out leftwards, full for the first `currentLives`, empty after them.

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

platform::DisplayObject createLivesLeft(platform::Display& display, platform::DisplayObject parent,
                                        const LivesLeftOptions& options = {});

}  // namespace tarvenon::ui
