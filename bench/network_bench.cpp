// The frame cost of the game's network pump (the back-end and room clients on one loop) with
// a room connection open to our server, a child process on a free loopback port: idle, in
// the frame that takes up the other member's text, and in the frame that sends one.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "net/loop.h"
#include "services/backendclient.h"
#include "services/roomclient.h"
#include "support/serverprocess.h"

namespace tarvenon::services {
namespace {

using Clock = std::chrono::steady_clock;

// A signed-up user's two clients on one loop, connected to the room service.
struct Device {
    Device(const testing::ServerProcess& server, const std::string& name) {
        const auto address = *ServerAddress::parse(server.wsUrl()).value;
        backend.useServer(address);
        room.useServer(address);
        room.useTokenSource([this] { return backend.sessionId; });
        backend.createUser(name, "pw-" + name, name + "@example.com", {});
        wait([&] { return backend.pendingAnswers() == 0 && !backend.sessionId.empty(); });
        RoomListeners l;
        l.onConnect = [this](services::LinkCode code) {
            connected = code == services::LinkCode::ok;
        };
        l.onRoomCreated = [this](protocol::RoomCode, const std::string& id, const std::string&) {
            created = id;
        };
        l.onJoinedAndSubscribed = [this](protocol::RoomCode code, const std::string&) {
            joined = code == protocol::RoomCode::ok;
        };
        l.onPeerUpdate = [this](const std::string&, const std::string&) { ++texts; };
        room.setListeners(std::move(l));
        room.connect(name);
        wait([&] { return connected; });
    }
    std::string createRoom() {
        room.createRoom("bench room", 2, {{"bench", true}}, 15);
        wait([&] { return !created.empty(); });
        return created;
    }
    void join(const std::string& id) {
        room.joinAndSubscribe(id);
        wait([&] { return joined; });
    }
    void pump() {
        backend.pump();
        room.pump();
    }
    template <typename F>
    void wait(F done) {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (Clock::now() > end) throw std::runtime_error("the server did not answer in time");
            pump();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    std::shared_ptr<net::Loop> loop = std::make_shared<net::Loop>();
    BackendClient backend{loop};
    RoomClient room{loop};
    bool connected = false, joined = false;
    std::string created;
    long texts = 0;
};

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_NetworkPumpIdleConnection(benchmark::State& state) {
    testing::ServerProcess server;
    Device d(server, "ann");
    d.join(d.createRoom());
    for (auto _ : state) d.pump();
    state.counters["connected"] = d.room.isConnected() ? 1 : 0;
}
BENCHMARK(BM_NetworkPumpIdleConnection)->Unit(benchmark::kMicrosecond);

// Only the receiver's pump is timed: the loop's poll, then the pump that delivers. The server's
// rate limit (50 texts a second per connection) sets the pace: one text each 25 ms.
void BM_NetworkPumpTakingUpAPeerText(benchmark::State& state) {
    testing::ServerProcess server;
    Device receiver(server, "ann"), sender(server, "bob");
    const std::string room = receiver.createRoom();
    receiver.join(room);
    sender.join(room);
    double socketTime = 0, deliveryTime = 0;
    std::vector<double> frames;
    for (auto _ : state) {
        sender.room.sendToRoom("3575517");
        const auto next = Clock::now() + std::chrono::milliseconds(25);
        while (Clock::now() < next) {
            sender.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const auto t0 = Clock::now();
        receiver.loop->poll();
        const auto t1 = Clock::now();
        receiver.pump();
        const auto t2 = Clock::now();
        socketTime += seconds(t1 - t0);
        deliveryTime += seconds(t2 - t1);
        frames.push_back(seconds(t2 - t0));
        state.SetIterationTime(seconds(t2 - t0));
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_us"] = frames[frames.size() / 2] * 1e6;
    state.counters["fastest_us"] = frames.front() * 1e6;
    // Where the time goes: reading the socket (Asio, Beast and the kernel), and handing the
    // text to the listener (the client's own work).
    const double n = static_cast<double>(state.iterations());
    state.counters["socket_us"] = socketTime * 1e6 / n;
    state.counters["delivery_us"] = deliveryTime * 1e6 / n;
    state.counters["texts"] = static_cast<double>(receiver.texts);
}
BENCHMARK(BM_NetworkPumpTakingUpAPeerText)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(100)
    ->UseManualTime();

// The frame that sends one text (a move request) and takes up the echo of the one before.
// The send is a socket write on this thread; on loopback the kernel's delivery to the server
// runs inside it.
void BM_NetworkFrameSendingAText(benchmark::State& state) {
    testing::ServerProcess server;
    Device d(server, "ann");
    d.join(d.createRoom());
    auto next = Clock::now();
    for (auto _ : state) {
        next += std::chrono::milliseconds(25);
        std::this_thread::sleep_until(next);
        const auto t0 = Clock::now();
        d.room.sendToRoom("3575517");
        d.pump();
        state.SetIterationTime(seconds(Clock::now() - t0));
    }
    d.wait([&] { return d.room.ownTextsInFlight() == 0; });
    state.counters["echoed"] = static_cast<double>(d.texts);
}
BENCHMARK(BM_NetworkFrameSendingAText)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(100)
    ->UseManualTime();

}  // namespace
}  // namespace tarvenon::services
