// A log-in's time while another address floods the server with wrong-password log-ins, next
// to its time on a quiet server; our server is a child process on a free loopback port with
// the real password-hash cost. The flood comes from 127.0.0.2, the log-in from 127.0.0.3.
// The second run lifts the bounds on password hashing, as the server had none before.

#include <benchmark/benchmark.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/serverprocess.h"

namespace tarvenon {
namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// One keep-alive HTTP connection from a chosen loopback address; reconnects when the server
// has closed it.
class Connection {
  public:
    Connection(std::string source, int port) : source_(std::move(source)), port_(port) {}

    // The answer's status, or 0 when the exchange failed.
    int post(const std::string& route, const nlohmann::json& body) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (!socket_.is_open()) open();
                http::request<http::string_body> req{http::verb::post, "/v1/" + route, 11};
                req.set(http::field::host, "127.0.0.1");
                req.set(http::field::content_type, "application/json");
                req.body() = body.dump();
                req.prepare_payload();
                http::write(socket_, req);
                http::response<http::string_body> res;
                http::read(socket_, buffer_, res);
                if (!res.keep_alive()) socket_.close();
                return res.result_int();
            } catch (const std::exception&) {
                boost::system::error_code ec;
                socket_.close(ec);
                buffer_.clear();
            }
        }
        return 0;
    }

  private:
    void open() {
        socket_.open(tcp::v4());
        socket_.bind({net::ip::make_address(source_), 0});
        // A read never waits for ever on a server that does not answer.
        timeval tv{10, 0};
        ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        socket_.connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)});
    }

    std::string source_;
    int port_;
    net::io_context ioc_;
    tcp::socket socket_{ioc_};
    boost::beast::flat_buffer buffer_;
};

double medianMs(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2] * 1e3;
}

// The log-ins' times in seconds.
std::vector<double> logIns(Connection& c, int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        const auto t0 = Clock::now();
        const int status = c.post("users/authenticate", {{"userName", "vic"}, {"password", "pw"}});
        out.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        if (status != 200) out.back() = 1e3;  // a refused log-in counts as endless
    }
    return out;
}

long peakMemoryMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return -1;
}

void runFlood(benchmark::State& state, std::vector<std::string> serverArgs) {
    constexpr int kFloodConnections = 48;
    constexpr int kLogIns = 9;
    constexpr auto kFloodAtMost = std::chrono::seconds(20);
    serverArgs.insert(serverArgs.begin(), {"--argon2", "interactive"});
    testing::ServerProcess server(testing::ServerProcess::Options{serverArgs});
    const int port = server.port();
    {
        Connection setup("127.0.0.1", port);
        for (const char* n : {"vic", "alice"})
            setup.post(
                "users/create",
                {{"userName", n}, {"password", "pw"}, {"email", std::string(n) + "@example.com"}});
    }
    Connection victim("127.0.0.3", port);
    for (auto _ : state) {
        const std::vector<double> quiet = logIns(victim, kLogIns);

        std::atomic<bool> stop{false};
        std::atomic<long> refused{0}, checked{0}, failed{0};
        std::vector<std::thread> flood;
        for (int i = 0; i < kFloodConnections; ++i)
            flood.emplace_back([&] {
                Connection c("127.0.0.2", port);
                const auto end = Clock::now() + kFloodAtMost;
                while (!stop && Clock::now() < end) {
                    const int status = c.post("users/authenticate",
                                              {{"userName", "alice"}, {"password", "wrong"}});
                    (status == 429 ? refused : status == 401 ? checked : failed) += 1;
                }
            });
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the flood under way
        const std::vector<double> flooded = logIns(victim, kLogIns);
        stop = true;
        for (auto& t : flood) t.join();

        state.SetIterationTime(medianMs(flooded) / 1e3);
        state.counters["quiet_ms"] = medianMs(quiet);
        state.counters["flood_ms"] = medianMs(flooded);
        state.counters["ratio"] = medianMs(flooded) / std::max(1e-3, medianMs(quiet));
        state.counters["flood_checked"] = static_cast<double>(checked);
        state.counters["flood_429"] = static_cast<double>(refused);
        state.counters["flood_failed"] = static_cast<double>(failed);
        state.counters["server_peak_MB"] = static_cast<double>(peakMemoryMb(server.pid()));
    }
}

void BM_LogInDuringAWrongPasswordFlood(benchmark::State& state) {
    runFlood(state, {});
}
BENCHMARK(BM_LogInDuringAWrongPasswordFlood)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

void BM_LogInDuringAFloodWithoutHashBounds(benchmark::State& state) {
    runFlood(state, {"--max-hashes-per-address", "1000", "--max-hashes", "1000"});
}
BENCHMARK(BM_LogInDuringAFloodWithoutHashBounds)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

}  // namespace
}  // namespace tarvenon
