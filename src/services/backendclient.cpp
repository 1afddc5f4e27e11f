#include "services/backendclient.h"

#include <regex>

namespace tarvenon::services {

using nlohmann::json;

namespace {
constexpr size_t kSentKept = 100;
}

void BackendClient::initialize(std::string appKey, std::string secretKey) {
    appKey_ = std::move(appKey);
    secretKey_ = std::move(secretKey);
    initialized_ = !appKey_.empty() && !secretKey_.empty();
}

std::optional<std::string> BackendClient::blankParameter(const std::string& name,
                                                         const std::string& value) {
    if (value.find_first_not_of(" \t\r\n") == std::string::npos)
        return "The parameter " + name + " is blank";
    return std::nullopt;
}

bool BackendClient::isEmailAddress(const std::string& email) {
    static const std::regex form(R"(^[^@\s]+@[^@\s]+\.[A-Za-z0-9]{2,4}$)");
    return std::regex_match(email, form);
}

template <typename T>
void BackendClient::refuse(const std::string& operation, BackendHandler<T> h, std::string message) {
    (void)operation;
    pending_.push_back({[h = std::move(h), message = std::move(message)] {
        if (h.onFailure) h.onFailure(BackendError{message, std::nullopt, 0, ""});
    }});
}

template <typename T>
void BackendClient::answer(const std::string& operation, BackendHandler<T> h,
                           std::function<BackendAnswer<T>(BackendService&)> call) {
    if (sent_.size() >= kSentKept) sent_.erase(sent_.begin());
    sent_.push_back({operation, headers_});
    if (!service_) {
        refuse(operation, std::move(h), kNetworkMessage);
        return;
    }
    // The service answers now; the handler hears of it at the next pump, as over a network.
    auto result = std::make_shared<BackendAnswer<T>>(call(*service_));
    pending_.push_back({[h = std::move(h), result] {
        if (auto* ok = std::get_if<T>(result.get())) {
            if (h.onSuccess) h.onSuccess(*ok);
        } else if (h.onFailure) {
            h.onFailure(std::get<BackendError>(*result));
        }
    }});
}

void BackendClient::pump() {
    // Requests that handlers send now wait for later pumps.
    std::vector<std::function<void()>> due;
    while (!pending_.empty() && pending_.front().ready) {
        due.push_back(std::move(pending_.front().deliver));
        pending_.pop_front();
    }
    for (auto& p : pending_) p.ready = true;
    for (auto& fn : due) fn();
}

// ---------------------------------------------------------------------------------------
// Session

void BackendClient::useSessionFile(platform::Files& files) {
    sessionFiles_ = &files;
    auto stored = files.loadJson(kSessionFile);
    if (stored.isError || !stored.value->is_object()) return;
    const json& s = *stored.value;
    if (s.contains("userName") && s["userName"].is_string() && s.contains("sessionId") &&
        s["sessionId"].is_string()) {
        currentUserName = s["userName"].get<std::string>();
        sessionId = s["sessionId"].get<std::string>();
    }
}

void BackendClient::keepSession(const BackendSession& s) {
    if (!sessionId.empty() && service_ && sessionId != s.sessionId) service_->endSession(sessionId);
    currentUserName = s.user.userName;
    sessionId = s.sessionId;
    if (sessionFiles_)
        sessionFiles_->saveJson(kSessionFile,
                                {{"userName", currentUserName}, {"sessionId", sessionId}});
}

void BackendClient::forgetSession() {
    currentUserName.clear();
    sessionId.clear();
    if (sessionFiles_) sessionFiles_->remove(kSessionFile);
}

void BackendClient::endSession() {
    if (service_ && !sessionId.empty()) service_->endSession(sessionId);
    forgetSession();
}

// ---------------------------------------------------------------------------------------
// Users

void BackendClient::createUser(const std::string& userName, const std::string& password,
                               const std::string& email, BackendHandler<BackendUser> h) {
    for (auto [name, value] : {std::pair{"userName", &userName}, std::pair{"password", &password},
                               std::pair{"email", &email}})
        if (auto bad = blankParameter(name, *value)) return refuse("createUser", h, *bad);
    if (!isEmailAddress(email))
        return refuse("createUser", h, "The parameter email is not an e-mail address");
    answer<BackendUser>("createUser", std::move(h),
                        [this, userName, password, email](BackendService& s) {
                            auto r = s.createUser(userName, password, email);
                            if (auto* ok = std::get_if<BackendSession>(&r)) {
                                keepSession(*ok);
                                return BackendAnswer<BackendUser>(ok->user);
                            }
                            return BackendAnswer<BackendUser>(std::get<BackendError>(r));
                        });
}

void BackendClient::authenticate(const std::string& nameOrEmail, const std::string& password,
                                 BackendHandler<BackendUser> h) {
    if (auto bad = blankParameter("userName", nameOrEmail)) return refuse("authenticate", h, *bad);
    if (auto bad = blankParameter("password", password)) return refuse("authenticate", h, *bad);
    answer<BackendUser>("authenticate", std::move(h),
                        [this, nameOrEmail, password](BackendService& s) {
                            auto r = s.authenticate(nameOrEmail, password, headers_);
                            if (auto* ok = std::get_if<BackendSession>(&r)) {
                                keepSession(*ok);
                                return BackendAnswer<BackendUser>(ok->user);
                            }
                            return BackendAnswer<BackendUser>(std::get<BackendError>(r));
                        });
}

void BackendClient::getUser(const std::string& userName, BackendHandler<BackendUser> h) {
    if (auto bad = blankParameter("userName", userName)) return refuse("getUser", h, *bad);
    answer<BackendUser>("getUser", std::move(h),
                        [userName](BackendService& s) { return s.getUser(userName); });
}

void BackendClient::deleteUser(const std::string& userName, BackendHandler<bool> h) {
    if (auto bad = blankParameter("userName", userName)) return refuse("deleteUser", h, *bad);
    answer<bool>("deleteUser", std::move(h), [this, userName](BackendService& s) {
        auto r = s.deleteUser(sessionId, userName);
        if (std::holds_alternative<bool>(r)) forgetSession();
        return r;
    });
}

void BackendClient::listAllUsers(BackendHandler<std::vector<BackendUser>> h) {
    answer<std::vector<BackendUser>>("listAllUsers", std::move(h),
                                     [this](BackendService& s) { return s.listUsers(headers_); });
}

// ---------------------------------------------------------------------------------------
// Documents

void BackendClient::findByKeyValue(const std::string& db, const std::string& collection,
                                   const std::string& key, const json& value,
                                   BackendHandler<std::vector<BackendDocument>> h) {
    answer<std::vector<BackendDocument>>("findByKeyValue", std::move(h),
                                         [db, collection, key, value](BackendService& s) {
                                             return s.findByKeyValue(db, collection, key, value);
                                         });
}

void BackendClient::insert(const std::string& db, const std::string& collection,
                           const json& content, BackendHandler<BackendDocument> h) {
    answer<BackendDocument>("insert", std::move(h),
                            [this, db, collection, content](BackendService& s) {
                                return s.insert(sessionId, db, collection, content);
                            });
}

void BackendClient::updateByKeyValue(const std::string& db, const std::string& collection,
                                     const std::string& key, const json& value, const json& content,
                                     BackendHandler<std::vector<BackendDocument>> h) {
    answer<std::vector<BackendDocument>>(
        "updateByKeyValue", std::move(h),
        [this, db, collection, key, value, content](BackendService& s) {
            return s.updateByKeyValue(sessionId, db, collection, key, value, content);
        });
}

void BackendClient::deleteByKeyValue(const std::string& db, const std::string& collection,
                                     const std::string& key, const json& value,
                                     BackendHandler<bool> h) {
    answer<bool>("deleteByKeyValue", std::move(h),
                 [this, db, collection, key, value](BackendService& s) {
                     return s.deleteByKeyValue(sessionId, db, collection, key, value);
                 });
}

// ---------------------------------------------------------------------------------------
// Buddy lists

void BackendClient::sendFriendRequest(const std::string& userName, const std::string& buddy,
                                      const std::string& message, BackendHandler<BuddyRecord> h) {
    for (auto [name, value] : {std::pair{"userName", &userName}, std::pair{"buddyName", &buddy},
                               std::pair{"message", &message}})
        if (auto bad = blankParameter(name, *value)) return refuse("sendFriendRequest", h, *bad);
    answer<BuddyRecord>("sendFriendRequest", std::move(h),
                        [this, userName, buddy, message](BackendService& s) {
                            return s.sendFriendRequest(sessionId, userName, buddy, message);
                        });
}

void BackendClient::getFriendRequests(const std::string& userName,
                                      BackendHandler<std::vector<BuddyRecord>> h) {
    if (auto bad = blankParameter("userName", userName))
        return refuse("getFriendRequests", h, *bad);
    answer<std::vector<BuddyRecord>>(
        "getFriendRequests", std::move(h),
        [this, userName](BackendService& s) { return s.getFriendRequests(sessionId, userName); });
}

void BackendClient::acceptFriendRequest(const std::string& userName, const std::string& buddy,
                                        BackendHandler<BuddyRecord> h) {
    for (auto [name, value] : {std::pair{"userName", &userName}, std::pair{"buddyName", &buddy}})
        if (auto bad = blankParameter(name, *value)) return refuse("acceptFriendRequest", h, *bad);
    answer<BuddyRecord>("acceptFriendRequest", std::move(h),
                        [this, userName, buddy](BackendService& s) {
                            return s.acceptFriendRequest(sessionId, userName, buddy);
                        });
}

void BackendClient::getAllFriends(const std::string& userName,
                                  BackendHandler<std::vector<BuddyRecord>> h) {
    if (auto bad = blankParameter("userName", userName)) return refuse("getAllFriends", h, *bad);
    answer<std::vector<BuddyRecord>>(
        "getAllFriends", std::move(h),
        [this, userName](BackendService& s) { return s.getAllFriends(sessionId, userName); });
}

}  // namespace tarvenon::services
