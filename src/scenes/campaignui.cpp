#include "scenes/campaignui.h"

#include "app/app.h"
#include "platform/easing.h"
#include "scenes/classiclevel.h"
#include "scenes/classicmodesetup.h"
#include "scenes/unlock.h"
#include "scenes/winclassic.h"

namespace tarvenon::scenes {

void titleFlyIn(App& app, platform::DisplayObject title, double finalY) {
    auto& t = app.platform->transition;
    title.setAlpha(0);
    title.setScale(3, 3);
    title.setRotation(-80);
    t.to(title, {.time = 300,
                 .delay = 300,
                 .props = {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}, {"rotation", 0}}});
    t.to(title, {.time = 300,
                 .delay = 1250,
                 .transition = platform::easing::outQuad,
                 .props = {{"y", finalY}}});
}

platform::DisplayObject tapStrip(App& app, platform::DisplayObject parent,
                                 platform::DisplayObject label, std::function<void()> onTap) {
    const platform::Bounds b = label.contentBounds();
    auto strip = app.platform->display.newRect(parent, app.screenCX, (b.yMin + b.yMax) / 2,
                                               app.screenAW, 30);
    strip.setFillColor(1, 1, 1, 0.1f);
    strip.setName("tapStrip");
    strip.setTouchListener([onTap = std::move(onTap)](const platform::TouchEvent& e) {
        if (e.phase == platform::TouchPhase::ended && onTap) onTap();
        return true;
    });
    return strip;
}

void fadeIn(App& app, platform::DisplayObject obj, double time, double delay, bool outQuad,
            double alpha) {
    obj.setAlpha(0);
    platform::TweenParams p{.time = time, .delay = delay, .props = {{"alpha", alpha}}};
    if (outQuad) p.transition = platform::easing::outQuad;
    app.platform->transition.to(obj, std::move(p));
}

void registerCampaignScenes(App& app) {
    registerClassicModeSetupScene(app);
    registerClassicLevelScene(app);
    registerUnlockScene(app);
    registerWinClassicScene(app);
}

}  // namespace tarvenon::scenes
