#pragma once
// Bounds on everything a client can make grow (docs/protocol.md, "Limits").

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace tarvenon::server {

namespace limits {
inline constexpr std::size_t httpHeaderBytes = 8 * 1024;
inline constexpr std::size_t httpBodyBytes = 64 * 1024;
inline constexpr std::size_t wsMessageBytes = 8 * 1024;
inline constexpr std::size_t textBytes = 4096;
inline constexpr std::size_t roomNameBytes = 100;
inline constexpr int maxRoomUsers = 16;
inline constexpr int maxCleanUpSeconds = 3600;
inline constexpr std::size_t propertyMembers = 16;
inline constexpr std::size_t propertyJsonBytes = 1024;
inline constexpr std::size_t matchedRoomsAtMost = 50;
inline constexpr int roomsPerUser = 4;
inline constexpr double httpRequestsPerSecond = 20;
inline constexpr double httpRequestBurst = 40;
inline constexpr double wsMessagesPerSecond = 50;
inline constexpr double wsMessageBurst = 100;
// A WebSocket whose peer does not read: beyond this many bytes waiting to be written the
// connection is closed, so a slow reader cannot make the server's memory grow.
inline constexpr std::size_t wsQueuedBytes = 256 * 1024;
inline constexpr std::chrono::seconds httpIdle{30};
inline constexpr std::chrono::seconds wsHandshake{30};
// Beast pings after half of this without traffic and closes after all of it.
inline constexpr std::chrono::seconds wsIdle{60};
}  // namespace limits

// Allows `rate` events a second on average and bursts of `burst`.
class TokenBucket {
  public:
    using Clock = std::chrono::steady_clock;
    TokenBucket(double rate, double burst)
        : rate_(rate), burst_(burst), tokens_(burst), last_(Clock::now()) {}

    bool take(Clock::time_point now = Clock::now()) {
        const double elapsed = std::chrono::duration<double>(now - last_).count();
        last_ = now;
        tokens_ = std::min(burst_, tokens_ + elapsed * rate_);
        if (tokens_ < 1.0) return false;
        tokens_ -= 1.0;
        return true;
    }

  private:
    double rate_;
    double burst_;
    double tokens_;
    Clock::time_point last_;
};

}  // namespace tarvenon::server
