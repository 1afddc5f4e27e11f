// tarvenon-loadtest: N WebSocket clients in N/2 rooms of two exchanging peer texts against one
// server on loopback, for a bounded time. Reports the connections held, the texts delivered
// a second, the delivery time (p50, p99) and the server's resident memory.
//
// It signs its users up over HTTP first, then connects, pairs the clients in rooms and sends
// texts at a steady total rate; each text carries the time it was sent, and every member of
// the room (the sender included) measures its delivery. Everything runs on one thread.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/asio.h"
#include "net/http.h"
#include "net/websocket.h"

namespace {

namespace asio = tarvenon::net::asio;
namespace fs = std::filesystem;
using tarvenon::net::tcp;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The rate of -1 and the source count of 0 are markers that parse() replaces with figures derived
// from the client count. httpConnections and connectsInFlight have no option; they bound how many
// sign-ups and connects run at once.
struct Options {
    int clients = 1000;
    double seconds = 10;
    double rate = -1;    // texts sent a second in all; default one per client a second
    std::string server;  // ws://127.0.0.1:PORT; empty: start our own
    int serverPid = 0;   // for the memory figure when --server is given
    int sources = 0;     // loopback source addresses; 0: enough for the ports
    int textBytes = 64;
    double setupSeconds = 180;
    int httpConnections = 128;
    int connectsInFlight = 256;
};

const char* usage =
    "Usage: tarvenon-loadtest [options]\n"
    "  --clients N          WebSocket clients, two to a room (default 1000)\n"
    "  --seconds S          how long texts are exchanged (default 10)\n"
    "  --rate R             texts sent a second in all (default: one per client)\n"
    "  --text-bytes B       size of each text (default 64, at least 24)\n"
    "  --server URL         ws://127.0.0.1:PORT of a running server (default: start one)\n"
    "  --server-pid PID     that server's process, for its memory\n"
    "  --sources K          loopback source addresses 127.0.0.1 .. 127.0.0.K\n"
    "  --setup-seconds S    bound on sign-up, connecting and pairing (default 180)\n";

// Reads options as pairs of name and value. An unknown name, a missing value, a number that does
// not parse or a figure out of range gives nullopt, which main answers with the usage text and
// exit code 2.
std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::cout << usage;
            std::exit(0);
        }
        if (i + 1 >= argc) return std::nullopt;
        const std::string v = argv[++i];
        try {
            if (a == "--clients")
                o.clients = std::stoi(v);
            else if (a == "--seconds")
                o.seconds = std::stod(v);
            else if (a == "--rate")
                o.rate = std::stod(v);
            else if (a == "--text-bytes")
                o.textBytes = std::stoi(v);
            else if (a == "--server")
                o.server = v;
            else if (a == "--server-pid")
                o.serverPid = std::stoi(v);
            else if (a == "--sources")
                o.sources = std::stoi(v);
            else if (a == "--setup-seconds")
                o.setupSeconds = std::stod(v);
            else
                return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // An odd client count is refused because clients 2n and 2n + 1 share a room. The lower bound
    // of 24 on the text size leaves room for the send time, at most 19 digits and a colon. At most
    // 250 sources keeps 127.0.0.K a valid address.
    if (o.clients < 2 || o.clients > 200000 || o.clients % 2 || o.seconds <= 0 ||
        o.seconds > 3600 || o.textBytes < 24 || o.textBytes > 4096 || o.sources < 0 ||
        o.sources > 250 || o.setupSeconds <= 0)
        return std::nullopt;
    if (o.rate < 0) o.rate = o.clients;
    // One address, and one more for each full 20000 clients, since each address has its own range
    // of ports: 1000 clients give 1, 60000 give 4.
    if (o.sources == 0) o.sources = 1 + o.clients / 20000;
    return o;
}

// --- The server child ------------------------------------------------------------------

struct ServerChild {
    // Above 0 only while a forked child has yet to be reaped, which lets stop() be called more
    // than once.
    pid_t pid = -1;
    fs::path dir;
    int port = 0;

