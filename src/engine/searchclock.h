#pragma once
// The clocks the search reads for its 10 ms slices and its time limit.

#include <functional>

namespace tarvenon::engine {

// Clocks the search reads, both in seconds. processorSeconds is the processor time of the
// thread that runs the search. wallSeconds, when given, is a cheap clock that never runs slower
// than that processor time (wall time, for one thread): the search reads the processor clock
// only once the wall clock says a limit may have passed, so the limits hold exactly. Without it
// the processor clock is read at every request for a move, which on Linux costs about half of
// the search's speed.
struct SearchClock {
    std::function<double()> processorSeconds;
    std::function<double()> wallSeconds;
};

// The engine's default: std::clock (the process's processor time, the thread's in a program
// with one thread) with std::chrono::steady_clock.
SearchClock defaultSearchClock();

}  // namespace tarvenon::engine
