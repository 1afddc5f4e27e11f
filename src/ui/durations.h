#pragma once
// Durations as the screens show them.

#include <string>

namespace tarvenon::ui {

// Whole seconds as d:hh:mm:ss, hh:mm:ss, mm:ss or "N second(s)"; `full` always gives
// d:hh:mm:ss. Negative input shows as 0.
std::string disp_time(long long seconds, bool full = false);

// Whole days in a number of seconds.
long long disp_days_ago(double seconds);

}  // namespace tarvenon::ui
