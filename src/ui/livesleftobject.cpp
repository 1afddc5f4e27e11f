#include "ui/livesleftobject.h"

namespace tarvenon::ui {

platform::DisplayObject createLivesLeft(platform::Display& display, platform::DisplayObject parent,
                                        const LivesLeftOptions& o) {
    auto group = display.newGroup(parent);
    // Counted from the left, so the last heart's right edge is at x = 0.
    for (int i = 1; i <= o.totalLives; ++i) {
        auto heart = display.newImageRect(
            group, i <= o.currentLives ? kHeartImage : kEmptyHeartImage, o.height, o.height);
        heart.setAnchor(1, 0.5);
        heart.setX(-(o.totalLives - i) * (o.height + o.spacing));
    }
    return group;
}

}  // namespace tarvenon::ui
