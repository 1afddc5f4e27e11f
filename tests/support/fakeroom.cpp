/*
 * Carries room traffic in memory, between links that the clients own and one shared queue. A
 * client's send parses into the queue, and deliverOne takes the front message, hands it to each
 * live link and pumps that client. Members hold plain pointers to links, which the links clear on
 * destruction, so the room must outlive them.
 */
#include "support/fakeroom.h"

#include <nlohmann/json.hpp>

namespace tarvenon::testing {

using nlohmann::json;

// A member's link: what it sends for the room joins the room's line; the room answers the
// opening at once.
class FakeRoom::Link final : public services::RoomLink {
  public:
    Link(FakeRoom& room, std::string name, Events events)
        : room_(room), name_(std::move(name)), events_(std::move(events)) {}
    ~Link() override {
        for (auto& member : room_.members_)
            if (member.link == this) member.link = nullptr;
    }
    // Parsing without exceptions turns malformed text into a non-object, dropped here like any
    // other op. The sender is the link's own name, whatever the message says.
    void send(std::string message) override {
        const json m = json::parse(message, nullptr, false);
        if (!m.is_object() || m.value("op", "") != "send") return;
        const Message text{name_, m.value("text", "")};
        room_.line_.push_back(text);
        room_.sent.push_back(text);
    }
    void close() override { events_.ended(true, "closed"); }
    void hand(const Message& m) {
        events_.received(json{
            {"ev", "peerUpdate"},
            {"roomId", "fake"},
            {"sender", m.sender},
            {"text", m.text}}.dump());
    }
    void open() {
        events_.opened(101, "");
        events_.received(json{{"ev", "connected"}, {"user", name_}}.dump());
    }

  private:
    FakeRoom& room_;
    std::string name_;
    Events events_;
};

// The member is entered before connecting, because the link factory finds it by client address.
// Opening waits until connect has returned, when the client can already hold its link.
void FakeRoom::join(services::RoomClient& client, std::string name) {
    members_.push_back({&client, nullptr});
    client.useTokenSource([] { return std::string("a fake room's token"); });
    client.useRoomLinks([this, name, &client](const std::string&, services::RoomLink::Events e) {
        auto link = std::make_unique<Link>(*this, name, std::move(e));
        for (auto& member : members_)
            if (member.client == &client) member.link = link.get();
        return link;
    });
    client.connect(name);
    for (auto& member : members_)
        if (member.client == &client && member.link) member.link->open();
    client.pump();
}

bool FakeRoom::deliverOne() {
    if (line_.empty()) return false;
    // Copied and removed first, so a reply sent during a pump queues behind what already waits.
    const Message m = line_.front();
    line_.pop_front();
    for (auto& member : members_) {
        if (member.link) member.link->hand(m);
        member.client->pump();
    }
    return true;
}

// The count includes replies sent meanwhile; members that keep answering each other would keep
// this running.
int FakeRoom::deliverAll() {
    int n = 0;
    while (deliverOne()) ++n;
    return n;
}

}  // namespace tarvenon::testing
