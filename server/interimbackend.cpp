// Interim in-memory back-end until the SQLite one is in; no hashing, nothing kept.
#include <sodium.h>

#include <map>
#include <mutex>

#include "server/backendapi.h"

namespace tarvenon::server {

namespace {

// Answers the routes from maps and a vector. handle and sessionUser hold the one mutex for the
// whole call, so calls from several threads run one after another.
class InterimBackend : public BackendApi {
  public:
    ApiResponse handle(const ApiRequest& r) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto& b = r.body;
        // Missing and non-text members both read as an empty text, so a route needs one check for
        // either.
        auto text = [&](const char* k) {
            return b.contains(k) && b[k].is_string() ? b[k].get<std::string>() : std::string();
        };
        if (r.route == "users/create") {
            const std::string name = text("userName");
            if (name.empty() || text("password").empty())
                return errorResponse(400, 1400, "the parameters are invalid");
            if (users_.count(name)) return errorResponse(409, 2001, "User name already exists");
            users_[name] = {text("password"), text("email")};
            return {200, {{"user", {{"userName", name}}}, {"session", newSession(name)}}};
        }
        if (r.route == "users/authenticate") {
            const auto it = users_.find(text("userName"));
            // An unknown name and a wrong password get the same answer.
            if (it == users_.end() || it->second.first != text("password"))
                return errorResponse(401, 2002, "Username/Password did not match");
            return {200, {{"user", {{"userName", it->first}}}, {"session", newSession(it->first)}}};
        }
        if (r.route == "sessions/end") {
            // Erasing an unknown token does nothing, so ending a session twice also gets 200.
            sessions_.erase(r.bearerToken);
            return {200, nlohmann::json::object()};
        }
        if (r.route == "documents/insert") {
            if (!sessions_.count(r.bearerToken)) return errorResponse(401, 2003, "no session");
            // Documents are never removed, so the size gives a new id each time: "1", then "2" and
            // so on.
            const auto id = std::to_string(docs_.size() + 1);
            docs_.push_back({{"id", id}, {"content", b.value("content", nlohmann::json())}});
            return {200, {{"document", docs_.back()}}};
        }
        if (r.route == "documents/find") {
            nlohmann::json found = nlohmann::json::array();
            // Compares the one member named by key with value: {"key":"a","value":1} finds the
            // documents whose content has a equal to 1.
            for (const auto& d : docs_)
                if (d["content"].value(text("key"), nlohmann::json()) ==
                    b.value("value", nlohmann::json()))
                    found.push_back(d);
            if (found.empty()) return errorResponse(404, 2601, "no such document");
            return {200, {{"documents", found}}};
        }
        return errorResponse(500, 1500, "internal server error", "not available yet");
    }

    std::optional<std::string> sessionUser(const std::string& token) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = sessions_.find(token);
        if (it == sessions_.end()) return std::nullopt;
        return it->second;
    }

  private:
    // Called from handle with the mutex held. It must not lock again, since a std::mutex isn't
    // recursive.
    nlohmann::json newSession(const std::string& name) {
        unsigned char raw[32];
        randombytes_buf(raw, sizeof raw);
        // 32 bytes make 64 hex digits, plus the closing zero.
        char hex[65];
        sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
        sessions_[hex] = name;
        return {{"token", hex}, {"expiresAt", 0}};
    }

    std::mutex mutex_;
    // User name to password and e-mail, in that order.
    std::map<std::string, std::pair<std::string, std::string>> users_;
    // Token to user name; each log-in adds a token, so a user may have several.
    std::map<std::string, std::string> sessions_;
    std::vector<nlohmann::json> docs_;
};

}  // namespace

std::unique_ptr<BackendApi> openBackend(const std::string&, BackendOptions) {
    // A repeated start gives 1, so only a negative result is a failure.
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
    return std::make_unique<InterimBackend>();
}

}  // namespace tarvenon::server
