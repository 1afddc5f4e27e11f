#pragma once
// For the tests that talk to our server over loopback: one server per test process, started
// when first asked for, and waits bounded by a wall-clock deadline, so that nothing hangs.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/serverprocess.h"

namespace tarvenon::testing {

// Nothing listens there, so a test never reaches a developer's own server by accident.
inline constexpr const char* kUnreachableServer = "ws://127.0.0.1:1";

// The test process's own server, started at the first call and stopped when the process ends.
inline ServerProcess& sharedServer() {
    static ServerProcess server;
    return server;
}

inline constexpr std::chrono::milliseconds kNetworkDeadline{10000};

// A loopback port that was free a moment ago (the system picked it), for a server that must
// come back on the same port after a stop.
inline int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// Runs `step` (pumps or frames) with short real sleeps until `done` holds; false when the
// deadline passes first.
inline bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step,
                      std::chrono::milliseconds deadline = kNetworkDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

}  // namespace tarvenon::testing
