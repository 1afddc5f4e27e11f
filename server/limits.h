#pragma once
// Bounds on everything a client can make grow (docs/protocol.md, "Limits"): the protocol's,
// and the server's own time-outs.

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "protocol/limits.h"
#include "server/clock.h"

namespace tarvenon::server {

namespace limits {
using namespace protocol::limits;
inline constexpr std::size_t textBytes = roomTextBytes;
inline constexpr std::chrono::seconds httpIdle{httpIdleSeconds};
inline constexpr std::chrono::seconds wsHandshake{30};
// Beast pings after half of this without traffic and closes after all of it.
inline constexpr std::chrono::seconds wsIdle{wsIdleSeconds};
}  // namespace limits

// Allows `rate` events a second on average and bursts of `burst`, on the given clock.
class TokenBucket {
  public:
    TokenBucket(double rate, double burst, const Clock& clock)
        : clock_(&clock), rate_(rate), burst_(burst), tokens_(burst), last_(clock.now()) {}

    bool take() {
        const Clock::TimePoint now = clock_->now();
        const double elapsed = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        tokens_ = std::min(burst_, tokens_ + elapsed * rate_);
        if (tokens_ < 1.0) return false;
        tokens_ -= 1.0;
        return true;
    }

  private:
    const Clock* clock_;
    double rate_;
    double burst_;
    double tokens_;
    Clock::TimePoint last_;
};

}  // namespace tarvenon::server
