#pragma once
// Pieces shared by the campaign's screens: the title fly-in, the tap strip under a label and
// the fade-in.

#include <functional>
#include <string>

#include "platform/composer.h"
#include "platform/display.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

// From alpha 0, three times its size and turned by -80 degrees to full view over 300 ms
// after 300 ms, then up to finalY over 300 ms (out-quad) after 1250 ms.
void titleFlyIn(SceneContext& ctx, platform::DisplayObject title, double finalY);

// A full-width strip, 30 high, white at 10 %, centred on the label; `onTap` runs when a touch
// ends on it.
platform::DisplayObject tapStrip(SceneContext& ctx, platform::DisplayObject parent,
                                 platform::DisplayObject label, std::function<void()> onTap);

// Fades a display object in: from alpha 0 to `alpha` over `time` after `delay`.
void fadeIn(SceneContext& ctx, platform::DisplayObject obj, double time, double delay, bool outQuad,
            double alpha = 1);

// The level intro, the campaign selection, the unlock card and the campaign-complete screen.
void registerCampaignScenes(SceneContext& ctx);

}  // namespace tarvenon::scenes
