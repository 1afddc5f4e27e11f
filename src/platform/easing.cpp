/*
 * Computes tween values as pure functions of time, length, start and change, and looks the curves
 * up by name. The polynomial, circular and back curves first scale t to a fraction of d, so d must
 * be non-zero; t is not clamped, and a value outside 0..d runs on along the formula. The outIn
 * variants share one template, and the other bounce curves are built on outBounce. kTable feeds
 * both byName and names, while "loop" is handled apart because it is a closure over other curves
 * and not a plain function.
 */
#include "platform/easing.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

namespace tarvenon::platform::easing {

namespace {
constexpr double kPi = std::numbers::pi;
// Sets how far the back curves overshoot: with this value inBack dips about a tenth of c below b
// before it climbs. A larger value gives a deeper dip.
constexpr double kBack = 1.70158;

// Joins two curves at the midpoint, each at double speed over half of the change. With d=100, b=0,
// c=10 and t=75 the second branch calls In(50, 100, 5, 5), which for inQuad gives 5 * 0.25 + 5 =
// 6.25. The curves are template arguments, so each instance is a plain function that fits kTable.
template <double (*Out)(double, double, double, double),
          double (*In)(double, double, double, double)>
double outIn(double t, double d, double b, double c) {
    if (t < d / 2) return Out(t * 2, d, b, c / 2);
    return In(t * 2 - d, d, b + c / 2, c / 2);
}
}  // namespace

double linear(double t, double d, double b, double c) {
    return c * t / d + b;
}

double inQuad(double t, double d, double b, double c) {
    t /= d;
    return c * t * t + b;
}
double outQuad(double t, double d, double b, double c) {
    t /= d;
    return -c * t * (t - 2) + b;
}
double inOutQuad(double t, double d, double b, double c) {
    // Dividing by half the length makes t run 0..2, so t < 1 is the first half. The other
    // polynomial inOut curves and inOutCirc use the same scale.
    t /= d / 2;
    if (t < 1) return c / 2 * t * t + b;
    // Restarts t at 0 for the second half: the bracket goes from -1 to -2, which takes the value
    // from b + c/2 to b + c.
    t -= 1;
    return -c / 2 * (t * (t - 2) - 1) + b;
}
double outInQuad(double t, double d, double b, double c) {
    return outIn<outQuad, inQuad>(t, d, b, c);
}

double inCubic(double t, double d, double b, double c) {
    t /= d;
    return c * t * t * t + b;
}
double outCubic(double t, double d, double b, double c) {
    // Shifts t to -1..0, so the power term fades to 0 at the end and the value lands on b + c.
    t = t / d - 1;
    return c * (t * t * t + 1) + b;
}
double inOutCubic(double t, double d, double b, double c) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t + b;
    // Shifts the second half to -1..0. At its start the bracket is -1 + 2 = 1, giving b + c/2,
    // which meets the first half.
    t -= 2;
    return c / 2 * (t * t * t + 2) + b;
}
double outInCubic(double t, double d, double b, double c) {
    return outIn<outCubic, inCubic>(t, d, b, c);
}

double inQuart(double t, double d, double b, double c) {
    t /= d;
    return c * t * t * t * t + b;
}
double outQuart(double t, double d, double b, double c) {
    t = t / d - 1;
    // An even power is positive on -1..0, so the sign is flipped here, unlike in the cubic and
    // quintic forms.
    return -c * (t * t * t * t - 1) + b;
}
double inOutQuart(double t, double d, double b, double c) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t + b;
    t -= 2;
    return -c / 2 * (t * t * t * t - 2) + b;
}
double outInQuart(double t, double d, double b, double c) {
    return outIn<outQuart, inQuart>(t, d, b, c);
}

double inQuint(double t, double d, double b, double c) {
    t /= d;
    return c * t * t * t * t * t + b;
}
double outQuint(double t, double d, double b, double c) {
    t = t / d - 1;
    return c * (t * t * t * t * t + 1) + b;
}
double inOutQuint(double t, double d, double b, double c) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t * t + b;
    t -= 2;
    return c / 2 * (t * t * t * t * t + 2) + b;
}
double outInQuint(double t, double d, double b, double c) {
    return outIn<outQuint, inQuint>(t, d, b, c);
}

