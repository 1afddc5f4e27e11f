#pragma once
// Easing curves of the form f(t, d, b, c): time into the tween t (0..d ms), length d, start
// value b, change c; returns the value. The standard Penner set plus `loop`.

#include <functional>
#include <string_view>
#include <vector>

namespace tarvenon::platform {

using Easing = std::function<double(double t, double d, double b, double c)>;

namespace easing {

double linear(double t, double d, double b, double c);
double inQuad(double t, double d, double b, double c);
double outQuad(double t, double d, double b, double c);
double inOutQuad(double t, double d, double b, double c);
double outInQuad(double t, double d, double b, double c);
double inCubic(double t, double d, double b, double c);
double outCubic(double t, double d, double b, double c);
double inOutCubic(double t, double d, double b, double c);
double outInCubic(double t, double d, double b, double c);
double inQuart(double t, double d, double b, double c);
double outQuart(double t, double d, double b, double c);
double inOutQuart(double t, double d, double b, double c);
double outInQuart(double t, double d, double b, double c);
double inQuint(double t, double d, double b, double c);
double outQuint(double t, double d, double b, double c);
double inOutQuint(double t, double d, double b, double c);
double outInQuint(double t, double d, double b, double c);
double inSine(double t, double d, double b, double c);
double outSine(double t, double d, double b, double c);
double inOutSine(double t, double d, double b, double c);
double outInSine(double t, double d, double b, double c);
double inExpo(double t, double d, double b, double c);
double outExpo(double t, double d, double b, double c);
double inOutExpo(double t, double d, double b, double c);
double outInExpo(double t, double d, double b, double c);
double inCirc(double t, double d, double b, double c);
double outCirc(double t, double d, double b, double c);
double inOutCirc(double t, double d, double b, double c);
double outInCirc(double t, double d, double b, double c);
double inBack(double t, double d, double b, double c);
double outBack(double t, double d, double b, double c);
double inOutBack(double t, double d, double b, double c);
double outInBack(double t, double d, double b, double c);
double inElastic(double t, double d, double b, double c);
double outElastic(double t, double d, double b, double c);
double inOutElastic(double t, double d, double b, double c);
double outInElastic(double t, double d, double b, double c);
double inBounce(double t, double d, double b, double c);
double outBounce(double t, double d, double b, double c);
double inOutBounce(double t, double d, double b, double c);
double outInBounce(double t, double d, double b, double c);

// Forth over the first half of the tween with `first`, back over the second half with
// `second` (or `first` again when none is given).
Easing loop(Easing first, Easing second = nullptr);

// The curve by name ("linear", "inOutQuad", ..., "loop" = loop(linear)); empty when unknown.
Easing byName(std::string_view name);
// Every name byName knows.
const std::vector<std::string_view>& names();

}  // namespace easing
}  // namespace tarvenon::platform
