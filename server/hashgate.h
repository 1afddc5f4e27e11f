#pragma once
// Bounds the password hashes under way, for one client address and in all, so that a flood
// of log-ins from one address neither takes every worker nor makes the memory grow: a hash
// runs when both bounds allow, waits its turn briefly when a few waiting places are free, and
// is refused otherwise. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tarvenon::server {

class HashGate {
  public:
    HashGate(int perAddress, int inTotal, int waiting,
             std::chrono::milliseconds longestWait = std::chrono::seconds(2));

    // Held while one hash runs.
    class Permit {
      public:
        Permit(Permit&& other) noexcept : gate_(other.gate_), address_(std::move(other.address_)) {
            other.gate_ = nullptr;
        }
        Permit(const Permit&) = delete;
        Permit& operator=(const Permit&) = delete;
        Permit& operator=(Permit&&) = delete;
        ~Permit();

      private:
        friend class HashGate;
        Permit(HashGate* gate, std::string address) : gate_(gate), address_(std::move(address)) {}
        HashGate* gate_;
        std::string address_;
    };

    // A permit for one hash for that address, or nothing when it is over the bounds.
    std::optional<Permit> enter(const std::string& address);
    // How many wait for their turn now.
    int waiting() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return waiting_;
    }

  private:
    struct Use {
        int running = 0;
        int waiting = 0;
    };
    bool mayRun(const Use& u) const { return u.running < perAddress_ && running_ < inTotal_; }
    void leave(const std::string& address);
    void forgetIfIdle(const std::string& address);

    const int perAddress_;
    const int inTotal_;
    const int waitingAtMost_;
    const std::chrono::milliseconds longestWait_;
    mutable std::mutex mutex_;
    std::condition_variable turn_;
    int running_ = 0;
    int waiting_ = 0;
    std::unordered_map<std::string, Use> byAddress_;
};

}  // namespace tarvenon::server
