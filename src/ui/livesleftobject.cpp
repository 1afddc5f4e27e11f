/*
 * Draws a row of hearts and rebuilds it whole on each change, inside an outer group that stays, so
 * the caller's placement of that group survives.
 */
#include "ui/livesleftobject.h"

#include <algorithm>

namespace tarvenon::ui {

LivesLeft::LivesLeft(platform::Display& display, platform::DisplayObject parent,
                     const LivesLeftOptions& options)
    : display_(display), options_(options), group_(display.newGroup(parent)) {
    draw();
}

void LivesLeft::set(int currentLives) {
    options_.currentLives = currentLives;
    // The total only grows: set(5) on 3 hearts makes 5, and a later set(1) still shows 5.
    options_.totalLives = std::max(options_.totalLives, currentLives);
    draw();
}

void LivesLeft::draw() {
    if (hearts_) hearts_.removeSelf();
    hearts_ = display_.newGroup(group_);
    const auto& o = options_;
    for (int i = 1; i <= o.totalLives; ++i) {
        auto heart = display_.newImageRect(
            hearts_, i <= o.currentLives ? kHeartImage : kEmptyHeartImage, o.height, o.height);
        heart.setAnchor(1, 0.5);
        // With height 45 and spacing 5, right edges fall at 0, -50 and -100.
        heart.setX(-(i - 1) * (o.height + o.spacing));
        heart.setName(i <= o.currentLives ? "heart" : "emptyHeart");
    }
}

}  // namespace tarvenon::ui
