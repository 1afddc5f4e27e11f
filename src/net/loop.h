#pragma once
// The event loop under our network connections. The game polls it from its frame (poll()
// handles what is ready and returns at once, so no frame waits on the network); a server or
// a tool runs it on a thread of its own.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "net/operation.h"

namespace tarvenon::net {

class Loop {
  public:
    Loop();
    ~Loop();
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // Runs the handlers that are ready; never blocks.
    void poll();
    // Runs handlers until stop() or until nothing is left to do.
    void run();
    // Runs handlers for at most this long, or until `done` holds.
    void runFor(std::chrono::milliseconds most, const std::function<bool()>& done = nullptr);
    // Thread-safe.
    void stop();
    // Runs `fn` on the loop's thread, later; thread-safe.
    void post(std::function<void()> fn);
    // Runs `fn` once after `delay`, unless the operation is cancelled first.
    std::shared_ptr<Operation> after(std::chrono::milliseconds delay, std::function<void()> fn);

    // The certificate authorities that TLS servers are checked against, beside the
    // system's: a PEM file (for a server with a certificate of its own making). Empty when
    // the file is fine, else what is wrong with it.
    std::string setCaFile(const std::string& path);

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarvenon::net
