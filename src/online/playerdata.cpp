/*
 * Keeps a JSON cache of player documents by user name and runs the account and friend requests
 * against the backend. Downloads, creations and updates store their result through updateCache,
 * which writes the file at once, so the cache follows what the server accepted. Missing rankings
 * are filled from fixed defaults on loading, downloading and creating. Answers come through
 * callbacks that may be empty, and failures become a PlayerDataResult. Many handlers capture this,
 * so the object has to live until its requests are answered. The logged-in name comes from the
 * settings, which login and sign-up fill.
 */
#include "online/playerdata.h"

#include "game/gamedatastore.h"
#include "game/gamesettings.h"
#include "protocol/codes.h"
#include "services/backendclient.h"

namespace tarvenon::online {

using nlohmann::json;
using services::BackendDocument;
using services::BackendError;
using services::BackendHandler;
using services::BackendUser;
using services::BuddyRecord;

namespace {

constexpr int kNoDocumentCode = protocol::backendcode::noSuchDocument;
constexpr int kMaxDefaultDepth = 4;

PlayerDataResult failed(std::optional<std::string> message = std::nullopt,
                        std::optional<int> code = std::nullopt) {
    PlayerDataResult r;
    r.isError = true;
    r.message = std::move(message);
    r.errorCode = code;
    return r;
}

PlayerDataResult succeeded() {
    return {};
}

// An empty string is blank too, since the search finds nothing in it.
bool isBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Gives only the text for the player; signUpPlayer puts the code into the result beside it, so
// callers can still tell the cases apart.
std::string signUpMessage(std::optional<int> code) {
    namespace c = protocol::backendcode;
    switch (code.value_or(0)) {
        case c::invalidParameters:
            return "The parameters are invalid";
        case c::userNameTaken:
            return "Username already exists";
        case c::internalError:
            return "Internal Server Error";
        case c::emailTaken:
            return "Email already exists";
        default:
            return "Unknown Sign Up Error";
    }
}

std::string signInMessage(std::optional<int> code) {
    namespace c = protocol::backendcode;
    switch (code.value_or(0)) {
        // Both codes give the same text, so a caller that has to separate them must look at
        // errorCode.
        case c::invalidParameters:
        case c::noSession:
            return "Parameters are in invalid";
        case c::userNotFound:
            return "Username does not exist";
        case c::wrongPassword:
            return "Username/Password did not match";
        case c::emailNotFound:
            return "Email does not exist";
        default:
            return "Unknown Sign In Error";
    }
}

// For pending requests acceptedOn stays empty even if the record carries a value; only the friends
// list asks for it.
BuddyEntry entryOf(const BuddyRecord& r, bool withAccepted) {
    BuddyEntry e{r.userName, r.buddy, r.message, r.sendedOn, std::nullopt};
    if (withAccepted) e.acceptedOn = r.acceptedOn;
    return e;
}

}  // namespace

// The cache file is not read here: init() does that. The backend's services are built before a
// request of this class can need them.
PlayerData::PlayerData(platform::Files& files, services::BackendClient& backend,
                       std::function<void(const std::string&)> print, game::GameSettings* settings)
    : files_(files), backend_(backend), print_(std::move(print)), settings_(settings) {
    backend_.buildStorageAndBuddyServices();
}

void PlayerData::say(const std::string& line) {
    if (print_) print_(line);
}

// Missing settings and a missing name both give an empty string, which downloadToCache and
// getLoggedInCache refuse.
std::string PlayerData::loggedInName() const {
    if (!settings_) return "";
    return settings_->getUserName().value_or("");
}

// Only logs; the error handler that calls it still has to answer its callback.
void PlayerData::logFailure(const BackendError& e) {
    say(e.message);
    say(e.appErrorCode ? std::to_string(*e.appErrorCode) : "no error code");
    say(std::to_string(e.httpStatus));
    say(e.details);
}

// Built anew on each call, so no caller can change a shared copy. A key added here reaches stored
// documents at the next init() or download.
json PlayerData::defaults() {
    return {{"eloRanking2PStandard1Sec", 1000},
            {"eloRanking2PStandard5Sec", 1000},
            {"eloRanking2PStandard15Sec", 1000}};
}

// ---------------------------------------------------------------------------------------
// Cache and defaults

void PlayerData::setToDefault(json& doc, const std::vector<std::string>& path) {
    // Fills the one slot that path names. With the path {"eloRanking2PStandard1Sec"} and an empty
    // document, the loop over parents does nothing and the slot becomes 1000.
    if (path.empty() || !doc.is_object()) return;
    const json* def = nullptr;
    // Held in a local because def points into it until the last line.
    const json all = defaults();
    def = &all;
    for (const auto& k : path) {
        // A path the defaults do not know ends here, before the document is touched.
        if (!def->is_object() || !def->contains(k)) return;
        def = &(*def)[k];
    }
    json* at = &doc;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        // For a missing key, operator[] inserts null, which the next line turns into an object to
        // descend into.
        json& next = (*at)[path[i]];
        if (next.is_null()) next = json::object();
        // A plain value where the defaults hold an object stays as it is.
        if (!next.is_object()) return;
        at = &next;
    }
    json& slot = (*at)[path.back()];
    // A stored false counts as unset, like null, so false cannot override a default. A 0 is kept,
    // because nlohmann's json does not compare a number equal to a boolean.
    if (slot.is_null() || slot == false) slot = *def;
}

