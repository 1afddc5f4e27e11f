#pragma once
// The real-time room client: one WebSocket to our server's room service (docs/protocol.md),
// opened with the back-end session's token; the server names the user. Everything runs on
// the network loop that pump() polls, and answers and notifications are delivered from
// pump(), which start-up runs once a frame; the immediate refusals come at once. A
// connection that is lost (the server gone, a socket error, the server closing) is reported
// as a disconnect done with code 0, and a connect that fails as a connect done with a code
// other than 0.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "services/serveraddress.h"

namespace tarvenon::net {
class Loop;
class Operation;
class WebSocket;
}  // namespace tarvenon::net

namespace tarvenon::services {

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
    // An open connection broke (the server gone, a socket error, no answer to pings); its
    // disconnect done follows at once.
    std::function<void(const std::string& why)> onConnectionLost;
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

// Codes of a connect or disconnect done other than the service's own.
namespace roomcode {
inline constexpr int kRefused = 1;      // a connection is open or on its way, or none is open
inline constexpr int kUnreachable = 2;  // no server, no answer, or the connection broke
inline constexpr int kNoSession = 3;    // no session token, or the server did not take it
}  // namespace roomcode

class RoomClient {
  public:
    // Without a loop the client makes one of its own.
    explicit RoomClient(std::shared_ptr<net::Loop> loop = nullptr);
    ~RoomClient();
    RoomClient(const RoomClient&) = delete;
    RoomClient& operator=(const RoomClient&) = delete;

    void initialize(std::string appKey, std::string secretKey);
    bool isInitialized() const { return initialized_; }
    // Replaces each listener that `l` holds; the others stay.
    void setListeners(RoomListeners l);

    // The server to reach; without one every connect fails.
    void useServer(std::optional<ServerAddress> server) { server_ = std::move(server); }
    const std::optional<ServerAddress>& server() const { return server_; }
    // Where a connect takes the session token from.
    void useTokenSource(std::function<std::string()> token) { token_ = std::move(token); }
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
    void disconnect();
    bool isConnected() const { return state_ == State::connected; }
    bool isConnecting() const { return state_ == State::connecting; }
    // A disconnect is under way: its done comes once the close has gone out.
    bool isClosing() const { return state_ == State::closing; }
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

    // A test's own room in place of the server: sends go here, and receive() hands a message
    // on at the next pump.
    std::function<bool(const std::string& text)> transport;
    void receive(const std::string& sender, const std::string& text);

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
    bool post(const std::string& op, nlohmann::json message, bool answered);
    void upgraded(int httpStatus, const std::string& why);
    void opened(const std::string& user);
    void failed(int code, const std::string& why);
    void ended(bool clean, const std::string& why);
    void take(const std::string& text);
    void dispatch(const nlohmann::json& message);
    void dropConnection();

    std::shared_ptr<net::Loop> loop_;
    bool initialized_ = false;
    std::string appKey_, secretKey_;  // never logged
    std::optional<ServerAddress> server_;
    std::function<std::string()> token_;
    std::chrono::milliseconds timeout_{10000};
    std::chrono::milliseconds idleTimeout_{75000};
    std::function<void(const std::string&)> log_;
    RoomListeners listeners_;
    std::shared_ptr<Events> events_;
    std::shared_ptr<net::WebSocket> socket_;
    std::shared_ptr<net::Operation> deadline_;  // of the opening, up to "connected"
    unsigned generation_ = 0;                   // of the socket whose events count
    int pumps_ = 0;
    State state_ = State::disconnected;
    std::string user_;
    std::string room_;  // the room this client is a member of, or empty
    int awaiting_ = 0;
    int ownInFlight_ = 0;
    long received_ = 0;
};

}  // namespace tarvenon::services
