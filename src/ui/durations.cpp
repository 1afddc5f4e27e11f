/*
 * Turns second counts into display text or whole days, with the largest non-zero unit choosing the
 * text's form.
 */
#include "ui/durations.h"

#include <cmath>

namespace tarvenon::ui {

namespace {
// Pads but never cuts: 3 gives "03", 12 stays "12".
std::string twoDigits(long long v) {
    // Built by appending: GCC 12's optimiser warns falsely on "0" + to_string(v).
    std::string out(v < 10 ? 1 : 0, '0');
    out += std::to_string(v);
    return out;
}
}  // namespace

// 93784 gives "1:02:03:04", 184 gives "03:04" and 1 gives "1 second".
std::string disp_time(long long seconds, bool full) {
    if (seconds < 0) seconds = 0;
    long long days = seconds / 86400;
    long long hours = (seconds % 86400) / 3600;
    long long minutes = (seconds % 3600) / 60;
    long long secs = seconds % 60;
    if (full || days > 0)
        return std::to_string(days) + ":" + twoDigits(hours) + ":" + twoDigits(minutes) + ":" +
               twoDigits(secs);
    if (hours > 0) return twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(secs);
    if (minutes > 0) return twoDigits(minutes) + ":" + twoDigits(secs);
    return std::to_string(secs) + " second" + (secs == 1 ? "" : "s");
}

long long disp_days_ago(double seconds) {
    // Rounds down, so 90000 gives 1 and -1 gives -1.
    return static_cast<long long>(std::floor(seconds / 86400));
}

}  // namespace tarvenon::ui
