#pragma once
// The real-time room client: one WebSocket to our server's room service (docs/protocol.md),
// opened with the back-end session's token; the server names the user. Everything runs on
// the network loop that pump() polls, and answers and notifications are delivered from
// pump(), which start-up runs once a frame; the immediate refusals come at once. A
// connection that is lost (the server gone, a socket error, the server closing) is reported
// as lost, then as a disconnect done with code ok; a connect that fails as a connect done
// with another code.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/rooms.h"
#include "services/serveraddress.h"

namespace tarvenon::net {
class Loop;
class Operation;
}  // namespace tarvenon::net

namespace tarvenon::services {

struct RoomInfo {
    std::string id;
    std::string name;
    std::string owner;
    nlohmann::json properties = nlohmann::json::object();
};

// How a connect or a disconnect ended: the client's own codes, apart from the room
// service's (protocol::RoomCode), which only its answers carry.
enum class LinkCode {
    ok = 0,
    refused,      // a connection is open or on its way, or none is open
    unreachable,  // no server, no answer, or the connection broke
    noSession,    // no session token, or the server did not take it
};

// One listener per answer or notification; codes are ok (0) for success.
struct RoomListeners {
    using RoomCode = protocol::RoomCode;
    std::function<void(LinkCode code)> onConnect;
    std::function<void(LinkCode code)> onDisconnect;
    // An open connection broke (the server gone, a socket error, no answer to pings); its
    // disconnect done follows at once.
    std::function<void(const std::string& why)> onConnectionLost;
    std::function<void(RoomCode code, const std::vector<RoomInfo>& rooms)> onMatchedRooms;
    std::function<void(RoomCode code, const std::string& roomId, const std::string& name)>
        onRoomCreated;
    std::function<void(RoomCode code, const std::string& roomId)> onJoinedAndSubscribed;
    std::function<void(RoomCode code, const std::string& roomId)> onJoined;
    std::function<void(RoomCode code, const std::string& roomId)> onSubscribed;
    std::function<void(const std::string& sender, const std::string& text)> onPeerUpdate;
    std::function<void(const std::string& user, const std::string& roomId)> onUserJoined;
    std::function<void(const std::string& user, const std::string& roomId)> onUserLeft;
    std::function<void(RoomCode code)> onChatSent;
    std::function<void(const std::string& sender, const std::string& text,
                       const std::string& roomId, bool lobby)>
        onChatReceived;
};

// The connection to the room service as the client speaks over it: whole messages each way.
// Our server's WebSocket, unless the client is given links of the caller's own (tests that
// decide when each text arrives).
class RoomLink {
  public:
    struct Events {
        // The upgrade's HTTP status: 101 when the connection is open.
        std::function<void(int httpStatus, const std::string& why)> opened;
        std::function<void(std::string message)> received;
        // Closed as asked (`clean`), or broken.
        std::function<void(bool clean, const std::string& why)> ended;
    };
    virtual ~RoomLink() = default;
    virtual void send(std::string message) = 0;
    // Sends what is queued and closes; `ended` follows.
    virtual void close() = 0;
};
// Opens a link with the session token; its events come later, never during the call.
using RoomLinkMaker =
    std::function<std::unique_ptr<RoomLink>(const std::string& token, RoomLink::Events events)>;

class RoomClient {
  public:
    // Without a loop the client makes one of its own.
    explicit RoomClient(std::shared_ptr<net::Loop> loop = nullptr);
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    // Our server needs no application keys; the client counts as set up once given both.
    void initialize(const std::string& appKey, const std::string& secretKey);
    bool isInitialized() const { return initialized_; }
    // Replaces each listener that `l` holds; the others stay.
    void setListeners(RoomListeners l);

