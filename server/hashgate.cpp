/*
 * Counts running and waiting hashes under one mutex, per address and in total. enter() takes a
 * place, waits a limited time for one or refuses; the Permit it returns gives the place back
 * through leave(), which wakes the waiters.
 */
#include "server/hashgate.h"

#include <algorithm>

namespace tarvenon::server {

HashGate::HashGate(int perAddress, int inTotal, int waiting, std::chrono::milliseconds longestWait)
    : perAddress_(std::max(1, perAddress)),
      inTotal_(std::max(1, inTotal)),
      waitingAtMost_(std::max(0, waiting)),
      longestWait_(longestWait) {}

// A moved-from permit has no gate, so a place is given back only once.
HashGate::Permit::~Permit() {
    if (gate_) gate_->leave(address_);
}

std::optional<HashGate::Permit> HashGate::enter(const std::string& address) {
    std::unique_lock lock(mutex_);
    Use& use = byAddress_[address];
    if (!mayRun(use)) {
        // One address waits in at most as many places as it may run in.
        if (waiting_ >= waitingAtMost_ || use.waiting >= perAddress_) {
            forgetIfIdle(address);
            return std::nullopt;
        }
        // Counted as waiting, the entry is not idle, so forgetIfIdle() cannot erase it and `use`
        // stays valid while the wait releases the mutex.
        ++waiting_;
        ++use.waiting;
        const bool turn = turn_.wait_for(lock, longestWait_, [&] { return mayRun(use); });
        --waiting_;
        --use.waiting;
        if (!turn) {
            forgetIfIdle(address);
            return std::nullopt;
        }
    }
    ++running_;
    ++use.running;
    return Permit(this, address);
}

void HashGate::leave(const std::string& address) {
    {
        std::lock_guard lock(mutex_);
        --running_;
        --byAddress_[address].running;
        forgetIfIdle(address);
    }
    // Wakes all, since a single one might still be held back by its own address's bound.
    turn_.notify_all();
}

void HashGate::forgetIfIdle(const std::string& address) {
    const auto it = byAddress_.find(address);
    if (it != byAddress_.end() && it->second.running == 0 && it->second.waiting == 0)
        byAddress_.erase(it);
}

}  // namespace tarvenon::server