// Walks the defaults and not the document, so fields the defaults do not know stay as they are.
void PlayerData::setToDefaultIfNil(json& doc) {
    // A std::function, because the lambda has to call itself by name.
    std::function<void(const json&, std::vector<std::string>&)> walk =
        [&](const json& level, std::vector<std::string>& path) {
            for (auto& [key, value] : level.items()) {
                // One path serves the whole recursion, so each key pushed is popped again before
                // the next one.
                path.push_back(key);
                if (!value.is_object()) {
                    setToDefault(doc, path);
                } else if (path.size() >= kMaxDefaultDepth) {
                    // The path already includes this key: an object at the fourth level is
                    // reported and not entered, while plain values at that level are still filled.
                    say("Error: the playerdata defaults go too deep");
                } else {
                    walk(value, path);
                }
                path.pop_back();
            }
        };
    std::vector<std::string> path;
    // The temporary lives until the outermost call returns, so the references taken on the way
    // down stay valid.
    walk(defaults(), path);
}

// Call this before relying on the cache. A file that cannot be read is only reported, and work
// goes on with the value the loader returned.
void PlayerData::init() {
    auto file = game::loadJsonObjectFile(files_, kCacheFile);
    cache_ = std::move(file.value);
    if (file.unreadable) say("Cached player data cannot be read; " + file.keptAside);
    // Documents cached before a default existed get it here; entries that are not objects are left
    // alone.
    for (auto& [name, doc] : cache_.items())
        if (doc.is_object()) setToDefaultIfNil(doc);
    // Writes the filled-in defaults back at once, without waiting for the next update.
    save();
}

// Writes the whole cache each time. A failed write is logged and the memory copy stays, so the
// next save tries again with everything.
void PlayerData::save() {
    auto w = files_.saveJson(kCacheFile, cache_);
    if (w.isError) say("Cached player data not written: " + w.message);
}

// Replaces the user's whole entry; fields missing from doc are not carried over from the old one.
void PlayerData::updateCache(const std::string& userName, const json& doc) {
    cache_[userName] = doc;
    save();
}

// Returns a copy, so changing it does not change the cache; updateCache does that.
std::optional<json> PlayerData::getCache(const std::string& userName) const {
    auto it = cache_.find(userName);
    if (it == cache_.end()) return std::nullopt;
    return *it;
}

std::optional<json> PlayerData::getLoggedInCache() const {
    const std::string name = loggedInName();
    if (name.empty()) return std::nullopt;
    return getCache(name);
}

// ---------------------------------------------------------------------------------------
// Documents