    // The server to reach; without one every connect fails.
    void useServer(std::optional<ServerAddress> server) { server_ = std::move(server); }
    const std::optional<ServerAddress>& server() const { return server_; }
    // Where a connect takes the session token from.
    void useTokenSource(std::function<std::string()> token) { token_ = std::move(token); }
    // Connects go through these links instead of our server's WebSocket.
    void useRoomLinks(RoomLinkMaker maker) { links_ = std::move(maker); }
    // How long a connect may take before it fails.
    void setTimeout(std::chrono::milliseconds t) { timeout_ = t; }
    // A connection without traffic is pinged after half of this and lost after all of it (a
    // server gone without a word, a machine that slept).
    void setIdleTimeout(std::chrono::milliseconds t) { idleTimeout_ = t; }
    // One console line per connection that failed or was lost; never a token.
    void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

    // The name is the caller's guess; the server names the user from the session. A connect
    // while a connection is open, being made or being closed is refused at once.
    void connect(const std::string& userName);
    // Done (onDisconnect) once the close has gone out.
    void disconnect();
    bool isConnected() const { return state_ == State::connected; }
    bool isConnecting() const { return state_ == State::connecting; }
    // A disconnect is under way: its done comes once the close has gone out.
    bool isClosing() const { return state_ == State::closing; }
    const std::string& userName() const { return user_; }
    void findRooms(const nlohmann::json& properties);
    // The server makes the session's user the owner.
    void createRoom(const std::string& name, int maxUsers, const nlohmann::json& properties,
                    int cleanUp);
    void joinAndSubscribe(const std::string& roomId);
    void join(const std::string& roomId);
    void subscribe(const std::string& roomId);
    // Sends to every member of this client's room, itself included; false when nothing went.
    bool sendToRoom(const std::string& text);
    void sendChat(const std::string& text);
    const std::string& roomId() const { return room_; }

    // Polls the network loop, then delivers what the service sent since the last pump.
    void pump();
    int pumpCount() const { return pumps_; }

    // What is still on its way: requests whose answer has not come, and texts of this client
    // that the room has not handed back yet. Peer texts received since the connect opened.
    int awaitingAnswers() const { return awaiting_; }
    int ownTextsInFlight() const { return ownInFlight_; }
    long textsReceived() const { return received_; }

  private:
    enum class State { disconnected, connecting, connected, closing };
    struct Events;
    void later(std::function<void()> fn);
    // Runs `fn` at the next pump while the connection it was made for is still this
    // client's.
    std::function<void(std::function<void()>)> forThisConnection();
    bool post(std::string_view op, nlohmann::json message, bool answered);
    void upgraded(int httpStatus, const std::string& why);
    void opened(const std::string& user);
    void failed(LinkCode code, const std::string& why);
    void ended(bool clean, const std::string& why);
    void take(const std::string& text);
    void dispatch(const nlohmann::json& message);
    // The events of an open connection, one each.
    void matchedRooms(const nlohmann::json& m);
    void roomCreated(const nlohmann::json& m);
    void joinedAndSubscribed(const nlohmann::json& m);
    void joined(const nlohmann::json& m);
    void subscribed(const nlohmann::json& m);
    void peerUpdate(const nlohmann::json& m);
    void chat(const nlohmann::json& m);
    void chatSent(const nlohmann::json& m);
    void userJoined(const nlohmann::json& m);
    void userLeft(const nlohmann::json& m);
    void refused(const nlohmann::json& m);
    void answered();
    void dropConnection();

    std::shared_ptr<net::Loop> loop_;
    bool initialized_ = false;
    std::optional<ServerAddress> server_;
    std::function<std::string()> token_;
    RoomLinkMaker links_;
    std::chrono::milliseconds timeout_{10000};
    std::chrono::milliseconds idleTimeout_{75000};
    std::function<void(const std::string&)> log_;
    RoomListeners listeners_;
    std::shared_ptr<Events> events_;
    std::unique_ptr<RoomLink> link_;
    std::shared_ptr<net::Operation> deadline_;  // of the opening, up to "connected"
    unsigned generation_ = 0;                   // of the link whose events count
    int pumps_ = 0;
    State state_ = State::disconnected;
    std::string user_;
    std::string room_;  // the room this client is a member of, or empty
    int awaiting_ = 0;
    int ownInFlight_ = 0;
    long received_ = 0;
};

}  // namespace tarvenon::services
