#include "services/roomclient.h"

#include <algorithm>

#include "services/roomhub.h"

namespace tarvenon::services {

RoomClient::~RoomClient() {
    if (hub_) hub_->detach(this);
}

void RoomClient::initialize(std::string appKey, std::string secretKey) {
    appKey_ = std::move(appKey);
    secretKey_ = std::move(secretKey);
    initialized_ = !appKey_.empty() && !secretKey_.empty();
}

void RoomClient::setListeners(RoomListeners l) {
    auto take = [](auto& mine, auto& theirs) {
        if (theirs) mine = std::move(theirs);
    };
    take(listeners_.onConnect, l.onConnect);
    take(listeners_.onDisconnect, l.onDisconnect);
    take(listeners_.onMatchedRooms, l.onMatchedRooms);
    take(listeners_.onRoomCreated, l.onRoomCreated);
    take(listeners_.onJoinedAndSubscribed, l.onJoinedAndSubscribed);
    take(listeners_.onJoined, l.onJoined);
    take(listeners_.onSubscribed, l.onSubscribed);
    take(listeners_.onPeerUpdate, l.onPeerUpdate);
    take(listeners_.onUserJoined, l.onUserJoined);
    take(listeners_.onUserLeft, l.onUserLeft);
    take(listeners_.onChatSent, l.onChatSent);
    take(listeners_.onChatReceived, l.onChatReceived);
}

void RoomClient::useHub(RoomHub* hub) {
    if (hub_ == hub) return;
    if (hub_) hub_->detach(this);
    hub_ = hub;
    room_.clear();
    members_.clear();
    state_ = State::disconnected;
    if (hub_) hub_->attach(this);
}

void RoomClient::connect(const std::string& userName) {
    if (state_ != State::disconnected) {
        if (listeners_.onConnect) listeners_.onConnect(1);
        return;
    }
    state_ = State::connecting;
    user_ = userName;
    // Without a service to reach, the answer, a failure, comes with the next pump.
    later([this] {
        if (state_ != State::connecting) return;
        state_ = hub_ ? State::connected : State::disconnected;
        if (listeners_.onConnect) listeners_.onConnect(hub_ ? 0 : 2);
    });
}

void RoomClient::disconnect() {
    if (state_ != State::connected) {
        if (listeners_.onDisconnect) listeners_.onDisconnect(1);
        return;
    }
    if (hub_) hub_->leave(this);
    state_ = State::disconnected;
    room_.clear();
    members_.clear();
    later([this] {
        if (listeners_.onDisconnect) listeners_.onDisconnect(0);
    });
}

void RoomClient::findRooms(const nlohmann::json& properties) {
    if (!isConnected() || !hub_) return;
    auto rooms = hub_->find(properties);
    later([this, rooms] {
        if (listeners_.onMatchedRooms) listeners_.onMatchedRooms(0, rooms);
    });
}

void RoomClient::createRoom(const std::string& name, const std::string& owner, int maxUsers,
                            const nlohmann::json& properties, int cleanUp) {
    if (!isConnected() || !hub_) return;
    const std::string id = hub_->create(name, owner, maxUsers, properties, cleanUp);
    later([this, id, name] {
        if (listeners_.onRoomCreated) listeners_.onRoomCreated(0, id, name);
    });
}

void RoomClient::enterRoom(const std::string& roomId, std::vector<std::string> members) {
    room_ = roomId;
    members_ = std::move(members);
    members_.push_back(user_);
}

void RoomClient::joinAndSubscribe(const std::string& roomId) {
    if (!isConnected() || !hub_) return;
    std::vector<std::string> members;
    const int code = hub_->join(this, roomId, members);
    // The membership takes effect in the client at the pump, in order with what follows.
    later([this, code, roomId, members] {
        if (code == 0) enterRoom(roomId, members);
        if (listeners_.onJoinedAndSubscribed) listeners_.onJoinedAndSubscribed(code, roomId);
    });
}

void RoomClient::join(const std::string& roomId) {
    if (!isConnected() || !hub_) return;
    std::vector<std::string> members;
    const int code = hub_->join(this, roomId, members);
    later([this, code, roomId, members] {
        if (code == 0) enterRoom(roomId, members);
        if (listeners_.onJoined) listeners_.onJoined(code, roomId);
    });
}

void RoomClient::subscribe(const std::string& roomId) {
    if (!isConnected() || !hub_) return;
    // Joining already subscribes with our hub; the answer says whether this is our room.
    later([this, roomId] {
        if (listeners_.onSubscribed) listeners_.onSubscribed(roomId == room_ ? 0 : 1, roomId);
    });
}

bool RoomClient::sendToRoom(const std::string& text) {
    if (transport) return transport(text);
    if (!isConnected() || !hub_) return false;
    return hub_->send(this, text, false);
}

void RoomClient::sendChat(const std::string& text) {
    if (!isConnected() || !hub_) return;
    const int code = hub_->send(this, text, true) ? 0 : 1;
    later([this, code] {
        if (listeners_.onChatSent) listeners_.onChatSent(code);
    });
}

bool RoomClient::fromMember(const std::string& roomId, const std::string& sender) const {
    return !room_.empty() && roomId == room_ &&
           std::find(members_.begin(), members_.end(), sender) != members_.end();
}

void RoomClient::hubPeerUpdate(const std::string& roomId, const std::string& sender,
                               const std::string& text) {
    later([this, roomId, sender, text] {
        // Only what a member of our own room sent reaches the game.
        if (!fromMember(roomId, sender)) return;
        if (listeners_.onPeerUpdate) listeners_.onPeerUpdate(sender, text);
    });
}

void RoomClient::hubChat(const std::string& roomId, const std::string& sender,
                         const std::string& text) {
    later([this, roomId, sender, text] {
        if (!fromMember(roomId, sender)) return;
        if (listeners_.onChatReceived) listeners_.onChatReceived(sender, text, roomId, false);
    });
}

void RoomClient::hubUserJoined(const std::string& user, const std::string& roomId) {
    later([this, user, roomId] {
        if (roomId != room_) return;
        members_.push_back(user);
        if (listeners_.onUserJoined) listeners_.onUserJoined(user, roomId);
    });
}

void RoomClient::hubUserLeft(const std::string& user, const std::string& roomId) {
    later([this, user, roomId] {
        if (roomId != room_) return;
        auto it = std::find(members_.begin(), members_.end(), user);
        if (it != members_.end()) members_.erase(it);
        if (listeners_.onUserLeft) listeners_.onUserLeft(user, roomId);
    });
}

void RoomClient::receive(const std::string& sender, const std::string& text) {
    later([this, sender, text] {
        if (listeners_.onPeerUpdate) listeners_.onPeerUpdate(sender, text);
    });
}

void RoomClient::pump() {
    ++pumps_;
    auto batch = std::move(pending_);
    pending_.clear();
    for (auto& fn : batch) fn();
}

}  // namespace tarvenon::services
