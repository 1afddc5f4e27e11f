#pragma once
// Our server as a child process on a free loopback port, with a data folder of its own. It is
// stopped (and its folder removed) when the fixture goes, and it dies with the test process
// if that crashes, so no test leaves a server behind.

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tarvenon::testing {

class ServerProcess {
  public:
    struct Options {
        std::vector<std::string> args{};  // beyond --listen, --data and the quick hash
        std::filesystem::path dataDir{};  // empty: a fresh folder, removed afterwards
    };

    ServerProcess() : ServerProcess(Options{}) {}
    explicit ServerProcess(Options options) : options_(std::move(options)) {
        if (options_.dataDir.empty()) {
            std::random_device rd;
            ownedDir_ =
                std::filesystem::temp_directory_path() /
                ("tarvenon-server-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
            std::filesystem::create_directories(ownedDir_);
            options_.dataDir = ownedDir_;
        }
        start();
    }
    ~ServerProcess() {
        stop();
        if (!ownedDir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(ownedDir_, ec);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    static std::string binary() {
        if (const char* b = std::getenv("TARVENON_SERVER_BIN"); b && *b) return b;
#ifdef TARVENON_SERVER_BIN
        return TARVENON_SERVER_BIN;
#else
        return "tarvenon-server";
#endif
    }

    int port() const {
        return port_;
    }
    bool tls() const {
        return tls_;
    }
    std::string host() const {
        return "127.0.0.1";
    }
    std::string wsUrl() const {
        return std::string(tls_ ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_);
    }
    const std::filesystem::path& dataDir() const {
        return options_.dataDir;
    }
    pid_t pid() const {
        return pid_;
    }
    bool running() const {
        return pid_ > 0;
    }

    // Everything the server printed so far.
    std::string output() const {
        std::lock_guard<std::mutex> lock(outMutex_);
        return out_;
    }

    // Starts again on the same data folder (after stop or kill9), on a new free port.
    void start() {
        if (pid_ > 0) return;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        std::vector<std::string> args = {
            binary(),   "--listen", "127.0.0.1:0", "--data", options_.dataDir.string(),
            "--argon2", "min"};
        args.insert(args.end(), options_.args.begin(), options_.args.end());
        const std::size_t outputBefore = output().size();  // a restart looks past the old line
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(1);
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        readFd_ = fds[0];
        port_ = 0;
        reader_ = std::thread([this, fd = readFd_] {
            char buf[4096];
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n <= 0) break;
                std::lock_guard<std::mutex> lock(outMutex_);
                out_.append(buf, static_cast<std::size_t>(n));
            }
        });
        // The server prints "listening on http://ADDR:PORT" (or https) once it takes
        // connections.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string o = output();
            for (const char* scheme : {"listening on http://", "listening on https://"}) {
                const auto at = o.find(scheme, outputBefore);
                if (at == std::string::npos) continue;
                const auto colon = o.find(':', at + std::string(scheme).size());
                const auto end = o.find_first_not_of("0123456789", colon + 1);
                if (colon == std::string::npos || end == std::string::npos) continue;
                port_ = std::stoi(o.substr(colon + 1, end - colon - 1));
                tls_ = std::string(scheme).find("https") != std::string::npos;
                return;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                joinReader();
                throw std::runtime_error("tarvenon-server exited at start:\n" + output());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        stop();
        throw std::runtime_error("tarvenon-server did not start:\n" + output());
    }

    // SIGTERM, then SIGKILL after five seconds; returns the exit status (-1 when killed).
    int stop() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        joinReader();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Kills the server at once, as a crash would.
    void kill9() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        joinReader();
    }

  private:
    void joinReader() {
        if (reader_.joinable()) reader_.join();
        if (readFd_ >= 0) ::close(readFd_);
        readFd_ = -1;
    }

    Options options_;
    std::filesystem::path ownedDir_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool tls_ = false;
    int readFd_ = -1;
    std::thread reader_;
    mutable std::mutex outMutex_;
    std::string out_;
};

}  // namespace tarvenon::testing