    // Forks the server with its stdout on a pipe and waits up to 20 seconds for the line that
    // names its port. The arguments ask for port 0, which lets the system choose, so the port has
    // to be read back. On failure the child and the directory are left to stop() or the
    // destructor.
    bool start(const std::string& binary) {
        dir = fs::temp_directory_path() / ("tarvenon-loadtest-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        int fds[2];
        if (::pipe(fds) != 0) return false;
        const std::string data = (dir / "data").string();
        const std::string log = (dir / "server.log").string();
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            ::close(fds[1]);
            // The server's stderr goes to a file, which needs no reader during the run and can be
            // printed if the start fails.
            const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (logFd >= 0) ::dup2(logFd, 2);
            ::execl(binary.c_str(), binary.c_str(), "--listen", "127.0.0.1:0", "--data",
                    data.c_str(), "--argon2", "min", "--max-connections-per-address", "1000000",
                    "--max-hashes-per-address", "64", "--max-hashes", "64",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // With the parent's write end closed, a child that exits or cannot be executed shows up
        // below as end of file, not as a wait for the deadline.
        std::string out;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        char buf[256];
        while (Clock::now() < deadline) {
            // select() may change both the set and the timeout, so they are rebuilt on each pass.
            // The 100 ms limit lets the deadline be checked while the child is silent.
            fd_set set;
            FD_ZERO(&set);
            FD_SET(fds[0], &set);
            timeval tv{0, 100000};
            if (::select(fds[0] + 1, &set, nullptr, nullptr, &tv) > 0) {
                const ssize_t n = ::read(fds[0], buf, sizeof buf);
                if (n <= 0) break;
                out.append(buf, n);
                const auto at = out.find("listening on http://");
                const auto nl = out.find('\n', at == std::string::npos ? 0 : at);
                if (at != std::string::npos && nl != std::string::npos) {
                    port = std::stoi(out.substr(out.rfind(':', nl) + 1));
                    ::close(fds[0]);
                    return true;
                }
            }
        }
        ::close(fds[0]);
        std::ifstream l(log);
        std::cerr << "tarvenon-loadtest: the server did not start:\n" << out << l.rdbuf();
        return false;
    }

    // Asks the child to end, kills it if it is still there after ten seconds, reaps it and removes
    // its directory. The destructor calls this again after main has, and then finds pid at -1.
    void stop() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            const auto deadline = Clock::now() + std::chrono::seconds(10);
            // waitpid returns 0 while the child still runs; its pid, or -1 on an error, ends the
            // loop.
            while (::waitpid(pid, &status, WNOHANG) == 0) {
                if (Clock::now() > deadline) {
                    ::kill(pid, SIGKILL);
                    ::waitpid(pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            pid = -1;
        }
        // The overload with an error code reports a failed removal there instead of throwing,
        // which matters because the destructor comes through here.
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    ~ServerChild() { stop(); }
};

// kB of a /proc/PID/status line ("VmRSS", "VmHWM"), or -1.
long procStatusKb(int pid, const std::string& field) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The name must start the line and be followed by a colon; stol then skips the padding and
    // stops at the unit. If the process is gone the file does not open, and the result is -1.
    while (std::getline(f, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// --- The load ----------------------------------------------------------------------------

struct Load;

// Signs users up one after another, a request to a connection.
class SignUpWorker : public std::enable_shared_from_this<SignUpWorker> {
  public:
    explicit SignUpWorker(Load& load) : load_(load) {}
    // Takes the next free index and signs that user up. With none left it starts nothing, and the
    // worker is destroyed along with the last callback that holds it.
    void next();

  private:
    void send();
    void answered(const tarvenon::net::HttpReply& r);
    Load& load_;
    int index_ = -1;
};

// One WebSocket user. start() connects and asks for the upgrade, onMessage() follows the server's
// events, and both report to Load. The even client of a pair creates the room, the odd one joins
// it.
class Client : public std::enable_shared_from_this<Client> {
  public:
    Client(Load& load, int index) : load_(load), index_(index) {}
    void start();
    // A text for a connection that is not open is dropped without notice, so tick() checks open()
    // before it counts a text as sent.
    void send(std::string text) {
        if (open_) ws_->send(std::move(text));
    }
    bool open() const { return open_; }
    void close() {
        open_ = false;
        if (ws_) ws_->shutdown();
    }
    const std::string& roomId() const { return roomId_; }
    void joinRoom(const std::string& id) {
        send(json({{"op", "joinAndSubscribe"}, {"roomId", id}}).dump());
    }

  private:
    void connected(const tarvenon::net::error_code& ec);
    void onMessage(std::string_view text);
    Load& load_;
    int index_;
    // Holds the socket only until the upgrade, which moves the stream on to ws_.
    std::optional<tarvenon::net::beast::tcp_stream> tcp_;
    std::shared_ptr<tarvenon::net::WebSocket> ws_;
    // Set by the server's "connected" event, not by the handshake, and cleared when receiving ends
    // or close() is called.
    bool open_ = false;
    // Filled once the room is created or joined; while it is empty, tick() passes this client
    // over.
    std::string roomId_;
};

// State and control of one run, driven by callbacks on a single loop: sign-up, connecting and
// pairing, the timed exchange, a short wait for late texts, then the close. The counters decide
// when one phase gives way to the next.
struct Load {
    Options opt;
    tarvenon::net::Loop loop;
    // Must stay between loop and the timers: members are built in the order of declaration, and
    // each of these needs the one before it.
    asio::io_context& ioc = loop.impl().io;
    int port = 0;
    std::string runId;
    // Indexed by client. An empty token marks a sign-up that failed, and connectMore() counts it
    // as a failed connection.
    std::vector<std::string> tokens;
    int nextSignUp = 0, signedUp = 0, signUpFailures = 0;
    std::vector<std::shared_ptr<Client>> clients;
    int nextConnect = 0, connecting = 0, connected = 0, connectFailures = 0, joined = 0;
    // Marks an odd client that connected before its partner had a room; joinedRoom() clears the
    // mark and sends the join.
    std::vector<bool> waitingForRoom;
    int errors = 0;
    // Measurement.
    bool measuring = false;
    Clock::time_point measureStart;
    std::uint64_t sent = 0, delivered = 0;
    std::vector<std::uint32_t> latencyUs;
    std::size_t sendCursor = 0;
    asio::steady_timer ticker{ioc};
    asio::steady_timer deadline{ioc};
    // checkReady() and the deadline handler in main compare this text, so a phase must be renamed
    // there as well.
    std::string phase = "sign-up";
    Clock::time_point phaseStart = Clock::now();

    std::string userName(int i) const { return "ld" + runId + "-" + std::to_string(i); }

    tcp::endpoint serverEndpoint() const {
        return {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)};
    }
    // Spreads the clients evenly: with 4 sources, client 6 gets k = 1 + 6 % 4 = 3. Port 0 leaves
    // the choice of port to the system.
    tcp::endpoint sourceFor(int i) const {
        const int k = 1 + i % opt.sources;
        return {asio::ip::make_address("127.0.0." + std::to_string(k)), 0};
    }

    void endPhase(const std::string& name) {
        const double s = std::chrono::duration<double>(Clock::now() - phaseStart).count();
        std::cerr << "  " << phase << ": " << s << " s\n";
        phase = name;
        phaseStart = Clock::now();
    }

    void startSignUps() {
        tokens.assign(opt.clients, "");
        // No list of workers is kept. Each one lives through the shared pointer in the callback of
        // its pending request.
        const int n = std::min(opt.httpConnections, opt.clients);
        for (int i = 0; i < n; ++i) std::make_shared<SignUpWorker>(*this)->next();
    }
    void signUpDone(bool ok) {
        ok ? ++signedUp : ++signUpFailures;
        // Answers come in any order; the one that completes the count moves the run on to
        // connecting.
        if (signedUp + signUpFailures == opt.clients) {
            endPhase("connect and pair");
            startConnects();
        }
    }

    void startConnects() {
        clients.resize(opt.clients);
        waitingForRoom.assign(opt.clients, false);
        connectMore();
    }
    void connectMore() {
        while (connecting < opt.connectsInFlight && nextConnect < opt.clients) {
            // The index is taken before start() is called, because a failed bind reports to
            // connectDone(), which enters this method again before start() has returned.
            const int i = nextConnect++;
            if (tokens[i].empty()) {
                ++connectFailures;
                continue;
            }
            ++connecting;
            clients[i] = std::make_shared<Client>(*this, i);
            clients[i]->start();
        }
    }
    // Called on a failed bind, connect or handshake, or on the server's "connected" event. It
    // gives back the slot taken in connectMore(), so the next connect can start.
    void connectDone(int i, bool ok) {
        --connecting;
        if (!ok) {
            ++connectFailures;
        } else {
            ++connected;
            // The two clients of a pair may connect in either order. An odd one joins at once if
            // its partner already has a room id, otherwise it is marked and joinedRoom() lets it
            // in later.
            if (i % 2 == 0) {
                clients[i]->send(json({{"op", "createRoom"},
                                       {"name", "load " + std::to_string(i / 2)},
                                       {"maxUsers", 2},
                                       {"properties", {{"load", runId}, {"pair", i / 2}}},
                                       {"cleanUp", 60}})
                                     .dump());
            } else if (clients[i - 1] && !clients[i - 1]->roomId().empty()) {
                clients[i]->joinRoom(clients[i - 1]->roomId());
            } else {
                waitingForRoom[i] = true;
            }
        }
        connectMore();
        checkReady();
    }
    void joinedRoom(int i) {
        ++joined;
        if (i % 2 == 0 && i + 1 < opt.clients && waitingForRoom[i + 1]) {
            waitingForRoom[i + 1] = false;
            clients[i + 1]->joinRoom(clients[i]->roomId());
        }
        checkReady();
    }
    void checkReady() {
        if (measuring || phase != "connect and pair") return;
        // A failure counts twice because it can also leave the partner without a room. With 1000
        // clients and one even client failed, 998 can join, and 998 + 2 reaches 1000; counted
        // once, the exchange would start only at the set-up bound.
        if (joined + connectFailures * 2 >= opt.clients && connecting == 0 &&
            nextConnect >= opt.clients)
            startMeasuring();
    }

    void startMeasuring() {
        if (measuring) return;
        endPhase("exchange");
        measuring = true;
        measureStart = Clock::now();
        // Two deliveries for each text and a tenth to spare, so the vector need not grow while
        // times are being taken: 1000 texts a second for 10 seconds reserve 22000 entries.
        latencyUs.reserve(static_cast<std::size_t>(opt.rate * opt.seconds * 2.2));
        tick();
    }
    // Sends what the elapsed time calls for, then waits a millisecond. Working from the total due
    // makes up for late timers: at 1000 texts a second, 250 are due after 250 ms, however many
    // ticks have run.
    void tick() {
        const double elapsed = std::chrono::duration<double>(Clock::now() - measureStart).count();
        if (elapsed >= opt.seconds) return drain();
        const auto due = static_cast<std::uint64_t>(elapsed * opt.rate);
        // Counts the clients passed over in a row, so the loop gives up after a full round without
        // a usable one instead of spinning. sendCursor keeps its place between ticks, which gives
        // the clients their turns.
        std::size_t scanned = 0;
        while (sent < due && scanned < clients.size()) {
            Client* c = clients[sendCursor].get();
            sendCursor = (sendCursor + 1) % clients.size();
            ++scanned;
            if (!c || !c->open() || c->roomId().empty()) continue;
            scanned = 0;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                Clock::now().time_since_epoch())
                                .count();
            // Digits and letters only, so the message needs no JSON escaping.
            std::string text = std::to_string(ns) + ":";
            text.resize(opt.textBytes, 'x');
            c->send("{\"op\":\"send\",\"text\":\"" + text + "\"}");
            ++sent;
        }
        ticker.expires_after(std::chrono::milliseconds(1));
        ticker.async_wait([this](tarvenon::net::error_code ec) {
            if (!ec) tick();
        });
    }
    void received(std::string_view text) {
        if (!measuring) return;
        const auto ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                .count();
        // The number ends at the colon, where from_chars stops. Both times come from this
        // process's steady clock, so their difference needs no correction between sender and
        // receiver.
        long long at = 0;
        std::from_chars(text.data(), text.data() + text.size(), at);
        ++delivered;
        latencyUs.push_back(static_cast<std::uint32_t>(std::max(0LL, ns - at) / 1000));
    }

    // Results, read when the exchange ends.
    int held = 0;
    long rssKb = -1, peakKb = -1;
    int serverPid = 0;
    double measured = 0;
    // Sending has stopped: the connections and memory are read now, then the texts still
    // under way get up to a second to arrive.
    void drain() {
        // Taken before the wait for late texts, so the reported rate is divided by the sending
        // time alone.
        measured = std::chrono::duration<double>(Clock::now() - measureStart).count();
        for (const auto& c : clients)
            if (c && c->open()) ++held;
        if (serverPid > 0) {
            rssKb = procStatusKb(serverPid, "VmRSS");
            peakKb = procStatusKb(serverPid, "VmHWM");
        }
        const auto until = Clock::now() + std::chrono::seconds(1);
        waitForDeliveries(until);
    }
    void waitForDeliveries(Clock::time_point until) {
        // Each text is expected twice, once for each member of the room. If some never arrive, the
        // time limit ends the wait.
        if (delivered >= sent * 2 || Clock::now() >= until) return finish();
        ticker.expires_after(std::chrono::milliseconds(5));
        ticker.async_wait([this, until](tarvenon::net::error_code ec) {
            if (!ec) waitForDeliveries(until);
        });
    }
    void finish() {
        measuring = false;
        // Cancelling completes the pending wait with an error, on which the handler in main
        // returns without acting.
        deadline.cancel();
        endPhase("close");
        for (const auto& c : clients)
            if (c) c->close();
        // Lets run() return in main without waiting for the closes just requested to complete.
        ioc.stop();
    }
};

void SignUpWorker::next() {
    if (load_.nextSignUp >= load_.opt.clients) return;
    index_ = load_.nextSignUp++;
    send();
}

void SignUpWorker::send() {
    const std::string name = load_.userName(index_);
    tarvenon::net::HttpRequest req;
    req.method = "POST";
    req.target = "/v1/users/create";
    req.headers = {{"Content-Type", "application/json"}};
    req.keepAlive = false;
    req.body = json({{"userName", name}, {"password", "load-pw"}, {"email", name + "@example.com"}})
                   .dump();
    tarvenon::net::exchange(
        load_.loop, {"127.0.0.1", std::to_string(load_.port), false}, std::move(req), 1u << 20,
        std::chrono::seconds(30),
        [self = shared_from_this()](tarvenon::net::HttpReply r) { self->answered(r); });
}

void SignUpWorker::answered(const tarvenon::net::HttpReply& r) {
    if (!r.reached) return load_.signUpDone(false);
    if (r.status == 429) {
        // Too many requests: the same user is tried again after 100 ms and not counted yet. The
        // captured pointer keeps the worker alive during the pause.
        auto self = shared_from_this();
        load_.loop.after(std::chrono::milliseconds(100), [self] { self->send(); });
        return;
    }
    const json body = json::parse(r.body, nullptr, false);
    const bool ok = r.status == 200;
    if (ok)
        load_.tokens[index_] = body["session"]["token"];
    else if (load_.signUpFailures < 3)
        std::cerr << "sign-up refused: " << r.body << "\n";
    // The token has to be stored before this call, since the last answer starts the connects, and
    // they read the tokens.
    load_.signUpDone(ok);
    next();
}

// Connected from a source address of its own, so that many clients fit the loopback ports.
void Client::start() {
    tcp_.emplace(load_.ioc);
    auto& socket = tcp_->socket();
    tarvenon::net::error_code ec;
    const auto source = load_.sourceFor(index_);
    // The socket must be open before it can be bound, and bound before the connect, or the system
    // would choose the source address.
    socket.open(tcp::v4(), ec);
    if (!ec) socket.bind(source, ec);
    if (ec) {
        std::cerr << "bind " << source << ": " << ec.message() << "\n";
        return load_.connectDone(index_, false);
    }
    tcp_->expires_after(std::chrono::seconds(30));
    tcp_->async_connect(
        load_.serverEndpoint(),
        [self = shared_from_this()](tarvenon::net::error_code e) { self->connected(e); });
}

void Client::connected(const tarvenon::net::error_code& ec) {
    if (ec) {
        if (load_.connectFailures < 3) std::cerr << "connect: " << ec.message() << "\n";
        return load_.connectDone(index_, false);
    }
    tarvenon::net::error_code ignored;
    // Without this, small texts could be held back to be sent together, and that wait would show
    // up as delivery time.
    tcp_->socket().set_option(tcp::no_delay(true), ignored);
    tarvenon::net::WebSocket::Options o;
    o.handshakeTimeout = std::chrono::seconds(30);
    auto self = shared_from_this();
    ws_ = tarvenon::net::upgradeClient(
        tarvenon::net::AnyStream::plain(std::move(*tcp_)), "127.0.0.1", "/v1/rooms",
        {{"Authorization", "Bearer " + load_.tokens[index_]}}, o,
        [self](const tarvenon::net::Status& s, int, const std::string&) {
            // Success is not reported here: the slot stays taken until the "connected" event
            // reaches onMessage().
            if (s.ok()) return;
            if (self->load_.connectFailures < 3) std::cerr << "handshake: " << s.message << "\n";
            self->load_.connectDone(self->index_, false);
        });
    tcp_.reset();
    ws_->receive([self](tarvenon::net::WebSocket::Message m) { self->onMessage(m.text); },
                 [self](const tarvenon::net::Status&) { self->open_ = false; });
}

void Client::onMessage(std::string_view text) {
    // Texts are the bulk: read their send time without building a JSON tree. The server
    // writes members in name order, so "text" comes last and starts with our digits.
    if (text.rfind("{\"ev\":\"peerUpdate\"", 0) == 0) {
        const auto at = text.rfind("\"text\":\"");
        if (at != std::string_view::npos) {
            // The 8 characters skipped are the quoted key, the colon and the opening quote, so the
            // view begins at the digits.
            load_.received(text.substr(at + 8));
            return;
        }
    }
    // Input that is not JSON gives a discarded value instead of an exception; ev is then empty and
    // the message is counted as unexpected.
    const json m = json::parse(text, nullptr, false);
    const std::string ev = m.is_object() ? m.value("ev", "") : "";
    if (ev == "connected") {
        open_ = true;
        load_.connectDone(index_, true);
    } else if (ev == "roomCreated" && m.value("code", -1) == 0) {
        roomId_ = m["roomId"];
        // Creating the room is not counted as being in it: the creator joins like its partner, and
        // its own join event is what lets a waiting partner in.
        joinRoom(roomId_);
    } else if (ev == "joinedAndSubscribed" && m.value("code", -1) == 0) {
        roomId_ = m["roomId"];
        load_.joinedRoom(index_);
    } else if (ev == "userJoined" || ev == "userLeft") {
    } else {
        if (load_.errors++ < 3) std::cerr << "unexpected: " << text.substr(0, 200) << "\n";
    }
}

// Picks the value at index p * size, capped at the last one, and converts it from microseconds to
// milliseconds: with 1000 values, p = 0.5 takes index 500. It reorders v in place, so the order of
// arrival is lost.
double percentile(std::vector<std::uint32_t>& v, double p) {
    if (v.empty()) return 0;
    const std::size_t k = std::min(v.size() - 1, static_cast<std::size_t>(p * v.size()));
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return v[k] / 1000.0;
}

bool loopbackUrl(const std::string& url, int& port) {
    const std::string prefix = "ws://";
    if (url.rfind(prefix, 0) != 0) return false;
    const std::string rest = url.substr(prefix.size());
    const auto colon = rest.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = rest.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost") return false;
    // atoi gives 0 for text that does not start with a number, which the range check refuses.
    port = std::atoi(rest.c_str() + colon + 1);
    return port > 0 && port < 65536;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = parse(argc, argv);
    if (!parsed) {
        std::cerr << "tarvenon-loadtest: bad arguments\n" << usage;
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    // The limit is raised before the server is started, so a child started here inherits it. If it
    // cannot be read, r stays zero and the check below refuses the run.
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
    // A descriptor for each client and each sign-up connection, and 64 to spare: the defaults need
    // 1000 + 128 + 64 = 1192.
    if (r.rlim_cur < static_cast<rlim_t>(parsed->clients + parsed->httpConnections + 64)) {
        std::cerr << "tarvenon-loadtest: " << parsed->clients << " clients need more descriptors"
                  << " than the limit of " << r.rlim_cur << "\n";
        return 2;
    }

    Load load;
    load.opt = *parsed;
    char id[8];
    // Six hex digits and the terminator fill 7 of the 8 bytes. The random id keeps user names from
    // clashing with those of earlier runs on the same server.
    std::snprintf(id, sizeof id, "%06x", static_cast<unsigned>(std::random_device{}() & 0xffffff));
    load.runId = id;
    // An early return from here on still stops the server, through the destructor.
    ServerChild child;
    if (load.opt.server.empty()) {
        // The server binary is looked for beside this program, whatever the working directory is.
        const fs::path self = fs::read_symlink("/proc/self/exe");
        if (!child.start((self.parent_path() / "tarvenon-server").string())) return 1;
        load.port = child.port;
        load.serverPid = child.pid;
    } else {
        if (!loopbackUrl(load.opt.server, load.port)) {
            std::cerr << "tarvenon-loadtest: --server takes ws://127.0.0.1:PORT (loopback only)\n";
            return 2;
        }
        load.serverPid = load.opt.serverPid;
    }

    std::cerr << "tarvenon-loadtest: " << load.opt.clients << " clients, " << load.opt.clients / 2
              << " rooms, " << load.opt.rate << " texts/s for " << load.opt.seconds
              << " s against port " << load.port << "\n";
    load.deadline.expires_after(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(load.opt.setupSeconds)));
    // If the bound is reached while pairing, the exchange starts with the clients that are there;
    // during sign-up there is nothing to measure, so the loop stops.
    load.deadline.async_wait([&load](tarvenon::net::error_code ec) {
        if (ec || load.measuring) return;
        std::cerr << "  set-up bound reached in " << load.phase << "\n";
        if (load.phase == "connect and pair")
            load.startMeasuring();
        else
            load.ioc.stop();
    });
    load.startSignUps();
    // The exchange stops itself; this only bounds a run whose set-up hangs.
    std::thread guard([&load] {
        // With the defaults this is 180 + 10 + 30 = 220 seconds. The thread looks at the loop
        // every 100 ms, so join() returns soon after a normal end.
        const auto limit =
            std::chrono::duration<double>(load.opt.setupSeconds + load.opt.seconds + 30);
        const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(limit);
        while (!load.ioc.stopped() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        load.ioc.stop();
    });
    load.ioc.run();
    guard.join();

    // measured stays 0 when the exchange was not reached, hence the test before dividing.
    const double rate = load.measured > 0 ? load.delivered / load.measured : 0;
    const std::uint64_t expected = load.sent * 2;
    const double p50 = percentile(load.latencyUs, 0.50);
    const double p99 = percentile(load.latencyUs, 0.99);
    const double pmax =
        load.latencyUs.empty()
            ? 0
            : *std::max_element(load.latencyUs.begin(), load.latencyUs.end()) / 1000.0;
    std::printf("clients            %d (signed up %d, connected %d, in rooms %d)\n",
                load.opt.clients, load.signedUp, load.connected, load.joined);
    std::printf("connections held   %d\n", load.held);
    std::printf("texts sent         %llu in %.1f s\n", static_cast<unsigned long long>(load.sent),
                load.measured);
    std::printf("delivered          %llu of %llu (%.0f a second over the sending time)\n",
                static_cast<unsigned long long>(load.delivered),
                static_cast<unsigned long long>(expected), rate);
    std::printf("delivery time      p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", p50, p99, pmax);
    if (load.rssKb >= 0)
        std::printf("server memory      %.1f MB resident (peak %.1f MB)\n", load.rssKb / 1024.0,
                    load.peakKb / 1024.0);
    else
        std::printf("server memory      unknown (give --server-pid)\n");
    child.stop();
    // Success needs every requested client still connected when sending ended and at least one
    // text sent. Texts that did not arrive show in the report but do not change the exit code.
    return load.held == load.opt.clients && load.sent > 0 ? 0 : 1;
}
