#pragma once
// The turning spinner of a search: the picture "images/loadingicon.png" in a group of its own,
// turning a full round every 1500 ms for as long as it is not stopped.

#include <optional>

#include "platform/display.h"
#include "platform/transition.h"
#include "ui/uicontext.h"

namespace tarvenon::online {

struct LoadingIconOptions {
    double size = 30;
    // The screen centre when not given.
    std::optional<double> x, y;
};

class LoadingIcon {
  public:
    LoadingIcon() = default;
    // The group, at its place in `parent`, already turning.
    static LoadingIcon create(const ui::UiContext& ui, platform::DisplayObject parent,
                              LoadingIconOptions options = {});

    platform::DisplayObject group() const { return group_; }
    platform::DisplayObject image() const { return image_; }
    // Pauses the turning where it stands.
    void stop();
    // Turns on from where it stopped.
    void start();
    bool isTurning() const { return turn_.isActive() && !turn_.isPaused(); }

  private:
    platform::Transitions* transitions_ = nullptr;
    platform::DisplayObject group_, image_;
    platform::Tween turn_;
};

}  // namespace tarvenon::online