double inSine(double t, double d, double b, double c) {
    // Uses a quarter of a cosine wave: the cosine falls from 1 to 0, so the value goes from b to b
    // + c.
    return -c * std::cos(t / d * (kPi / 2)) + c + b;
}
double outSine(double t, double d, double b, double c) {
    return c * std::sin(t / d * (kPi / 2)) + b;
}
double inOutSine(double t, double d, double b, double c) {
    return -c / 2 * (std::cos(kPi * t / d) - 1) + b;
}
double outInSine(double t, double d, double b, double c) {
    return outIn<outSine, inSine>(t, d, b, c);
}

double inExpo(double t, double d, double b, double c) {
    // The power never reaches 0: at t = 0 it would still be 2^-10, leaving the start c/1024 away
    // from b. The exact test removes that jump.
    return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b;
}
double outExpo(double t, double d, double b, double c) {
    // Mirror case of inExpo: without the test the tween would stop c/1024 short of b + c.
    return t == d ? b + c : c * (-std::pow(2, -10 * t / d) + 1) + b;
}
double inOutExpo(double t, double d, double b, double c) {
    // Both end tests need the raw t, so they come before t is rescaled to 0..2.
    if (t == 0) return b;
    if (t == d) return b + c;
    t /= d / 2;
    if (t < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b;
    t -= 1;
    return c / 2 * (-std::pow(2, -10 * t) + 2) + b;
}
double outInExpo(double t, double d, double b, double c) {
    return outIn<outExpo, inExpo>(t, d, b, c);
}

double inCirc(double t, double d, double b, double c) {
    // The max with 0 keeps the root real when t goes slightly past 1; a negative argument would
    // turn the value into NaN.
    t /= d;
    return -c * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
}
double outCirc(double t, double d, double b, double c) {
    t = t / d - 1;
    return c * std::sqrt(std::max(0.0, 1 - t * t)) + b;
}
double inOutCirc(double t, double d, double b, double c) {
    t /= d / 2;
    if (t < 1) return -c / 2 * (std::sqrt(std::max(0.0, 1 - t * t)) - 1) + b;
    t -= 2;
    return c / 2 * (std::sqrt(std::max(0.0, 1 - t * t)) + 1) + b;
}
double outInCirc(double t, double d, double b, double c) {
    return outIn<outCirc, inCirc>(t, d, b, c);
}

double inBack(double t, double d, double b, double c) {
    t /= d;
    // The bracket is negative until t reaches kBack / (kBack + 1), about 0.63, so the value first
    // moves away from the target. Halfway with c=100 it is about 8.8 below b.
    return c * t * t * ((kBack + 1) * t - kBack) + b;
}
double outBack(double t, double d, double b, double c) {
    t = t / d - 1;
    return c * (t * t * ((kBack + 1) * t + kBack) + 1) + b;
}
double inOutBack(double t, double d, double b, double c) {
    // Each half covers only c/2, so the same constant would halve the overshoot. The factor
    // roughly doubles the dip of a half and keeps it near a tenth of c.
    double s = kBack * 1.525;
    t /= d / 2;
    if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
    t -= 2;
    return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}
double outInBack(double t, double d, double b, double c) {
    return outIn<outBack, inBack>(t, d, b, c);
}

double inElastic(double t, double d, double b, double c) {
    if (t == 0) return b;
    t /= d;
    if (t == 1) return b + c;
    // p is the wave's period in the units of d, and s a quarter of it. At the end the sine is then
    // sin(-pi/2) = -1, so the wave meets b + c at full amplitude.
    double p = d * 0.3, s = p / 4;
    t -= 1;
    return -(c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
}
double outElastic(double t, double d, double b, double c) {
    if (t == 0) return b;
    t /= d;
    if (t == 1) return b + c;
    double p = d * 0.3, s = p / 4;
    return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) + c + b;
}
double inOutElastic(double t, double d, double b, double c) {
    if (t == 0) return b;
    t /= d / 2;
    if (t == 2) return b + c;
    // The period is longer than in the one-sided curves because t * d now spans -d..d. At the
    // middle the sine is -1 and both branches give b + c/2.
    double p = d * (0.3 * 1.5), s = p / 4;
    t -= 1;
    if (t < 0) return -0.5 * (c * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
    return c * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) * 0.5 + c + b;
}
double outInElastic(double t, double d, double b, double c) {
    return outIn<outElastic, inElastic>(t, d, b, c);
}

// Four parabolas of equal width factor, 7.5625 being 2.75 squared. Each later one is shifted to
// its own low point, and its added constant makes it start at exactly b + c: at t = 2/2.75 the
// third gives 0.0625 + 0.9375 = 1.
double outBounce(double t, double d, double b, double c) {
    t /= d;
    if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return c * (7.5625 * t * t + 0.75) + b;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return c * (7.5625 * t * t + 0.9375) + b;
    }
    t -= 2.625 / 2.75;
    return c * (7.5625 * t * t + 0.984375) + b;
}
double inBounce(double t, double d, double b, double c) {
    // Plays outBounce backwards in time and value. It passes a start of 0 so that b is added just
    // once.
    return c - outBounce(d - t, d, 0, c) + b;
}
double inOutBounce(double t, double d, double b, double c) {
    if (t < d / 2) return inBounce(t * 2, d, 0, c) * 0.5 + b;
    return outBounce(t * 2 - d, d, 0, c) * 0.5 + c * 0.5 + b;
}
double outInBounce(double t, double d, double b, double c) {
    return outIn<outBounce, inBounce>(t, d, b, c);
}