void PlayerData::downloadToCache(const std::string& userName, PlayerDataCallback cb) {
    // Keeps the test for an empty callback in one place for all the exits below.
    auto done = [cb](const PlayerDataResult& r) {
        if (cb) cb(r);
    };
    // A blank name is refused without a request, and the callback runs before this function
    // returns.
    if (isBlank(userName)) {
        done(failed());
        return;
    }
    backend_.findByKeyValue(
        kDatabase, kCollection, kKeyField, userName,
        BackendHandler<std::vector<BackendDocument>>{
            [this, userName, done](const std::vector<BackendDocument>& docs) {
                if (docs.empty()) {
                    done(failed());
                    return;
                }
                // Only the first document found is used. It is copied, because the handler gets it
                // const and the defaults have to go in before it is cached.
                json doc = docs.front().content;
                setToDefaultIfNil(doc);
                updateCache(userName, doc);
                PlayerDataResult r;
                r.data = doc;
                done(r);
            },
            [this, userName, done](const BackendError& e) {
                logFailure(e);
                // Only the logged-in user's own missing document is created; for another user the
                // download simply fails.
                if (e.appErrorCode == kNoDocumentCode && userName == loggedInName()) {
                    say("WARNING: " + userName +
                        " has no playerdata stored on server. Creating playerdata...");
                    // The creation answers in place of the download, so done still runs once. Its
                    // own error text is replaced by a general one, the details having been logged.
                    createPlayerDataToServer(userName, [done](const PlayerDataResult& r) {
                        if (r.isError)
                            done(failed("Failed to create player data"));
                        else
                            done(r);
                    });
                    return;
                }
                done(failed());
            }});
}

void PlayerData::createPlayerDataToServer(const std::string& userName, PlayerDataCallback cb) {
    // The new document holds the name and the defaults, so each of the three rankings starts at
    // 1000.
    json doc = {{kKeyField, userName}};
    setToDefaultIfNil(doc);
    backend_.insert(kDatabase, kCollection, doc,
                    BackendHandler<BackendDocument>{
                        [this, userName, doc, cb](const BackendDocument&) {
                            // Cached only once the server has accepted it, and as it was sent: the
                            // document in the answer is not read.
                            updateCache(userName, doc);
                            PlayerDataResult r;
                            r.data = doc;
                            if (cb) cb(r);
                        },
                        [this, cb](const BackendError& e) {
                            logFailure(e);
                            if (cb) cb(failed("Failed to create playerdata. " + e.message));
                        }});
}

void PlayerData::updateToServer(const std::string& userName, const json& doc,
                                PlayerDataCallback cb) {
    const std::string me = loggedInName();
    // Refused here without a request when the name is not the logged-in one. The comparison is
    // exact, so a difference in case is enough.
    if (userName != me) {
        const std::string message = "Error: You cannot update " + userName + "'s playerdata as " +
                                    me + " is the one logged in";
        say(message);
        if (cb) cb(failed(message));
        return;
    }
    backend_.updateByKeyValue(kDatabase, kCollection, kKeyField, userName, doc,
                              BackendHandler<std::vector<BackendDocument>>{
                                  [this, userName, cb](const std::vector<BackendDocument>& docs) {
                                      if (docs.empty()) {
                                          if (cb) cb(failed());
                                          return;
                                      }
                                      // Takes the document the server returned and not the one
                                      // passed in, so the cache shows what is stored there. No
                                      // defaults are filled in on this path.
                                      updateCache(userName, docs.front().content);
                                      PlayerDataResult r;
                                      r.data = docs.front().content;
                                      if (cb) cb(r);
                                  },
                                  [this, cb](const BackendError& e) {
                                      logFailure(e);
                                      if (cb) cb(failed(e.message));
                                  }});
}

void PlayerData::updateLoggedInToServer(const json& doc, PlayerDataCallback cb) {
    updateToServer(loggedInName(), doc, std::move(cb));
}

void PlayerData::downloadLoggedInToCache(PlayerDataCallback cb) {
    downloadToCache(loggedInName(), std::move(cb));
}

// A cached document is returned however old it is; for fresh data call downloadToCache. On a hit
// the callback runs before this function returns.
void PlayerData::getCacheOrDownload(const std::string& userName, PlayerDataCallback cb) {
    if (auto doc = getCache(userName)) {
        PlayerDataResult r;
        r.data = *doc;
        if (cb) cb(r);
        return;
    }
    downloadToCache(userName, std::move(cb));
}

// ---------------------------------------------------------------------------------------
// Accounts

