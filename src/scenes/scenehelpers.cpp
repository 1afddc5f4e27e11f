/*
 * Reads stored numbers with a fallback, starts the fly-in tweens of a widget and caps the width of
 * the queue switches.
 */
#include "scenes/scenehelpers.h"

#include <algorithm>

#include "game/gamedatastore.h"
#include "game/gamesettings.h"
#include "platform/easing.h"
#include "platform/platform.h"
#include "scenes/scenecontext.h"

namespace tarvenon::scenes {

namespace {

// A phone's screen width in content units.
constexpr double kPhoneWidth = 360;

}  // namespace

int settingInt(const SceneContext& ctx, const char* key, int fallback, int lo, int hi) {
    const auto* v = ctx.stores.gameSettings ? ctx.stores.gameSettings->getData(key) : nullptr;
    const int n = game::numberOr(v, fallback);
    // A number outside the range gives the fallback and is not clamped: with 1..9 and a fallback
    // of 3, a stored 12 reads as 3.
    return n < lo || n > hi ? fallback : n;
}

void flyIn(SceneContext& ctx, platform::DisplayObject o, const FlyIn& how) {
    auto& tr = ctx.platform.transition;
    // Old tweens go first, or they could keep changing the position, scale and alpha set below.
    tr.cancel(o);
    if (how.from) o.setPosition(how.from->x, how.from->y);
    o.setScale(how.fromScale, how.fromScale);
    o.setAlpha(0);
    o.setVisible(how.visible);
    platform::TweenParams tween{
        .time = how.time, .delay = how.delay, .transition = platform::easing::outExpo};
    if (how.to) tween.props = {{"x", how.to->x}, {"y", how.to->y}};
    tween.props.insert(tween.props.end(),
                       {{"xScale", how.toScale}, {"yScale", how.toScale}, {"alpha", 1}});
    tr.to(o, std::move(tween));
}

double queueSwitchWidth(double screenWidth) {
    return std::min(screenWidth, kPhoneWidth);
}

}  // namespace tarvenon::scenes
