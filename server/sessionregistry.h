#pragma once
// Which open room connections belong to which session, so that a session that ends (log-out,
// account deletion) or expires takes its connections with it at once. I/O thread only.

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <unordered_map>

#include "server/backendapi.h"
#include "server/clock.h"
#include "server/connection.h"

namespace tarvenon::server {

class SessionRegistry {
  public:
    // How often expiry is looked for while connections are registered.
    static constexpr std::chrono::seconds kSweepPeriod{10};
    // How long an ended session is remembered, for a connection whose session check was on
    // its way when the session ended.
    static constexpr std::chrono::seconds kRememberEnded{60};
    static constexpr std::size_t kRememberedAtMost = 10000;

    explicit SessionRegistry(Clock& clock) : clock_(clock) {}
    SessionRegistry(const SessionRegistry&) = delete;
    SessionRegistry& operator=(const SessionRegistry&) = delete;

    void add(Connection& c, const LiveSession& session);
    void remove(Connection& c);
    // Closes every connection of the ended sessions (or of the user, when it names one).
    void revoke(const Revocation& r);
    std::size_t size() const { return entries_.size(); }

  private:
    struct Entry {
        LiveSession session;
        bool doomed = false;
    };
    bool ended(const LiveSession& s) const;
    static bool matches(const Revocation& r, const LiveSession& s);
    void forgetOld();
    void sweepSoon(Clock::Duration delay);
    void sweep();

    Clock& clock_;
    std::unordered_map<Connection*, Entry> entries_;
    std::deque<std::pair<Clock::TimePoint, Revocation>> remembered_;
    std::unique_ptr<Alarm> alarm_;
};

// Keeps a connection registered with its session while it lives.
class SessionLink {
  public:
    SessionLink(SessionRegistry& registry, Connection& c, const LiveSession& session)
        : registry_(registry), c_(c) {
        registry_.add(c_, session);
    }
    ~SessionLink() { registry_.remove(c_); }
    SessionLink(const SessionLink&) = delete;
    SessionLink& operator=(const SessionLink&) = delete;

  private:
    SessionRegistry& registry_;
    Connection& c_;
};

}  // namespace tarvenon::server
