#include "support/fakeroom.h"

namespace tarvenon::testing {

void FakeRoom::join(services::RoomClient& client, std::string name) {
    client.transport = [this, name](const std::string& text) {
        line_.push_back({name, text});
        sent.push_back({name, text});
        return true;
    };
    members_.push_back({&client, std::move(name)});
}

bool FakeRoom::deliverOne() {
    if (line_.empty()) return false;
    const Message m = line_.front();
    line_.pop_front();
    for (auto& member : members_) {
        member.client->receive(m.sender, m.text);
        member.client->pump();
    }
    return true;
}

int FakeRoom::deliverAll() {
    int n = 0;
    while (deliverOne()) ++n;
    return n;
}

}  // namespace tarvenon::testing
