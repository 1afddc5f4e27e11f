#pragma once
// A loopback port that is not our server: it takes connections and never answers, or answers
// every request with one canned text and closes. For the clients' failure paths.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace tarvenon::testing {

class RawListener {
  public:
    // Without a reply the connections wait in the backlog, never accepted, never answered.
    explicit RawListener(std::optional<std::string> reply = std::nullopt)
        : reply_(std::move(reply)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("socket failed");
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ::close(fd_);
            throw std::runtime_error("cannot listen on loopback");
        }
        port_ = ntohs(a.sin_port);
        if (reply_) thread_ = std::thread([this] { serve(); });
    }
    ~RawListener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    int port() const { return port_; }
    std::string wsUrl() const { return "ws://127.0.0.1:" + std::to_string(port_); }

  private:
    // Every wait is short and checks the stop flag, so the thread ends soon after asked.
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            // The whole request is read before the answer, so that closing resets nothing.
            std::string got;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!stop_ && !complete(got) && std::chrono::steady_clock::now() < end) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 20) <= 0) continue;
                char buf[4096];
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                got.append(buf, static_cast<std::size_t>(n));
            }
            const std::string& r = *reply_;
            std::size_t off = 0;
            while (off < r.size()) {
                const ssize_t n = ::write(c, r.data() + off, r.size() - off);
                if (n <= 0) break;
                off += static_cast<std::size_t>(n);
            }
            ::close(c);
        }
    }

    static bool complete(const std::string& got) {
        const auto head = got.find("\r\n\r\n");
        if (head == std::string::npos) return false;
        std::string lower = got.substr(0, head);
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const auto at = lower.find("content-length:");
        if (at == std::string::npos) return true;
        const std::size_t length = std::stoul(lower.substr(at + 15));
        return got.size() >= head + 4 + length;
    }

    std::optional<std::string> reply_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace tarvenon::testing