void PlayerData::signUpPlayer(const std::string& userName, const std::string& password,
                              const std::string& email, PlayerDataCallback cb) {
    // Two requests in a row: the account, then its document. The name goes into the settings only
    // after both have succeeded, so a failure in either leaves the stored login as it was.
    backend_.createUser(userName, password, email,
                        BackendHandler<BackendUser>{
                            [this, userName, cb](const BackendUser& user) {
                                createPlayerDataToServer(
                                    user.userName, [this, userName, cb](const PlayerDataResult& r) {
                                        if (r.isError) {
                                            if (cb) cb(failed("Failed to create player data"));
                                            return;
                                        }
                                        if (settings_) settings_->setUserName(userName);
                                        if (cb) cb(succeeded());
                                    });
                            },
                            [this, cb](const BackendError& e) {
                                logFailure(e);
                                auto r = failed(signUpMessage(e.appErrorCode), e.appErrorCode);
                                if (cb) cb(r);
                            }});
}

void PlayerData::logInPlayer(const std::string& nameOrEmail, const std::string& password,
                             PlayerDataCallback cb) {
    // Set ahead of the request, whose first argument may be a user name or an email.
    backend_.setExtraHeaders({{"emailAuth", "true"}});
    backend_.authenticate(
        nameOrEmail, password,
        BackendHandler<BackendUser>{
            [this, cb](const BackendUser& user) {
                // The name comes from the answer, because the player may have typed an email. It
                // has to be stored before the download, which creates a missing document only for
                // the logged-in name.
                if (settings_) settings_->setUserName(user.userName);
                // The download's document is not passed on: after a success the caller reads it
                // with getLoggedInCache.
                downloadToCache(user.userName, [cb](const PlayerDataResult& r) {
                    if (!cb) return;
                    if (r.isError)
                        cb(failed(r.message.value_or("Unknown error in logging in")));
                    else
                        cb(succeeded());
                });
            },
            [this, cb](const BackendError& e) {
                logFailure(e);
                if (cb) cb(failed(signInMessage(e.appErrorCode), e.appErrorCode));
            }});
}

void PlayerData::deleteLoggedInAccount(PlayerDataCallback cb) {
    // Works from the document to the user to the local login, and a failure stops the chain there:
    // if the document cannot be deleted, the user is not touched. The name is copied once so that
    // both requests speak of the same user.
    const std::string name = loggedInName();
    backend_.deleteByKeyValue(
        kDatabase, kCollection, kKeyField, name,
        BackendHandler<bool>{[this, name, cb](const bool&) {
                                 // Set between the two requests, so that it is not yet in force
                                 // when the document is deleted.
                                 backend_.setExtraHeaders({{"deletePermanent", "true"}});
                                 backend_.deleteUser(
                                     name, BackendHandler<bool>{[this, cb](const bool&) {
                                                                    // Only after the server has confirmed both deletions
                                                                    // is the login dropped here.
                                                                    if (settings_)
                                                                        settings_->logout();
                                                                    if (cb) cb(succeeded());
                                                                },
                                                                [this, cb](const BackendError& e) {
                                                                    logFailure(e);
                                                                    if (cb)
                                                                        cb(failed(e.message,
                                                                                  e.appErrorCode));
                                                                }});
                             },
                             [this, cb](const BackendError& e) {
                                 logFailure(e);
                                 if (cb) cb(failed(e.message, e.appErrorCode));
                             }});
}

// The answer fills only userName and email of the shared result type; the other fields keep their
// defaults.
void PlayerData::getEmailAssociatedWithUser(const std::string& userName, PlayerDataCallback cb) {
    backend_.getUser(userName,
                     BackendHandler<BackendUser>{[cb](const BackendUser& user) {
                                                     PlayerDataResult r;
                                                     r.userName = user.userName;
                                                     r.email = user.email;
                                                     if (cb) cb(r);
                                                 },
                                                 [this, cb](const BackendError& e) {
                                                     logFailure(e);
                                                     if (cb) cb(failed(e.message, e.appErrorCode));
                                                 }});
}

// ---------------------------------------------------------------------------------------
// Friends

