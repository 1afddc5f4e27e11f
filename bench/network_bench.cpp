// The frame cost of the game's network pump (back-end and room clients on one loop) with a
// room connection open to our server, a child process on a free loopback port: idle, and
// with one peer text sent and handed back every frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "services/backendclient.h"
#include "services/netloop.h"
#include "services/roomclient.h"
#include "support/serverprocess.h"

namespace tarvenon::services {
namespace {

// A signed-up user's clients in a room of its own, as the game holds them during a match.
struct OpenRoom {
    OpenRoom() {
        const auto address = *ServerAddress::parse(server.wsUrl()).value;
        backend.useServer(address);
        room.useServer(address);
        room.useTokenSource([this] { return backend.sessionId; });
        backend.createUser("bench", "bench-pw", "bench@example.com", {});
        wait([&] { return backend.pendingAnswers() == 0; });
        RoomListeners l;
        l.onConnect = [this](int code) { connected = code == 0; };
        l.onRoomCreated = [this](int, const std::string& id, const std::string&) {
            room.joinAndSubscribe(id);
        };
        l.onJoinedAndSubscribed = [this](int code, const std::string&) { joined = code == 0; };
        l.onPeerUpdate = [this](const std::string&, const std::string&) { ++echoes; };
        room.setListeners(std::move(l));
        room.connect("bench");
        wait([&] { return connected; });
        room.createRoom("bench room", "bench", 2, {{"bench", true}}, 15);
        wait([&] { return joined; });
    }
    void pump() {
        backend.pump();
        room.pump();
    }
    template <typename F>
    void wait(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                throw std::runtime_error("the server did not answer in time");
            pump();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    testing::ServerProcess server;
    std::shared_ptr<NetLoop> loop = std::make_shared<NetLoop>();
    BackendClient backend{loop};
    RoomClient room{loop};
    bool connected = false, joined = false;
    long echoes = 0;
};

void BM_NetworkPumpIdleConnection(benchmark::State& state) {
    OpenRoom r;
    for (auto _ : state) r.pump();
    state.counters["connected"] = r.room.isConnected() ? 1 : 0;
}
BENCHMARK(BM_NetworkPumpIdleConnection)->Unit(benchmark::kMicrosecond);

// Each frame sends one text to the room and takes up whatever has come back; the server's
// rate limit (50 a second) paces the frames to a real 60 a second.
void BM_NetworkPumpOneTextPerFrame(benchmark::State& state) {
    OpenRoom r;
    auto next = std::chrono::steady_clock::now();
    for (auto _ : state) {
        r.room.sendToRoom("3575517");
        r.pump();
        state.PauseTiming();
        next += std::chrono::microseconds(25000);
        std::this_thread::sleep_until(next);
        state.ResumeTiming();
    }
    r.wait([&] { return r.room.ownTextsInFlight() == 0; });
    state.counters["echoed"] = static_cast<double>(r.echoes);
}
BENCHMARK(BM_NetworkPumpOneTextPerFrame)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
}  // namespace tarvenon::services
