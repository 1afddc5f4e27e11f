/*
 * Answers account, document and buddy-list requests from a single JSON object, state_, which the
 * constructor loads and save() writes back whole. createUser and authenticate both end in
 * openSession, whose token later calls hand back; sessionUser turns that token into a user name
 * again, and checkActingUser also compares it with the name given. Document writes take their
 * owner from the session, while look-ups of users and documents need none. Failures that a caller
 * can cause come back as BackendError values built by fail(), with an application code and an
 * HTTP-like status. Helpers such as arrayAt and text absorb missing or mistyped entries, so the
 * methods can loop over the state without checking its shape first.
 */
#include "services/backendservice.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <stdexcept>

#include "game/gamedatastore.h"

namespace tarvenon::services {

using nlohmann::json;

namespace {

// BackendError is one side of every BackendAnswer, so a method can return this value directly
// whatever its success type is. The status is 400 unless the caller names another.
BackendError fail(int code, std::string message, int status = 400) {
    return {std::move(message), code, status, ""};
}

// sodium_bin2hex writes two digits for each byte and a closing zero, so the buffer is one longer
// than the text and pop_back removes that zero: 32 bytes need 65 characters and give 64.
std::string toHex(const unsigned char* bytes, size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

// Only a hash of a session token is kept, so the file holds nothing that opens a session.
std::string tokenHash(const std::string& token) {
    unsigned char h[crypto_generichash_BYTES];
    // No key is passed, so a token gives the same hash in every run, and sessions read from the
    // file after a restart can still be matched.
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return toHex(h, sizeof h);
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char may hold for bytes above 127.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Puts an empty array in place of a missing or mistyped value, so callers can loop or push at
// once. Even a read may therefore add an empty array to the state in memory; it reaches the file
// with the next save.
json& arrayAt(json& state, const char* key) {
    if (!state.contains(key) || !state[key].is_array()) state[key] = json::array();
    return state[key];
}

// find() on a value that is not an object yields end(), so a malformed entry reads as empty text
// instead of throwing.
std::string text(const json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The documents of one collection, or nothing; db and collection names are plain keys.
json* collectionOf(json& state, const std::string& db, const std::string& collection, bool create) {
    json& all = state["documents"];
    // The [] above inserts null for a missing key, and this line turns that null into an object.
    // The database and collection levels below use the same two steps. A value of another type is
    // left as it is and gives nullptr.
    if (all.is_null()) all = json::object();
    if (!all.is_object()) return nullptr;
    // This must come before the [] calls below, which would insert an entry for each unknown name.
    // A plain look-up thus leaves no empty collection behind.
    if (!create && (!all.contains(db) || !all[db].is_object() || !all[db].contains(collection)))
        return nullptr;
    json& d = all[db];
    if (d.is_null()) d = json::object();
    if (!d.is_object()) return nullptr;
    json& c = d[collection];
    if (c.is_null()) c = json::array();
    return c.is_array() ? &c : nullptr;
}

const json& contentOf(const json& stored) {
    // The function returns a reference, so the fallback has to outlive the call; a local object
    // would leave the caller with a dangling one.
    static const json empty = json::object();
    if (!stored.is_object()) return empty;
    auto it = stored.find("content");
    return it != stored.end() && it->is_object() ? *it : empty;
}

// Looks at top-level fields of the content only, and compares as JSON: the text "5" does not match
// the number 5, though 5 and 5.0 are equal. A missing field does not match null.
bool matches(const json& stored, const std::string& key, const json& value) {
    const json& c = contentOf(stored);
    auto it = c.find(key);
    return it != c.end() && *it == value;
}

// Leaves out the owner, which stays inside the service and is compared with the session's user on
// updates and deletions.
BackendDocument toDocument(const json& stored) {
    return {text(stored, "id"), contentOf(stored), text(stored, "createdAt"),
            text(stored, "updatedAt")};
}

}  // namespace

BackendService::BackendService(platform::Files files, BackendServiceOptions options)
    : files_(std::move(files)), options_(std::move(options)) {
    // sodium_init returns 1 when the library is already set up, so a second service in the same
    // process passes; only a negative result is a failure. It has to run before the other
    // libsodium calls here.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    // Zero means "not set" for both limits.
    if (options_.opsLimit == 0) options_.opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    if (options_.memLimit == 0) options_.memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    auto file = game::loadJsonObjectFile(files_, kFile);
    // The loaded value is taken over even if the file was unreadable: the service still starts,
    // and the message below only reports what happened.
    state_ = std::move(file.value);
    if (file.unreadable && options_.print)
        options_.print("The back-end service's data cannot be read; " + file.keptAside);
}

// Gives UTC time, cut to whole seconds: 86400.9 becomes 1970-01-02T00:00:00Z. Without a clock in
// the options the time is the start of 1970.
std::string BackendService::now() const {
    const double t = options_.calendarSeconds ? options_.calendarSeconds() : 0;
    std::time_t secs = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// A failed write is printed but not returned, so the request still succeeds for its caller. The
// change stays in memory, and the next save tries the whole state again.
void BackendService::save() {
    auto r = files_.saveJson(kFile, state_);
    if (r.isError && options_.print)
        options_.print("The back-end service's data not written: " + r.message);
}

// Matches the exact spelling, capitals included. The pointer leads into the users array, so it
// must not be used after an entry is added or removed there.
json* BackendService::findUser(const std::string& userName) {
    for (auto& u : arrayAt(state_, "users"))
        if (text(u, "username") == userName) return &u;
    return nullptr;
}

json* BackendService::findUserByEmail(const std::string& email) {
    const std::string wanted = lower(email);
    for (auto& u : arrayAt(state_, "users"))
        if (lower(text(u, "email")) == wanted) return &u;
    return nullptr;
}

// The plain token, 64 hex digits from 32 random bytes, exists only in the returned session; the
// state receives its hash. Older sessions of the user stay open. The save here also writes
// whatever the caller has changed before, which createUser relies on.
BackendSession BackendService::openSession(const json& user) {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    BackendSession s{{text(user, "username"), text(user, "email")}, toHex(bytes, sizeof bytes)};
    arrayAt(state_, "sessions")
        .push_back({{"tokenHash", tokenHash(s.sessionId)}, {"username", s.user.userName}});
    save();
    return s;
}

std::optional<std::string> BackendService::sessionUser(const std::string& session) const {
    // Being const, this cannot use arrayAt, and [] on a const object must not be given a missing
    // key, hence the contains() test. A session stays valid until endSession or deleteUser removes
    // its entry.
    if (session.empty() || !state_.contains("sessions")) return std::nullopt;
    const std::string h = tokenHash(session);
    for (const auto& s : state_["sessions"])
        if (text(s, "tokenHash") == h) return text(s, "username");
    return std::nullopt;
}

// An empty result means the session belongs to that user; callers return the error otherwise. Both
// failures carry kNoSession, so only the status tells an unknown session (401) from another user's
// (403).
std::optional<BackendError> BackendService::checkActingUser(const std::string& session,
                                                            const std::string& userName) const {
    auto who = sessionUser(session);
    if (!who) return fail(backendcode::kNoSession, "Not logged in", 401);
    if (*who != userName) return fail(backendcode::kNoSession, "Not logged in as " + userName, 403);
    return std::nullopt;
}

void BackendService::endSession(const std::string& session) {
    if (session.empty()) return;
    const std::string h = tokenHash(session);
    auto& list = arrayAt(state_, "sessions");
    const auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const json& s) { return text(s, "tokenHash") == h; }),
               list.end());
    // An unknown token removes nothing, and then the file is not rewritten.
    if (list.size() != before) save();
}

// ---------------------------------------------------------------------------------------
// Users

BackendAnswer<BackendSession> BackendService::createUser(const std::string& userName,
                                                         const std::string& password,
                                                         const std::string& email) {
    if (userName.empty() || password.empty() || email.empty())
        return fail(backendcode::kInvalidParameters, "The parameters are invalid");
    // Both duplicate checks come before the password hash, which is slow by design. If name and
    // address are both taken, the name is reported.
    if (findUser(userName)) return fail(backendcode::kUserExists, "User already exists", 409);
    if (findUserByEmail(email)) return fail(backendcode::kEmailExists, "Email already exists", 409);
    char hash[crypto_pwhash_STRBYTES];
    // The resulting text holds the salt and the cost settings along with the hash, so authenticate
    // needs no options to verify it, and changed limits affect new accounts only. A non-zero
    // result usually means that the memory could not be had.
    if (crypto_pwhash_str(hash, password.data(), password.size(), options_.opsLimit,
                          options_.memLimit) != 0)
        return fail(backendcode::kInternalError, "Internal Server Error", 500);
    json user = {{"username", userName},
                 {"email", email},
                 {"passwordHash", std::string(hash)},
                 {"createdAt", now()}};
    arrayAt(state_, "users").push_back(user);
    // No save is needed before this, since openSession writes the new user together with the
    // session.
    return openSession(user);
}

BackendAnswer<BackendSession> BackendService::authenticate(const std::string& nameOrEmail,
                                                           const std::string& password,
                                                           const Headers& headers) {
    if (nameOrEmail.empty() || password.empty())
        return fail(backendcode::kInvalidParameters, "The parameters are invalid");
    // The name is tried first, so an account whose name is exactly the given text wins over one
    // that has it as an address.
    json* user = findUser(nameOrEmail);
    if (!user) {
        auto it = headers.find("emailAuth");
        const bool byEmail = it != headers.end() && it->second == "true";
        // The address is tried only if the header is exactly "true" and the text contains an @.
        // Otherwise the answer speaks of a missing user, not of a missing address.
        if (!byEmail || nameOrEmail.find('@') == std::string::npos)
            return fail(backendcode::kUserDoesNotExist, "User does not exist", 404);
        user = findUserByEmail(nameOrEmail);
        if (!user) return fail(backendcode::kEmailDoesNotExist, "Email does not exist", 404);
    }
    const std::string stored = text(*user, "passwordHash");
    // The verify compares in constant time.
    if (stored.empty() ||
        crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) != 0)
        return fail(backendcode::kPasswordMismatch, "Username/Password did not match", 401);
    // The pointer is still good here: openSession adds to the sessions array and leaves the users
    // array alone.
    return openSession(*user);
}

BackendAnswer<BackendUser> BackendService::getUser(const std::string& userName) {
    json* user = findUser(userName);
    if (!user) return fail(backendcode::kUserDoesNotExist, "User does not exist", 404);
    return BackendUser{text(*user, "username"), text(*user, "email")};
}

BackendAnswer<bool> BackendService::deleteUser(const std::string& session,
                                               const std::string& userName) {
    if (auto e = checkActingUser(session, userName)) return *e;
    // The predicate is auto because each lambda passed below has a type of its own.
    auto drop = [&](const char* key, auto pred) {
        auto& list = arrayAt(state_, key);
        list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
    };
    drop("users", [&](const json& u) { return text(u, "username") == userName; });
    drop("sessions", [&](const json& s) { return text(s, "username") == userName; });
    // Requests go whether the user sent or received them, and friendships whichever side the user
    // is on, so no buddy list keeps a name without an account.
    drop("requests",
         [&](const json& r) { return text(r, "from") == userName || text(r, "to") == userName; });
    drop("friendships",
         [&](const json& f) { return text(f, "a") == userName || text(f, "b") == userName; });
    // One save after all four removals, so a half-removed account is not written.
    save();
    return true;
}

BackendAnswer<std::vector<BackendUser>> BackendService::listUsers(const Headers& headers) {
    auto it = headers.find("like");
    // Without the header the filter is empty, and an empty text is found in every name, so all
    // users are listed. Both sides are lowered: "AN" finds "Dana".
    const std::string like = it == headers.end() ? "" : lower(it->second);
    std::vector<BackendUser> out;
    for (const auto& u : arrayAt(state_, "users")) {
        const std::string name = text(u, "username");
        // The e-mail is left empty on purpose of this answer's shape: a listing gives names only.
        if (lower(name).find(like) != std::string::npos) out.push_back({name, ""});
    }
    if (out.empty()) return fail(backendcode::kNoMatchingUsers, "No users found", 404);
    return out;
}

// ---------------------------------------------------------------------------------------
// Documents

BackendAnswer<std::vector<BackendDocument>> BackendService::findByKeyValue(
    const std::string& db, const std::string& collection, const std::string& key,
    const json& value) {
    std::vector<BackendDocument> out;
    if (json* docs = collectionOf(state_, db, collection, false))
        for (const auto& d : *docs)
            if (matches(d, key, value)) out.push_back(toDocument(d));
    // An unknown collection and a collection without a match give the same answer, so callers
    // never receive an empty list.
    if (out.empty()) return fail(backendcode::kNoDocument, "Document does not exist", 404);
    return out;
}

BackendAnswer<BackendDocument> BackendService::insert(const std::string& session,
                                                      const std::string& db,
                                                      const std::string& collection,
                                                      const json& content) {
    auto who = sessionUser(session);
    if (!who) return fail(backendcode::kNoSession, "Not logged in", 401);
    if (!content.is_object())
        return fail(backendcode::kInvalidParameters, "The parameters are invalid");
    // The first insert creates the database and collection entries.
    json* docs = collectionOf(state_, db, collection, true);
    if (!docs) return fail(backendcode::kInternalError, "Internal Server Error", 500);
    // One counter serves all collections and starts at 1. With nextId at 7 the document gets "7"
    // and 8 is stored. Deleting does not lower it, so an id is not handed out again.
    const long id = state_.contains("nextId") && state_["nextId"].is_number_integer()
                        ? state_["nextId"].get<long>()
                        : 1L;
    state_["nextId"] = id + 1;
    const std::string t = now();
    // The caller's object sits under its own key, so a field of it named "id" or "owner" cannot
    // overwrite the service's entries.
    json stored = {{"id", std::to_string(id)},
                   {"owner", *who},
                   {"content", content},
                   {"createdAt", t},
                   {"updatedAt", t}};
    docs->push_back(stored);
    save();
    return toDocument(stored);
}

BackendAnswer<std::vector<BackendDocument>> BackendService::updateByKeyValue(
    const std::string& session, const std::string& db, const std::string& collection,
    const std::string& key, const json& value, const json& content) {
    auto who = sessionUser(session);
    if (!who) return fail(backendcode::kNoSession, "Not logged in", 401);
    if (!content.is_object())
        return fail(backendcode::kInvalidParameters, "The parameters are invalid");
    std::vector<BackendDocument> out;
    // Remembers that a match was passed over because another user owns it. This matters only if
    // nothing was updated: with one own and two foreign matches the call succeeds and returns the
    // one.
    bool foreign = false;
    if (json* docs = collectionOf(state_, db, collection, false))
        for (auto& d : *docs) {
            if (!matches(d, key, value)) continue;
            if (text(d, "owner") != *who) {
                foreign = true;
                continue;
            }
            // The content is replaced, not merged: fields absent from the new object are gone. The
            // id, owner and creation time remain.
            d["content"] = content;
            d["updatedAt"] = now();
            out.push_back(toDocument(d));
        }
    if (out.empty() && foreign)
        return fail(backendcode::kNotYourDocument, "Document belongs to another user", 403);
    if (out.empty()) return fail(backendcode::kNoDocument, "Document does not exist", 404);
    save();
    return out;
}

BackendAnswer<bool> BackendService::deleteByKeyValue(const std::string& session,
                                                     const std::string& db,
                                                     const std::string& collection,
                                                     const std::string& key, const json& value) {
    auto who = sessionUser(session);
    if (!who) return fail(backendcode::kNoSession, "Not logged in", 401);
    json* docs = collectionOf(state_, db, collection, false);
    if (!docs) return fail(backendcode::kNoDocument, "Document does not exist", 404);
    // The two counts tell "nothing matched" (404) from "matches, but none of them yours" (403).
    // Three matches with one removed is a success.
    size_t matched = 0, removed = 0;
    for (auto it = docs->begin(); it != docs->end();) {
        if (matches(*it, key, value)) {
            ++matched;
            if (text(*it, "owner") == *who) {
                // erase returns the position after the removed entry, so the loop must skip its
                // own ++it; otherwise the next document would go unchecked.
                it = docs->erase(it);
                ++removed;
                continue;
            }
        }
        ++it;
    }
    if (matched == 0) return fail(backendcode::kNoDocument, "Document does not exist", 404);
    if (removed == 0)
        return fail(backendcode::kNotYourDocument, "Document belongs to another user", 403);
    save();
    return true;
}

// ---------------------------------------------------------------------------------------
// Buddy lists

BackendAnswer<BuddyRecord> BackendService::sendFriendRequest(const std::string& session,
                                                             const std::string& userName,
                                                             const std::string& buddy,
                                                             const std::string& message) {
    if (auto e = checkActingUser(session, userName)) return *e;
    if (buddy == userName)
        return fail(backendcode::kRequestToSelf, "Cannot send a friend request to yourself");
    if (!findUser(buddy)) return fail(backendcode::kBuddyDoesNotExist, "Buddy does not exist", 404);
    // A friendship is stored once, with either user as "a", so both orders have to be compared.
    for (const auto& f : arrayAt(state_, "friendships"))
        if ((text(f, "a") == userName && text(f, "b") == buddy) ||
            (text(f, "a") == buddy && text(f, "b") == userName))
            return fail(backendcode::kAlreadyFriends, "Already friends", 409);
    auto& requests = arrayAt(state_, "requests");
    const std::string t = now();
    // Points into the requests array, which is not changed in size between here and its use below.
    json* existing = nullptr;
    for (auto& r : requests)
        if (text(r, "from") == userName && text(r, "to") == buddy) existing = &r;
    json record = {{"from", userName}, {"to", buddy}, {"message", message}, {"sendedOn", t}};
    // A second request to the same user takes the place of the first.
    if (existing)
        *existing = record;
    else
        requests.push_back(record);
    save();
    return BuddyRecord{userName, buddy, message, t, ""};
}

BackendAnswer<std::vector<BuddyRecord>> BackendService::getFriendRequests(
    const std::string& session, const std::string& userName) {
    if (auto e = checkActingUser(session, userName)) return *e;
    std::vector<BuddyRecord> out;
    for (const auto& r : arrayAt(state_, "requests"))
        if (text(r, "to") == userName)
            out.push_back({userName, text(r, "from"), text(r, "message"), text(r, "sendedOn"), ""});
    // An empty list is answered as an error, so callers have to read kNoRequests as "none".
    if (out.empty()) return fail(backendcode::kNoRequests, "No friend requests", 404);
    return out;
}

BackendAnswer<BuddyRecord> BackendService::acceptFriendRequest(const std::string& session,
                                                               const std::string& userName,
                                                               const std::string& buddy) {
    if (auto e = checkActingUser(session, userName)) return *e;
    auto& requests = arrayAt(state_, "requests");
    // The direction matters: the request must have come from the buddy. A user cannot accept a
    // request they sent.
    auto it = std::find_if(requests.begin(), requests.end(), [&](const json& r) {
        return text(r, "from") == buddy && text(r, "to") == userName;
    });
    if (it == requests.end())
        return fail(backendcode::kNoSuchRequest, "No friend request from " + buddy, 404);
    // The message and time are copied out before the erase below, which invalidates the iterator.
    BuddyRecord rec{userName, buddy, text(*it, "message"), text(*it, "sendedOn"), now()};
    requests.erase(it);
    // A request the other way is answered by the friendship too.
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [&](const json& r) {
                                      return text(r, "from") == userName && text(r, "to") == buddy;
                                  }),
                   requests.end());
    // "a" is the sender of the request and "b" the one who accepted it.
    arrayAt(state_, "friendships")
        .push_back({{"a", buddy},
                    {"b", userName},
                    {"message", rec.message},
                    {"sendedOn", rec.sendedOn},
                    {"acceptedOn", rec.acceptedOn}});
    save();
    return rec;
}

BackendAnswer<std::vector<BuddyRecord>> BackendService::getAllFriends(const std::string& session,
                                                                      const std::string& userName) {
    if (auto e = checkActingUser(session, userName)) return *e;
    std::vector<BuddyRecord> out;
    for (const auto& f : arrayAt(state_, "friendships")) {
        std::string other;
        if (text(f, "a") == userName) other = text(f, "b");
        if (text(f, "b") == userName) other = text(f, "a");
        // Still empty when the user is on neither side of this friendship.
        if (other.empty()) continue;
        out.push_back(
            {userName, other, text(f, "message"), text(f, "sendedOn"), text(f, "acceptedOn")});
    }
    if (out.empty()) return fail(backendcode::kNoFriends, "No friends", 404);
    return out;
}

}  // namespace tarvenon::services
