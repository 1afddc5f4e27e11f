#pragma once
// The one event loop of the game's network clients. It is polled from the frame thread (by
// each client's pump) and never run: a poll handles what is ready and returns at once, so no
// frame waits on the network. Both clients may share one loop.

#include <memory>
#include <string>

#include "platform/result.h"

namespace tarvenon::services {

class NetLoop {
  public:
    NetLoop();
    ~NetLoop();
    NetLoop(const NetLoop&) = delete;
    NetLoop& operator=(const NetLoop&) = delete;

    // Runs the handlers that are ready; never blocks.
    void poll();

    // The certificate authorities that wss:// and https:// servers are checked against, beside
    // the system's: a PEM file (for a server with a certificate of its own making).
    platform::Result setCaFile(const std::string& path);

    struct Impl;
    Impl& impl() { return *impl_; }

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarvenon::services