void PlayerData::getLoggedInFriendRequests(PlayerDataCallback cb) {
    backend_.getFriendRequests(
        loggedInName(), BackendHandler<std::vector<BuddyRecord>>{
                            [cb](const std::vector<BuddyRecord>& list) {
                                PlayerDataResult r;
                                for (const auto& b : list)
                                    r.buddyRequests.push_back(entryOf(b, false));
                                if (cb) cb(r);
                            },
                            [this, cb](const BackendError& e) {
                                logFailure(e);
                                if (!cb) return;
                                // The backend reports an empty list as an error. It becomes a
                                // success with no requests, so callers need no special case,
                                // though the log still shows it.
                                if (e.appErrorCode == protocol::backendcode::noFriendRequests)
                                    cb(succeeded());
                                else
                                    cb(failed(e.message, e.appErrorCode));
                            }});
}

void PlayerData::getLoggedInFriends(PlayerDataCallback cb) {
    backend_.getAllFriends(loggedInName(),
                           BackendHandler<std::vector<BuddyRecord>>{
                               [cb](const std::vector<BuddyRecord>& list) {
                                   PlayerDataResult r;
                                   // Unlike pending requests, friends carry the time of
                                   // acceptance.
                                   for (const auto& b : list) r.buddies.push_back(entryOf(b, true));
                                   if (cb) cb(r);
                               },
                               [this, cb](const BackendError& e) {
                                   logFailure(e);
                                   if (!cb) return;
                                   // Having no friends is an answer and not a failure, as with the
                                   // requests above.
                                   if (e.appErrorCode == protocol::backendcode::noFriends)
                                       cb(succeeded());
                                   else
                                       cb(failed(e.message, e.appErrorCode));
                               }});
}

void PlayerData::getUsersThatMatchThisString(const std::string& text, PlayerDataCallback cb) {
    // The text to look for travels in a header and not as an argument, so it has to be set before
    // the listing is asked for.
    backend_.setExtraHeaders({{"like", text}});
    backend_.listAllUsers(BackendHandler<std::vector<BackendUser>>{
        [cb](const std::vector<BackendUser>& users) {
            PlayerDataResult r;
            for (const auto& u : users) r.users.push_back(u.userName);
            if (cb) cb(r);
        },
        [this, cb](const BackendError& e) {
            logFailure(e);
            if (!cb) return;
            // No match gives a success with an empty user list.
            if (e.appErrorCode == protocol::backendcode::noUserMatches)
                cb(succeeded());
            else
                cb(failed(e.message));
        }});
}

// The success carries no record and changes no list kept here; a caller that shows friends or
// requests has to fetch them again.
void PlayerData::acceptFriendRequest(const std::string& otherUser, PlayerDataCallback cb) {
    const std::string me = loggedInName();
    say(me);
    say(otherUser);
    backend_.acceptFriendRequest(me, otherUser,
                                 BackendHandler<BuddyRecord>{[cb](const BuddyRecord&) {
                                                                 if (cb) cb(succeeded());
                                                             },
                                                             [this, cb](const BackendError& e) {
                                                                 logFailure(e);
                                                                 if (cb) cb(failed(e.message));
                                                             }});
}

void PlayerData::sendFriendRequest(const std::string& otherUser, const std::string& message,
                                   PlayerDataCallback cb) {
    backend_.sendFriendRequest(
        loggedInName(), otherUser, message,
        BackendHandler<BuddyRecord>{
            [this, cb](const BuddyRecord& sent) {
                // The caller is answered before the name is stored, so a callback that reads the
                // pending list does not see this request yet.
                if (cb) cb(succeeded());
                if (!settings_) return;
                // Starts empty, so a stored value that is missing or no array is replaced by a
                // list with just this name. The whole list is written back, and a second request
                // to the same user adds the name again.
                json list = json::array();
                if (auto* stored = settings_->getData(game::settingskey::pendingFriendRequests);
                    stored && stored->is_array())
                    list = *stored;
                list.push_back(sent.buddy);
                settings_->setData(game::settingskey::pendingFriendRequests, list);
            },
            [this, cb](const BackendError& e) {
                logFailure(e);
                auto r = failed(e.message);
                // Here the details go to the caller as well, where the other requests only log
                // them.
                r.details = e.details;
                if (cb) cb(r);
            }});
}

}  // namespace tarvenon::online
