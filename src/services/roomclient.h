#pragma once
// The real-time room client. The hosted room service is not reachable from here, so the
// client talks to a room hub of our own (services/roomhub.h) when one is attached, and is
// offline otherwise: a connect then fails cleanly. Answers and notifications are delivered
// from pump(), which start-up runs once a frame; the immediate refusals come at once.

#include <deque>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tarvenon::services {

class RoomHub;

struct RoomInfo {
    std::string id;
    std::string name;
    std::string owner;
    nlohmann::json properties = nlohmann::json::object();
};

// One listener per answer or notification; codes are 0 for success.
struct RoomListeners {
    std::function<void(int code)> onConnect;
    std::function<void(int code)> onDisconnect;
    std::function<void(int code, const std::vector<RoomInfo>& rooms)> onMatchedRooms;
    std::function<void(int code, const std::string& roomId, const std::string& name)> onRoomCreated;
    std::function<void(int code, const std::string& roomId)> onJoinedAndSubscribed;
    std::function<void(int code, const std::string& roomId)> onJoined;
    std::function<void(int code, const std::string& roomId)> onSubscribed;
    std::function<void(const std::string& sender, const std::string& text)> onPeerUpdate;
    std::function<void(const std::string& user, const std::string& roomId)> onUserJoined;
    std::function<void(const std::string& user, const std::string& roomId)> onUserLeft;
    std::function<void(int code)> onChatSent;
    std::function<void(const std::string& sender, const std::string& text,
                       const std::string& roomId, bool lobby)>
        onChatReceived;
};

class RoomClient {
  public:
    RoomClient() = default;
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    void initialize(std::string appKey, std::string secretKey);
    bool isInitialized() const { return initialized_; }
    // Replaces each listener that `l` holds; the others stay.
    void setListeners(RoomListeners l);

    // The room service this client reaches; none leaves it offline.
    void useHub(RoomHub* hub);

    void connect(const std::string& userName);
    void disconnect();
    bool isConnected() const { return state_ == State::connected; }
    const std::string& userName() const { return user_; }
    void findRooms(const nlohmann::json& properties);
    void createRoom(const std::string& name, const std::string& owner, int maxUsers,
                    const nlohmann::json& properties, int cleanUp);
    void joinAndSubscribe(const std::string& roomId);
    void join(const std::string& roomId);
    void subscribe(const std::string& roomId);
    // Sends to every member of this client's room, itself included; false when nothing went.
    bool sendToRoom(const std::string& text);
    void sendChat(const std::string& text);
    const std::string& roomId() const { return room_; }

    // A test's own room in place of the hub: sends go here, and receive() hands a message on
    // at the next pump.
    std::function<bool(const std::string& text)> transport;
    void receive(const std::string& sender, const std::string& text);

    // Delivers what the service answered since the last pump.
    void pump();
    int pumpCount() const { return pumps_; }

  private:
    friend class RoomHub;
    enum class State { disconnected, connecting, connected };
    void later(std::function<void()> fn) { pending_.push_back(std::move(fn)); }
    // From the hub: queued for the next pump.
    void hubPeerUpdate(const std::string& roomId, const std::string& sender,
                       const std::string& text);
    void hubChat(const std::string& roomId, const std::string& sender, const std::string& text);
    void hubUserJoined(const std::string& user, const std::string& roomId);
    void hubUserLeft(const std::string& user, const std::string& roomId);
    void hubGone() { hub_ = nullptr; }
    bool fromMember(const std::string& roomId, const std::string& sender) const;
    void enterRoom(const std::string& roomId, std::vector<std::string> members);

    bool initialized_ = false;
    std::string appKey_, secretKey_;  // never logged
    RoomListeners listeners_;
    std::deque<std::function<void()>> pending_;
    int pumps_ = 0;
    RoomHub* hub_ = nullptr;
    State state_ = State::disconnected;
    std::string user_;
    std::string room_;                  // the room this client is a member of, or empty
    std::vector<std::string> members_;  // that room's members as this client last heard
};

}  // namespace tarvenon::services