// The defaults are filled in order: second may copy first, so first must be settled before. The
// closure owns both curves. For linear with d=100, b=0, c=10, t=75 calls second(50, 100, 10, -10)
// and returns 5; at t = d the value is back at b.
Easing loop(Easing first, Easing second) {
    if (!first) first = linear;
    if (!second) second = first;
    return [first = std::move(first), second = std::move(second)](double t, double d, double b,
                                                                  double c) {
        if (t / d <= 0.5) return first(2 * t, d, b, c);
        return second(2 * t - d, d, b + c, -c);
    };
}

namespace {
using Fn = double (*)(double, double, double, double);
// A new curve needs a row here to be found by byName; names then lists it too, in table order.
const std::pair<std::string_view, Fn> kTable[] = {
    {"linear", linear},
    {"inQuad", inQuad},
    {"outQuad", outQuad},
    {"inOutQuad", inOutQuad},
    {"outInQuad", outInQuad},
    {"inCubic", inCubic},
    {"outCubic", outCubic},
    {"inOutCubic", inOutCubic},
    {"outInCubic", outInCubic},
    {"inQuart", inQuart},
    {"outQuart", outQuart},
    {"inOutQuart", inOutQuart},
    {"outInQuart", outInQuart},
    {"inQuint", inQuint},
    {"outQuint", outQuint},
    {"inOutQuint", inOutQuint},
    {"outInQuint", outInQuint},
    {"inSine", inSine},
    {"outSine", outSine},
    {"inOutSine", inOutSine},
    {"outInSine", outInSine},
    {"inExpo", inExpo},
    {"outExpo", outExpo},
    {"inOutExpo", inOutExpo},
    {"outInExpo", outInExpo},
    {"inCirc", inCirc},
    {"outCirc", outCirc},
    {"inOutCirc", inOutCirc},
    {"outInCirc", outInCirc},
    {"inBack", inBack},
    {"outBack", outBack},
    {"inOutBack", inOutBack},
    {"outInBack", outInBack},
    {"inElastic", inElastic},
    {"outElastic", outElastic},
    {"inOutElastic", inOutElastic},
    {"outInElastic", outInElastic},
    {"inBounce", inBounce},
    {"outBounce", outBounce},
    {"inOutBounce", inOutBounce},
    {"outInBounce", outInBounce},
};
}  // namespace

// Matches the exact, case-sensitive name. An unknown name gives an empty Easing, and calling that
// throws std::bad_function_call, so test the result first.
Easing byName(std::string_view name) {
    if (name == "loop") return loop(linear);
    for (auto& [n, f] : kTable)
        if (n == name) return f;
    return nullptr;
}

const std::vector<std::string_view>& names() {
    // Built once on the first call, so the returned reference stays valid. The views point at
    // string literals and need no owner.
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> v;
        for (auto& [n, f] : kTable) v.push_back(n);
        v.push_back("loop");
        return v;
    }();
    return all;
}

}  // namespace tarvenon::platform::easing
