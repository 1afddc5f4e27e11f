/*
 * Supplies both clocks as seconds in a double; the steady clock's epoch is arbitrary, so only
 * differences between wall readings count.
 */
#include "engine/searchclock.h"

#include <chrono>
#include <ctime>

namespace tarvenon::engine {

SearchClock defaultSearchClock() {
    return {[] { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; },
            [] {
                return std::chrono::duration<double>(
                           std::chrono::steady_clock::now().time_since_epoch())
                    .count();
            }};
}

}  // namespace tarvenon::engine
