// The server's handling of what clients send: lines of room messages from three connections
// ("0" to "2" then the text), closes ("x" and the connection), the clock moving ("t" and a
// number of seconds) and back-end requests ("b", a route number, then the body).
// Every answer must be one JSON object of the protocol's form, a peer text must carry its
// sender's session name whatever the text says, and a refused request must name its code.

#include <sodium.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "server/backendapi.h"
#include "server/roomservice.h"
#include "support.h"
#include "support/manualclock.h"

namespace {

using nlohmann::json;
using tarvenon::fuzz::require;
namespace server = tarvenon::server;

struct Member : server::RoomMember {
    explicit Member(std::string name) : name_(std::move(name)) {}
    const std::string& userName() const override { return name_; }
    const std::string& peerAddress() const override { return address_; }
    void deliver(std::shared_ptr<const std::string> message) override {
        const json m = json::parse(*message, nullptr, false);
        require(m.is_object() && m.contains("ev") && m["ev"].is_string(),
                "an answer that is not an event: " + *message);
        if (m["ev"] == "peerUpdate" || m["ev"] == "chat")
            require(m.value("sender", "") == "alice" || m.value("sender", "") == "bob" ||
                        m.value("sender", "") == "carol",
                    "a text under a name no session has: " + *message);
        if (m.contains("code"))
            require(m["code"].is_number_integer(), "a code that is no number: " + *message);
    }

  private:
    std::string name_;
    std::string address_ = "127.0.0.1";
};

const char* const kRoutes[] = {
    "users/create",     "users/authenticate", "users/get",      "users/list",
    "users/delete",     "sessions/end",       "documents/find", "documents/insert",
    "documents/update", "documents/delete",   "buddies/send",   "buddies/requests",
    "buddies/accept",   "buddies/friends",    "no/such/route",
};

server::BackendApi& backend() {
    static std::unique_ptr<server::BackendApi> api = [] {
        server::BackendOptions o;
        o.opsLimit = crypto_pwhash_OPSLIMIT_MIN;
        o.memLimit = crypto_pwhash_MEMLIMIT_MIN;
        return server::openBackend(tarvenon::fuzz::freshFolder().string(), o);
    }();
    return *api;
}

void request(const std::string& line) {
    if (line.size() < 2) return;
    const std::size_t route = static_cast<unsigned char>(line[1]) % std::size(kRoutes);
    json body = json::parse(line.substr(2), nullptr, false);
    // The network layer answers anything but an object itself.
    if (!body.is_object()) return;
    std::string token;
    if (auto t = body.find("token"); t != body.end() && t->is_string()) token = *t;
    const server::ApiResponse r = backend().handle({kRoutes[route], body, token, "127.0.0.1"});
    require(r.status >= 200 && r.status < 600, "a status out of range");
    require(r.body.is_object(), "an answer that is not an object");
    if (r.status != 200)
        require(r.body.contains("error") && r.body["error"].contains("code") &&
                    r.body["error"]["code"].is_number_integer(),
                "a refusal without its code: " + r.body.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvenon::testing::ManualClock clock;
    server::RoomService rooms(clock);
    std::vector<std::unique_ptr<Member>> members;
    for (const char* name : {"alice", "bob", "carol"}) {
        members.push_back(std::make_unique<Member>(name));
        rooms.connect(*members.back());
    }
    std::istringstream in(tarvenon::fuzz::asText(data, size));
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        if (line[0] == 'b') {
            request(line);
        } else if (line[0] >= '0' && line[0] <= '2') {
            rooms.receive(*members[static_cast<std::size_t>(line[0] - '0')],
                          std::string_view(line).substr(1));
        } else if (line[0] == 'x' && line.size() > 1 && line[1] >= '0' && line[1] <= '2') {
            rooms.disconnect(*members[static_cast<std::size_t>(line[1] - '0')]);
        } else if (line[0] == 't' && line.size() > 1 && line[1] >= '0' && line[1] <= '9') {
            clock.advance(std::chrono::seconds(line[1] - '0'));
        }
        clock.settle();
    }
    for (auto& m : members) rooms.disconnect(*m);
    rooms.shutdown();
    clock.settle();
    return 0;
}
