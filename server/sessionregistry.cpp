/*
 * Closes connections whose session was revoked or has expired. revoke() acts on those registered
 * now and remembers the revocation, so that add() can catch a connection that registers late;
 * expiry is found by a sweep that rearms its alarm while entries remain.
 */
#include "server/sessionregistry.h"

#include <algorithm>
#include <vector>

namespace tarvenon::server {

bool SessionRegistry::matches(const Revocation& r, const LiveSession& s) {
    if (r.user && *r.user == s.user) return true;
    return std::find(r.tokenHashes.begin(), r.tokenHashes.end(), s.tokenHash) !=
           r.tokenHashes.end();
}

bool SessionRegistry::ended(const LiveSession& s) const {
    // A session is over in the very second it expires.
    if (s.expiresAt <= clock_.unixSeconds()) return true;
    return std::any_of(remembered_.begin(), remembered_.end(),
                       [&](const auto& r) { return matches(r.second, s); });
}

void SessionRegistry::add(Connection& c, const LiveSession& session) {
    forgetOld();
    Entry& e = entries_[&c];
    e.session = session;
    // Closed from the alarm rather than here: the connection is still being made.
    e.doomed = ended(session);
    // The immediate sweep replaces a pending periodic one and covers its work too, since it checks
    // every entry.
    if (e.doomed)
        sweepSoon(Clock::Duration::zero());
    else if (!alarm_)
        sweepSoon(kSweepPeriod);
}

void SessionRegistry::remove(Connection& c) {
    entries_.erase(&c);
    if (entries_.empty()) alarm_.reset();
}

void SessionRegistry::forgetOld() {
    const Clock::TimePoint now = clock_.now();
    // Entries are in order of arrival, so the oldest is in front: one added at 100 s goes at 160
    // s.
    while (!remembered_.empty() && now - remembered_.front().first >= kRememberEnded)
        remembered_.pop_front();
}

void SessionRegistry::revoke(const Revocation& r) {
    forgetOld();
    remembered_.emplace_back(clock_.now(), r);
    if (remembered_.size() > kRememberedAtMost) remembered_.pop_front();
    // Collected first, as a close can remove entries and upset the iteration; the lookup before
    // each close skips connections that an earlier one removed.
    std::vector<Connection*> closing;
    for (auto& [c, e] : entries_)
        if (matches(r, e.session)) closing.push_back(c);
    for (Connection* c : closing)
        if (entries_.count(c)) c->close();
}

void SessionRegistry::sweepSoon(Clock::Duration delay) {
    alarm_ = clock_.after(delay, [this] { sweep(); });
}

void SessionRegistry::sweep() {
    forgetOld();
    const std::int64_t unixNow = clock_.unixSeconds();
    std::vector<Connection*> closing;
    for (auto& [c, e] : entries_)
        if (e.doomed || e.session.expiresAt <= unixNow) closing.push_back(c);
    for (Connection* c : closing) {
        const auto it = entries_.find(c);
        if (it == entries_.end()) continue;
        // Cleared so that a connection slow to go is not closed again on this ground by the next
        // sweep.
        it->second.doomed = false;
        c->close();
    }
    if (entries_.empty())
        alarm_.reset();
    else
        sweepSoon(kSweepPeriod);
}

}  // namespace tarvenon::server
