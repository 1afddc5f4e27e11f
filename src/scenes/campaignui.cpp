/*
 * Builds the moving and tappable pieces that the campaign's screens share, and registers those
 * screens in one call. The animation helpers put an object into its hidden start state and then
 * queue tweens on it, so the caller must have created and placed it first.
 */
#include "scenes/campaignui.h"

#include "platform/easing.h"
#include "platform/platform.h"
#include "scenes/classiclevel.h"
#include "scenes/classicmodesetup.h"
#include "scenes/scenecontext.h"
#include "scenes/unlock.h"
#include "scenes/winclassic.h"
#include "ui/screenmetrics.h"

namespace tarvenon::scenes {

void titleFlyIn(SceneContext& ctx, platform::DisplayObject title, double finalY) {
    auto& t = ctx.platform.transition;
    title.setAlpha(0);
    title.setScale(3, 3);
    title.setRotation(-80);
    t.to(title, {.time = 300,
                 .delay = 300,
                 .props = {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}, {"rotation", 0}}});
    // Starts well after the first tween ends at 600 ms, so the title rests at full size for 650 ms
    // before it moves up.
    t.to(title, {.time = 300,
                 .delay = 1250,
                 .transition = platform::easing::outQuad,
                 .props = {{"y", finalY}}});
}

platform::DisplayObject tapStrip(SceneContext& ctx, platform::DisplayObject parent,
                                 platform::DisplayObject label, std::function<void()> onTap) {
    // Read once, so the label must already have its text and place: bounds of 100 to 120 put the
    // strip's centre at 110, and it doesn't follow later moves.
    const platform::Bounds b = label.contentBounds();
    auto strip = ctx.platform.display.newRect(parent, ctx.screen.screenCX, (b.yMin + b.yMax) / 2,
                                              ctx.screen.screenAW, 30);
    strip.setFillColor(1, 1, 1, 0.1f);
    strip.setName("tapStrip");
    // True in each phase, so that the touch goes no further than the strip.
    strip.setTouchListener([onTap = std::move(onTap)](const platform::TouchEvent& e) {
        if (e.phase == platform::TouchPhase::ended && onTap) onTap();
        return true;
    });
    return strip;
}

void fadeIn(SceneContext& ctx, platform::DisplayObject obj, double time, double delay, bool outQuad,
            double alpha) {
    obj.setAlpha(0);
    platform::TweenParams p{.time = time, .delay = delay, .props = {{"alpha", alpha}}};
    if (outQuad) p.transition = platform::easing::outQuad;
    ctx.platform.transition.to(obj, std::move(p));
}

void registerCampaignScenes(SceneContext& ctx) {
    registerClassicModeSetupScene(ctx);
    registerClassicLevelScene(ctx);
    registerUnlockScene(ctx);
    registerWinClassicScene(ctx);
}

}  // namespace tarvenon::scenes
