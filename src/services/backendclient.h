#pragma once
// The back-end client: users, document storage and buddy lists of our server's back-end
// service, over HTTP with JSON bodies (docs/protocol.md). Every operation takes a handler of
// which exactly one function runs, once, from pump(), which start-up runs once a frame; the
// requests themselves run on the network loop that pump() polls, so no frame waits on them.
// A request that the client refuses (blank or malformed parameters), that cannot reach the
// server or that times out fails the same way, without an application code. One set of extra
// headers goes with every request until it is set again. The session token of the last
// log-in is kept in a file of the documents folder that only the game may read, so it
// outlives the run as the stored user name does.

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "services/backendtypes.h"
#include "services/serveraddress.h"

namespace tarvenon::net {
class Loop;
}

namespace tarvenon::services {

template <typename T>
struct BackendHandler {
    std::function<void(const T&)> onSuccess;
    std::function<void(const BackendError&)> onFailure;
};

class BackendClient {
  public:
    static constexpr const char* kSessionFile = "backendSession.json";
    static constexpr const char* kNetworkMessage = "Please check your network connection";

    // Without a loop the client makes one of its own.
    explicit BackendClient(std::shared_ptr<net::Loop> loop = nullptr);
    ~BackendClient();
    BackendClient(const BackendClient&) = delete;
    BackendClient& operator=(const BackendClient&) = delete;

    void setDebugLogging(bool on) { debugLogging_ = on; }
    bool debugLogging() const { return debugLogging_; }
    // Our server needs no application keys; the client counts as set up once given both.
    void initialize(const std::string& appKey, const std::string& secretKey);
    bool isInitialized() const { return initialized_; }
    // The user and storage services the player-data module builds on.
    void buildUserService() { userService_ = true; }
    void buildStorageAndBuddyServices() { storageService_ = true; }
    bool hasUserService() const { return userService_; }
    bool hasStorageService() const { return storageService_; }

    // The server the requests go to; without one every request fails as unreachable.
    void useServer(std::optional<ServerAddress> server) { server_ = std::move(server); }
    const std::optional<ServerAddress>& server() const { return server_; }
    // How long a request may take before it fails as unreachable.
    void setTimeout(std::chrono::milliseconds t) { timeout_ = t; }
    // One console line per request that did not reach the server; never a token.
    void setLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }
    // Keeps the session in that folder from now on and takes up the one stored there; a
    // stored session that cannot be read is kept aside, with a console line.
    void useSessionFile(platform::Files& files);
    // Runs when the server refuses this client's session (unknown, expired or revoked) on a
    // request made with it; the session is forgotten by then. Before the request's handler.
    void setSessionRefused(std::function<void()> fn) { sessionRefused_ = std::move(fn); }

    std::string currentUserName;
    std::string sessionId;  // the session token; empty when none

    // Replaces the whole set; it goes with every later request of every service.
    void setExtraHeaders(Headers headers) { headers_ = std::move(headers); }
    const Headers& extraHeaders() const { return headers_; }
    // What each request sent: its operation and the headers in force.
    struct Sent {
        std::string operation;
        Headers headers;
    };
    const std::vector<Sent>& sentRequests() const { return sent_; }

    // Users. A successful create or authenticate opens this client's session.
    void createUser(const std::string& userName, const std::string& password,
                    const std::string& email, BackendHandler<BackendUser> h);
    void authenticate(const std::string& nameOrEmail, const std::string& password,
                      BackendHandler<BackendUser> h);
    void getUser(const std::string& userName, BackendHandler<BackendUser> h);
    // A success also ends this client's session: the server has revoked it.
    void deleteUser(const std::string& userName, BackendHandler<bool> h);
    void listAllUsers(BackendHandler<std::vector<BackendUser>> h);
    // Forgets the session at once (its file goes) and asks the server to revoke it.
    void endSession();

    // Documents.
    void findByKeyValue(const std::string& db, const std::string& collection,
                        const std::string& key, const nlohmann::json& value,
                        BackendHandler<std::vector<BackendDocument>> h);
    void insert(const std::string& db, const std::string& collection, const nlohmann::json& content,
                BackendHandler<BackendDocument> h);
    void updateByKeyValue(const std::string& db, const std::string& collection,
                          const std::string& key, const nlohmann::json& value,
                          const nlohmann::json& content,
                          BackendHandler<std::vector<BackendDocument>> h);
    void deleteByKeyValue(const std::string& db, const std::string& collection,
                          const std::string& key, const nlohmann::json& value,
                          BackendHandler<bool> h);

    // Buddy lists.
    void sendFriendRequest(const std::string& userName, const std::string& buddy,
                           const std::string& message, BackendHandler<BuddyRecord> h);
    void getFriendRequests(const std::string& userName, BackendHandler<std::vector<BuddyRecord>> h);
    void acceptFriendRequest(const std::string& userName, const std::string& buddy,
                             BackendHandler<BuddyRecord> h);
    void getAllFriends(const std::string& userName, BackendHandler<std::vector<BuddyRecord>> h);

    // Polls the network loop, then delivers the answers that have come. A refusal made
    // before sending is delivered at the next pump, never during the request.
    void pump();
    // Requests still on their way (a revocation too) and answers not yet delivered.
    size_t pendingAnswers() const;

    // Refusals before sending: a text naming the bad parameter, or nothing.
    static std::optional<std::string> blankParameter(const std::string& name,
                                                     const std::string& value);
    static bool isEmailAddress(const std::string& email);

    // One HTTP exchange's outcome, as the wire gave it.
    struct Reply {
        bool reached = false;  // false: no answer came (unreachable, refused, timed out)
        int status = 0;
        std::string body;
        std::string problem;  // why it did not reach, for the console
    };

  private:
    struct State;
    // Sends POST /v1/ROUTE with the body (the extra headers added) and hands the answer,
    // parsed by `read`, to the handler from a later pump.
    template <typename T>
    void request(const std::string& operation, std::string_view route, nlohmann::json body,
                 BackendHandler<T> h, std::function<BackendAnswer<T>(const nlohmann::json&)> read,
                 bool withSession = true);
    template <typename T>
    void refuse(BackendHandler<T> h, std::string message);
    void exchange(std::string_view route, const std::string& body, const std::string& token,
                  std::function<void(Reply)> done);
    void record(const std::string& operation);
    void keepSession(const std::string& userName, const std::string& token);
    void forgetSession();
    void revoke(const std::string& token);
    // The server refused the session sent as `token`.
    void refused(const std::string& token);

    std::shared_ptr<net::Loop> loop_;
    bool debugLogging_ = true;
    bool initialized_ = false;
    bool userService_ = false;
    bool storageService_ = false;
    std::optional<ServerAddress> server_;
    std::chrono::milliseconds timeout_{10000};
    std::function<void(const std::string&)> log_;
    std::function<void()> sessionRefused_;
    platform::Files* sessionFiles_ = nullptr;
    Headers headers_;
    std::vector<Sent> sent_;
    // Shared with the exchanges on the loop, which may finish after this client is gone.
    std::shared_ptr<State> state_;
};

}  // namespace tarvenon::services
