#include "services/roomclient.h"

namespace tarvenon::services {

void RoomClient::initialize(std::string appKey, std::string secretKey) {
    appKey_ = std::move(appKey);
    secretKey_ = std::move(secretKey);
    initialized_ = !appKey_.empty() && !secretKey_.empty();
}

void RoomClient::connect(const std::string&) {
    // No service behind us: the answer, a failure, comes with the next pump.
    pending_.push_back([this] {
        if (listeners_.onConnect) listeners_.onConnect(false);
    });
}

void RoomClient::disconnect() {
    pending_.push_back([this] {
        if (listeners_.onDisconnect) listeners_.onDisconnect(false);
    });
}

bool RoomClient::sendToRoom(const std::string& text) {
    return transport ? transport(text) : false;
}

void RoomClient::receive(const std::string& sender, const std::string& text) {
    pending_.push_back([this, sender, text] {
        if (listeners_.onMessage) listeners_.onMessage(sender, text);
    });
}

void RoomClient::pump() {
    ++pumps_;
    auto batch = std::move(pending_);
    pending_.clear();
    for (auto& fn : batch) fn();
}

}  // namespace tarvenon::services
