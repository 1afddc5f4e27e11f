/*
 * Shows a picture in a group of its own and turns it with one repeating tween. The icon comes out
 * of create already turning; stop and start then pause and resume that same tween. A default-built
 * icon has no transitions, so both calls do nothing on it.
 */
#include "online/loadingicon.h"

#include "platform/easing.h"
#include "platform/platform.h"
#include "ui/screenmetrics.h"

namespace tarvenon::online {

LoadingIcon LoadingIcon::create(const ui::UiContext& ui, platform::DisplayObject parent,
                                LoadingIconOptions options) {
    auto& p = ui.platform;
    LoadingIcon icon;
    // A pointer into the platform, which must therefore outlive the icon.
    icon.transitions_ = &p.transition;
    icon.group_ = p.display.newGroup(parent);
    icon.group_.setName("LoadingIcon");
    // Each coordinate falls back by itself: with x = 100 and no y, the icon sits at 100 and
    // screenCY.
    icon.group_.setPosition(options.x.value_or(ui.screen.screenCX),
                            options.y.value_or(ui.screen.screenCY));
    icon.image_ =
        p.display.newImageRect(icon.group_, "images/loadingicon.png", options.size, options.size);
    icon.start();
    return icon;
}

void LoadingIcon::stop() {
    if (transitions_ && turn_.isActive()) transitions_->pause(turn_);
}

void LoadingIcon::start() {
    if (!transitions_ || !image_.isValid()) return;
    // A paused tween still counts as active, so it is resumed here rather than joined by a second
    // one on the same picture.
    if (turn_.isActive()) {
        transitions_->resume(turn_);
        return;
    }
    turn_ = transitions_->to(image_, {.time = 1500,
                                      .transition = platform::easing::inOutBack,
                                      .props = {{"rotation", -360}},
                                      .iterations = 0,
                                      .delta = true});
}

}  // namespace tarvenon::online
