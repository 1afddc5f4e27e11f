#pragma once
// The back-end client: users, document storage and buddy lists of our back-end service
// (services/backendservice.h). Every operation takes a handler of which exactly one function
// runs, once, from pump(), which start-up runs once a frame. A request that the client
// refuses (blank or malformed parameters) or that cannot reach a service fails the same way,
// without an application code. One set of extra headers goes with every request until it
// is set again. The session of the last log-in is kept in a file of the documents folder, so
// it outlives the run as the stored user name does.

#include <deque>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/files.h"
#include "services/backendservice.h"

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

    void setDebugLogging(bool on) { debugLogging_ = on; }
    bool debugLogging() const { return debugLogging_; }
    void initialize(std::string appKey, std::string secretKey);
    bool isInitialized() const { return initialized_; }
    // The user and storage services the player-data module builds on.
    void buildUserService() { userService_ = true; }
    void buildStorageAndBuddyServices() { storageService_ = true; }
    bool hasUserService() const { return userService_; }
    bool hasStorageService() const { return storageService_; }

    // The service the requests go to; without one every request fails as unreachable.
    void connect(std::shared_ptr<BackendService> service) { service_ = std::move(service); }
    const std::shared_ptr<BackendService>& service() const { return service_; }
    // Keeps the session in that folder from now on and takes up the one stored there.
    void useSessionFile(platform::Files& files);

    std::string currentUserName;
    std::string sessionId;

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
    void deleteUser(const std::string& userName, BackendHandler<bool> h);
    void listAllUsers(BackendHandler<std::vector<BackendUser>> h);
    // Ends this client's session at once.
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

    // Delivers the answers of the requests sent before the last pump, so an answer always
    // comes at least one frame after its request.
    void pump();
    size_t pendingAnswers() const { return pending_.size(); }

    // Refusals before sending: a text naming the bad parameter, or nothing.
    static std::optional<std::string> blankParameter(const std::string& name,
                                                     const std::string& value);
    static bool isEmailAddress(const std::string& email);

  private:
    template <typename T>
    void answer(const std::string& operation, BackendHandler<T> h,
                std::function<BackendAnswer<T>(BackendService&)> call);
    template <typename T>
    void refuse(const std::string& operation, BackendHandler<T> h, std::string message);
    void keepSession(const BackendSession& s);
    void forgetSession();

    bool debugLogging_ = true;
    bool initialized_ = false;
    bool userService_ = false;
    bool storageService_ = false;
    std::string appKey_, secretKey_;  // kept for the requests; never logged
    std::shared_ptr<BackendService> service_;
    platform::Files* sessionFiles_ = nullptr;
    Headers headers_;
    std::vector<Sent> sent_;
    struct Pending {
        std::function<void()> deliver;
        bool ready = false;
    };
    std::deque<Pending> pending_;
};

}  // namespace tarvenon::services
