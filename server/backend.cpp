// The back-end service's rules over a store: who may do what, what a well-formed request is,
// and the codes of the answers. Password hashes are made and checked outside the store's
// lock, so a slow hash holds up nobody else's request.

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>

#include "protocol/codes.h"
#include "protocol/limits.h"
#include "protocol/names.h"
#include "protocol/routes.h"
#include "server/backendapi.h"
#include "server/hashgate.h"
#include "server/sqlitestore.h"

namespace tarvenon::server {

using nlohmann::json;
namespace code = protocol::backendcode;
namespace limits = protocol::limits;
namespace routes = protocol::routes;
using protocol::isValidUtf8;

namespace {

// The bound on a list's length also goes to updateDocuments, where it limits a write. The text
// bounds count bytes, so a letter that takes two bytes in UTF-8 counts twice.
constexpr std::size_t kListMax = limits::listAtMost;
constexpr std::size_t kContentMaxBytes = limits::documentContentBytes;
constexpr std::size_t kMessageMaxBytes = limits::buddyMessageBytes;
constexpr std::size_t kNamePartMaxBytes = limits::namePartBytes;
constexpr std::size_t kSearchMaxBytes = limits::userSearchBytes;
constexpr std::size_t kTokenHexDigits = limits::tokenHexDigits;
constexpr std::size_t kPasswordMaxBytes = limits::passwordMaxBytes;
constexpr std::size_t kLogInNameMaxBytes = limits::logInNameMaxBytes;

// A request that ends early with an error answer.
struct Refused {
    // The finished answer. Refused does not derive from std::exception, so handle can tell a
    // refusal from a real failure and return it unlogged.
    ApiResponse response;
};

// Leaves the operation by throwing, so it belongs below handle, which catches the answer. Being
// noreturn, it lets callers use an optional right after the check and lets a switch case end with
// it.
[[noreturn]] void refuse(int status, int code, const std::string& message,
                         const std::string& details = "") {
    throw Refused{errorResponse(status, code, message, details)};
}

[[noreturn]] void invalid(const std::string& message) {
    refuse(400, code::invalidParameters, message);
}

// The reference points into the body and must not outlive it. A member that holds null counts as
// present here; the callers' type checks refuse it.
const json& member(const json& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end()) invalid(std::string("The parameter ") + name + " is missing");
    return *it;
}

// UTF-8 is checked here because the text may go back in an answer, and nlohmann's dump throws on
// invalid bytes. An empty text passes; callers that need more check for it themselves.
std::string textParam(const json& body, const char* name) {
    const json& v = member(body, name);
    if (!v.is_string()) invalid(std::string("The parameter ") + name + " must be a text");
    std::string s = v.get<std::string>();
    if (!isValidUtf8(s)) invalid(std::string("The parameter ") + name + " is not valid UTF-8");
    return s;
}

// One of the request's extra headers, when it was sent.
std::optional<std::string> header(const json& body, std::string_view nameView) {
    const std::string name(nameView);
    auto hs = body.find("headers");
    // Headers left out, or null in their place, count as none sent.
    if (hs == body.end() || hs->is_null()) return std::nullopt;
    if (!hs->is_object()) invalid("The parameter headers must be an object");
    auto it = hs->find(name);
    if (it == hs->end()) return std::nullopt;
    if (!it->is_string()) invalid("The header " + name + " must be a text");
    std::string s = it->get<std::string>();
    if (!isValidUtf8(s)) invalid("The header " + name + " is not valid UTF-8");
    return s;
}

// Returns the name as it was sent, not folded; nameKey makes the form used for comparing.
std::string userNameParam(const json& body, const char* name) {
    std::string s = textParam(body, name);
    if (auto problem = protocol::userNameProblem(s)) invalid(*problem);
    return s;
}

// Taken as bytes without a UTF-8 check, since the password goes to the hash and into no answer.
std::string passwordParam(const json& body) {
    const json& v = member(body, "password");
    if (!v.is_string()) invalid("The parameter password must be a text");
    std::string s = v.get<std::string>();
    if (s.empty()) invalid("The password is empty");
    if (s.size() > kPasswordMaxBytes)
        invalid("The password is longer than " + std::to_string(kPasswordMaxBytes) + " bytes");
    return s;
}

// A database, collection or key name: letters, digits and '_' (and '-' unless a key).
std::string namePartParam(const json& body, const char* name, bool dashes) {
    std::string s = textParam(body, name);
    // The ranges are plain ASCII, so the locale has no say and the bytes of a multi-byte character
    // fail. With dashes allowed, "my-db" passes as a database name; as a key it is refused.
    const bool ok =
        !s.empty() && s.size() <= kNamePartMaxBytes && std::all_of(s.begin(), s.end(), [&](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '_' || (dashes && c == '-');
        });
    if (!ok)
        invalid(std::string("The parameter ") + name + " must be 1 to " +
                std::to_string(kNamePartMaxBytes) + " letters, digits or _" +
                (dashes ? " or -" : ""));
    return s;
}

json valueParam(const json& body) {
    const json& v = member(body, "value");
    // Arrays, objects and null are refused, so a query compares a key with one plain value.
    if (!v.is_string() && !v.is_number() && !v.is_boolean())
        invalid("The parameter value must be a text, a number or a boolean");
    if (v.is_string() && !isValidUtf8(v.get_ref<const std::string&>()))
        invalid("The parameter value is not valid UTF-8");
    // JSON has no form for infinity or NaN, and nlohmann would write either as null, which is
    // refused above.
    if (v.is_number_float() && !std::isfinite(v.get<double>()))
        invalid("The parameter value must be a finite number");
    return v;
}

// The content as the text that is stored.
std::string contentParam(const json& body) {
    const json& v = member(body, "content");
    if (!v.is_object()) invalid("The parameter content must be a JSON object");
    std::string text;
    // Dumping doubles as the UTF-8 check of the keys and texts nested in the content, since it
    // throws on invalid bytes. The size is then measured on this compact text, so spaces in the
    // client's formatting do not count.
    try {
        text = v.dump();
    } catch (const json::exception&) {
        invalid("The parameter content is not valid UTF-8");
    }
    if (text.size() > kContentMaxBytes)
        invalid("The content is larger than " + std::to_string(kContentMaxBytes / 1024) + " KiB");
    return text;
}

// The parts are checked in this order, so the answer names the first bad one.
DocumentQuery queryParams(const json& body) {
    DocumentQuery q;
    q.db = namePartParam(body, "db", true);
    q.collection = namePartParam(body, "collection", true);
    q.key = namePartParam(body, "key", false);
    q.value = valueParam(body);
    return q;
}

// The time is in UTC: 0 gives 1970-01-01T00:00:00Z. gmtime_r fills the local struct, so requests
// running at once share no buffer.
std::string isoTime(std::int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// sodium_bin2hex writes a closing null, hence the one extra character that is dropped afterwards:
// 32 bytes need room for 65 and give 64 lowercase digits.
std::string toHex(const unsigned char* bytes, std::size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, n);
    out.pop_back();
    return out;
}

// Only this is kept of a token, so the database holds nothing that opens a session. The
// token is 256 random bits, so a fast hash is enough.
std::string tokenHash(const std::string& token) {
    unsigned char h[crypto_generichash_BYTES];
    // No key is passed, so the same token gives the same hash on each call. The lookup by hash
    // depends on that.
    crypto_generichash(h, sizeof h, reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    return toHex(h, sizeof h);
}

// Lowercase digits, as sodium_bin2hex writes them; a token in capitals is not recognised. Other
// texts are turned away before they cost a hash and a store lookup.
bool isTokenForm(const std::string& token) {
    return token.size() == kTokenHexDigits && std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Texts from textParam or header have passed the UTF-8 check already, so the refusal here is a
// second guard.
std::string nameKey(const std::string& text) {
    auto k = protocol::userNameKey(text);
    if (!k) invalid("A parameter is not valid UTF-8");
    return *k;
}

std::string emailKey(const std::string& text) {
    auto k = protocol::emailKey(text);
    if (!k) invalid("A parameter is not valid UTF-8");
    return *k;
}

// Whether a name in a request names this user: its exact name, or a name that folds to its
// key.
bool names(const std::string& text, const UserRecord& u) {
    // A text that cannot be folded gives an empty optional, which equals no key, so it does not
    // match by folding.
    return text == u.userName || protocol::userNameKey(text) == u.nameKey;
}

// The content is stored as the text contentParam made, and is parsed so that it goes out as an
// object and not as a quoted string. Text that does not parse would throw and end as a 500 in
// handle.
json documentJson(const DocumentRecord& d) {
    return {{"id", std::to_string(d.id)},
            {"content", json::parse(d.content)},
            {"createdAt", isoTime(d.createdAt)},
            {"updatedAt", isoTime(d.updatedAt)}};
}

// A request not yet accepted has 0 in acceptedOn and goes out with an empty text there, not with a
// date in 1970.
json buddyJson(const BuddyRecord& b) {
    return {{"userName", b.userName},
            {"buddy", b.buddy},
            {"message", b.message},
            {"sendedOn", isoTime(b.sendedOn)},
            {"acceptedOn", b.acceptedOn ? isoTime(b.acceptedOn) : std::string()}};
}

// The address is left out unless the caller asks for it: authenticate does, and getUser does when
// the session is the user's own.
json userJson(const UserRecord& u, bool withEmail) {
    json out = {{"userName", u.userName}};
    if (withEmail) out["email"] = u.email;
    return out;
}

// The operations that act for a user follow one order: check the request's form, find the session,
// then call the store with the session's user id. They end early by throwing Refused, which handle
// turns into the answer. What requests share is the store, the hash gate, the options and the
// revocation listener.
class Backend final : public BackendApi {
  public:
    // The gate is built from options_ and not from the parameter, which has been moved from by
    // then.
    Backend(std::unique_ptr<Store> store, BackendOptions options)
        : store_(std::move(store)),
          options_(std::move(options)),
          hashes_(options_.hashesPerAddress, options_.hashesInTotal, options_.hashesWaiting) {
        // 0 stands for libsodium's interactive cost. Both limits have to be filled in before the
        // dummy hash below, so that it costs the same as the hashes of new users.
        if (options_.opsLimit == 0) options_.opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
        if (options_.memLimit == 0) options_.memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
        // An unknown user's log-in is checked against this, so it takes as long as a known
        // user's: the time tells nothing about which names exist.
        unsigned char random[32];
        // The password behind the dummy hash is random and kept nowhere, so no practical guess
        // matches it.
        randombytes_buf(random, sizeof random);
        dummyHash_ = hashPassword(toHex(random, sizeof random));
        // Hashing fails mostly for want of memory, so a cost this machine cannot bear shows at
        // start and not at the first sign-up.
        if (dummyHash_.empty()) throw std::runtime_error("cannot hash passwords at that cost");
    }

    ApiResponse handle(const ApiRequest& request) override {
        using Op = ApiResponse (Backend::*)(const ApiRequest&);
        // Built on the first call and shared afterwards. It holds route constants and member
        // pointers, nothing of one request or one object.
        static const std::map<std::string_view, Op> ops = {
            {routes::usersCreate, &Backend::createUser},
            {routes::usersAuthenticate, &Backend::authenticate},
            {routes::usersGet, &Backend::getUser},
            {routes::usersList, &Backend::listUsers},
            {routes::usersDelete, &Backend::deleteUser},
            {routes::sessionsEnd, &Backend::endSession},
            {routes::documentsFind, &Backend::findDocuments},
            {routes::documentsInsert, &Backend::insertDocument},
            {routes::documentsUpdate, &Backend::updateDocuments},
            {routes::documentsDelete, &Backend::deleteDocuments},
            {routes::buddiesSend, &Backend::sendRequest},
            {routes::buddiesRequests, &Backend::friendRequests},
            {routes::buddiesAccept, &Backend::acceptRequest},
            {routes::buddiesFriends, &Backend::friends},
        };
        auto it = ops.find(request.route);
        if (it == ops.end())
            return errorResponse(404, code::noSuchRoute,
                                 "There is no operation /v1/" + request.route);
        if (request.body.is_null()) {
            // No body at all counts as an empty one.
            ApiRequest empty = request;
            // The second call finds an object here, so the recursion goes one level deep.
            empty.body = json::object();
            return handle(empty);
        }
        if (!request.body.is_object())
            return errorResponse(400, code::invalidParameters,
                                 "The request body must be a JSON object");
        // Failures become answers in this one place. Refusals go back as they are; other
        // exceptions are logged with their text when a log is set, while the client gets a fixed
        // message without it.
        try {
            return (this->*(it->second))(request);
        } catch (const Refused& r) {
            return r.response;
        } catch (const StoreFull& e) {
            // Full storage is handled ahead of the general case, so the client gets 507 and its
            // own code in place of a plain 500.
            if (options_.log) options_.log("back-end " + request.route + " failed: " + e.what());
            return errorResponse(507, code::storageFull,
                                 "The server's storage is full; nothing was written",
                                 "deleting documents still works");
        } catch (const std::exception& e) {
            if (options_.log) options_.log("back-end " + request.route + " failed: " + e.what());
            return errorResponse(500, code::internalError, "Internal server error");
        }
    }

    // A standard exception from the lookup becomes storageFault, so the caller can tell a failing
    // store from a token without a session, which leaves the result as constructed. The session
    // carries the token's hash, the same value endSession puts in its Revocation, so the two can
    // be matched.
    SessionLookup lookupSession(const std::string& token) override {
        SessionLookup out;
        try {
            if (auto s = sessionOf(token)) {
                out.status = SessionLookup::Status::live;
                out.session = {s->user.id, s->user.userName, tokenHash(token), s->expiresAt};
            }
        } catch (const std::exception& e) {
            if (options_.log) options_.log(std::string("session check failed: ") + e.what());
            out.status = SessionLookup::Status::storageFault;
        }
        return out;
    }

    // There is one listener at a time; a new one replaces the last.
    void onRevoked(std::function<void(const Revocation&)> listener) override {
        std::lock_guard lock(listenerMutex_);
        revoked_ = std::move(listener);
    }

  private:
    // Seconds since 1970, the unit isoTime expects. A clock set in the options has to count in
    // seconds too, because sessionSeconds is added to its result.
    std::int64_t now() const {
        if (options_.clock) return options_.clock();
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }

    // The listener runs while the mutex is held. It must not call onRevoked or start another
    // revocation on the same thread, since std::mutex cannot be locked twice.
    void tellRevoked(const Revocation& r) {
        std::lock_guard lock(listenerMutex_);
        if (revoked_) revoked_(r);
    }

    // An empty result means failure, and callers have to test for it before storing. The text
    // holds the salt and the cost beside the hash, so two users with the same password get
    // different texts.
    std::string hashPassword(const std::string& password) const {
        char hash[crypto_pwhash_STRBYTES];
        if (crypto_pwhash_str(hash, password.data(), password.size(), options_.opsLimit,
                              options_.memLimit) != 0)
            return {};
        return hash;
    }

    // The salt and the cost are read from the stored text, so hashes made at another cost still
    // match after the options change.
    static bool passwordMatches(const std::string& hash, const std::string& password) {
        return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
    }

    // A turn to hash a password for this request's address, or a 429.
    HashGate::Permit hashTurn(const ApiRequest& request) {
        // Callers keep the permit in a block of its own around the hash, so it is gone before they
        // write to the store.
        auto permit = hashes_.enter(request.peerAddress);
        if (!permit)
            refuse(429, code::tooManyRequests,
                   "Too many sign-ups and log-ins at once; nothing was done, try again shortly");
        return std::move(*permit);
    }

    std::optional<SessionRecord> sessionOf(const std::string& token) {
        // A malformed token finds no session and does not reach the store.
        if (!isTokenForm(token)) return std::nullopt;
        return store_->session(tokenHash(token), now());
    }

    // The user of the request's session: every request that acts for a user needs one.
    UserRecord actingUser(const ApiRequest& request) {
        auto s = sessionOf(request.bearerToken);
        // Both cases answer 401 with the same code; the message alone tells a missing token from
        // one that opens nothing.
        if (!s)
            refuse(401, code::noSession,
                   request.bearerToken.empty()
                       ? "Not logged in: the request carries no session token"
                       : "Not logged in: the session is unknown, expired or ended");
        return s->user;
    }

    // The session's user, which must be the named one.
    UserRecord actingAs(const ApiRequest& request, const std::string& userName) {
        // No session is a 401, another user's session a 403. The record returned is the session's,
        // so callers act on its id and not on the name in the request.
        UserRecord u = actingUser(request);
        if (!names(userName, u))
            refuse(403, code::noSession, "The session is not " + userName + "'s");
        return u;
    }

    std::optional<UserRecord> userNamed(const std::string& name) {
        return store_->userByName(name, nameKey(name));
    }

    // A fresh session: the token goes to the client, its hash to the store.
    NewSession newSession(std::string* token) const {
        // One byte becomes two digits, so half as many bytes are drawn as the token has digits.
        unsigned char bytes[kTokenHexDigits / 2];
        randombytes_buf(bytes, sizeof bytes);
        *token = toHex(bytes, sizeof bytes);
        // A plain memset of a buffer that is not read again may be optimised away; sodium_memzero
        // is not.
        sodium_memzero(bytes, sizeof bytes);
        // The expiry is a point in time: a session opened at 1000 with 3600 sessionSeconds expires
        // at 4600.
        return {tokenHash(*token), now() + options_.sessionSeconds};
    }

    static json sessionJson(const std::string& token, const NewSession& s) {
        return {{"token", token}, {"expiresAt", s.expiresAt}};
    }

    // ---- users and sessions

    ApiResponse createUser(const ApiRequest& request) {
        // The steps run from cheap to costly: the form, the taken names, the hash, then one store
        // call that is given the user and the first session together.
        const json& body = request.body;
        const std::string userName = userNameParam(body, "userName");
        const std::string password = passwordParam(body);
        const std::string email = textParam(body, "email");
        if (auto problem = protocol::emailProblem(email)) invalid(*problem);
        // The password hash stays empty until it is made below. The name and the address are kept
        // as sent, beside the folded keys used for comparing.
        NewUser user{userName, nameKey(userName), email, emailKey(email), {}, now()};
        // Taken names are refused before the costly hash; the store checks again.
        if (store_->nameKeyTaken(user.nameKey))
            refuse(409, code::userNameTaken, "Username already exists");
        if (store_->userByEmailKey(user.emailKey))
            refuse(409, code::emailTaken, "Email already exists");
        {
            const HashGate::Permit turn = hashTurn(request);
            user.passwordHash = hashPassword(password);
        }
        if (user.passwordHash.empty()) refuse(500, code::internalError, "Internal server error");
        std::string token;
        const NewSession session = newSession(&token);
        // Two sign-ups for one name can both pass the checks above while they hash; the later one
        // then ends here with the same 409. refuse does not return, so these cases do not fall
        // through.
        switch (store_->createUser(user, session)) {
            case Store::CreateUser::nameTaken:
                refuse(409, code::userNameTaken, "Username already exists");
            case Store::CreateUser::emailTaken:
                refuse(409, code::emailTaken, "Email already exists");
            case Store::CreateUser::created:
                break;
        }
        return {200,
                {{"user", {{"userName", userName}, {"email", email}}},
                 {"session", sessionJson(token, session)}}};
    }

    ApiResponse authenticate(const ApiRequest& request) {
        const json& body = request.body;
        // userNameParam would not do here, because the text may be an e-mail address.
        const std::string name = textParam(body, "userName");
        if (name.empty()) invalid("The user name is empty");
        if (name.size() > kLogInNameMaxBytes)
            invalid("The user name is longer than " + std::to_string(kLogInNameMaxBytes) +
                    " bytes");
        const std::string password = passwordParam(body);
        // An absent header compares unequal, and so does a text other than exactly "true".
        const bool byEmail = header(body, routes::header::emailAuth) == "true";
        std::optional<UserRecord> user = userNamed(name);
        bool triedEmail = false;
        // The user name comes first: the text is tried as an address when no user has that name,
        // the client asked for it and there is an '@' in it. triedEmail then picks the code of the
        // 404.
        if (!user && byEmail && name.find('@') != std::string::npos) {
            triedEmail = true;
            user = store_->userByEmailKey(emailKey(name));
        }
        bool matches = false;
        {
            const HashGate::Permit turn = hashTurn(request);
            // The test for an unknown user has to stay below this line; refusing earlier would
            // skip the costly step.
            matches = passwordMatches(user ? user->passwordHash : dummyHash_, password);
        }
        if (!user) {
            if (triedEmail) refuse(404, code::emailNotFound, "Email does not exist");
            refuse(404, code::userNotFound, "User does not exist");
        }
        if (!matches) refuse(401, code::wrongPassword, "Username/Password did not match");
        std::string token;
        const NewSession session = newSession(&token);
        // The user may be deleted while the password is being checked. addSession then gives
        // false, and no token goes out.
        if (!store_->addSession(user->id, session, now()))
            refuse(404, code::userNotFound, "User does not exist");
        return {200, {{"user", userJson(*user, true)}, {"session", sessionJson(token, session)}}};
    }

    ApiResponse getUser(const ApiRequest& request) {
        const std::string userName = userNameParam(request.body, "userName");
        auto user = userNamed(userName);
        if (!user) refuse(404, code::userNotFound, "User does not exist");
        // The session is optional here: it only decides whether the e-mail address shows.
        auto viewer = sessionOf(request.bearerToken);
        // An unknown or expired token is no error here: it hides the address just as a missing
        // token does.
        return {200, {{"user", userJson(*user, viewer && viewer->user.id == user->id)}}};
    }

    ApiResponse listUsers(const ApiRequest& request) {
        // An absent header counts as an empty search text.
        const std::string like = header(request.body, routes::header::like).value_or("");
        if (like.size() > kSearchMaxBytes)
            invalid("The search text is longer than " + std::to_string(kSearchMaxBytes) + " bytes");
        json users = json::array();
        for (const auto& name : store_->userNamesContaining(nameKey(like), kListMax))
            users.push_back({{"userName", name}});
        // No match is a 404 with its own code and not an empty list, as in the other listing
        // operations.
        if (users.empty()) refuse(404, code::noUserMatches, "No users match the search");
        return {200, {{"users", users}}};
    }

    ApiResponse deleteUser(const ApiRequest& request) {
        const std::string userName = userNameParam(request.body, "userName");
        // Checked for form; deletion is permanent.
        header(request.body, routes::header::deletePermanent);
        const UserRecord me = actingAs(request, userName);
        if (!store_->deleteUser(me.id)) refuse(404, code::userNotFound, "User does not exist");
        // Told after the store has deleted the user. The other way round, a session the listener
        // had just dropped could still be looked up and found live. The id goes without a token
        // hash, since this concerns the user and not one session.
        tellRevoked({{}, me.id});
        return {200, json::object()};
    }

    ApiResponse endSession(const ApiRequest& request) {
        if (request.bearerToken.empty())
            refuse(401, code::noSession, "Not logged in: the request carries no session token");
        // A token that is gone already, or never was, is ended as well.
        if (isTokenForm(request.bearerToken)) {
            const std::string hash = tokenHash(request.bearerToken);
            store_->endSession(hash);
            // The listener is told even when the store held no such session. A token in the wrong
            // form skips both steps and gets the same 200.
            tellRevoked({{hash}, std::nullopt});
        }
        return {200, json::object()};
    }

    // ---- documents

    ApiResponse findDocuments(const ApiRequest& request) {
        // Reading asks for no session, unlike the three writing operations below.
        const DocumentQuery q = queryParams(request.body);
        json docs = json::array();
        for (const auto& d : store_->findDocuments(q, kListMax)) docs.push_back(documentJson(d));
        if (docs.empty()) refuse(404, code::noSuchDocument, "Document does not exist");
        return {200, {{"documents", docs}}};
    }

    ApiResponse insertDocument(const ApiRequest& request) {
        const json& body = request.body;
        const std::string db = namePartParam(body, "db", true);
        const std::string collection = namePartParam(body, "collection", true);
        const std::string content = contentParam(body);
        // The form is checked before the session, so a malformed request gets a 400 even when it
        // carries no token.
        const UserRecord me = actingUser(request);
        auto d = store_->insertDocument(db, collection, me.id, content, now());
        // The user can be deleted between the session check and the insert, which then gives no
        // document.
        if (!d) refuse(401, code::noSession, "Not logged in: the session's user is gone");
        return {200, {{"document", documentJson(*d)}}};
    }

    ApiResponse updateDocuments(const ApiRequest& request) {
        const DocumentQuery q = queryParams(request.body);
        const std::string content = contentParam(request.body);
        const UserRecord me = actingUser(request);
        const DocumentWrite w = store_->updateDocuments(q, me.id, content, now(), kListMax);
        // Refuses when nothing was written, so the list built below answers a write that changed
        // something.
        refuseUnchanged(w);
        json docs = json::array();
        for (const auto& d : w.documents) docs.push_back(documentJson(d));
        return {200, {{"documents", docs}}};
    }

    ApiResponse deleteDocuments(const ApiRequest& request) {
        const DocumentQuery q = queryParams(request.body);
        const UserRecord me = actingUser(request);
        refuseUnchanged(store_->deleteDocuments(q, me.id));
        return {200, json::object()};
    }

    // With 3 documents matched and 1 changed the request succeeds; 3 matched and 0 changed gives a
    // 403, and 0 matched gives a 404.
    static void refuseUnchanged(const DocumentWrite& w) {
        if (w.changed > 0) return;
        if (w.matched > 0)
            refuse(403, code::documentNotOwned, "The document belongs to another user");
        refuse(404, code::noSuchDocument, "Document does not exist");
    }

    // ---- buddy lists

    // The other user of a buddy operation.
    UserRecord buddyParam(const json& body) {
        // Both operations call this after the session check, so a request without a session gets a
        // 401 and not a 404 for an unknown buddy.
        const std::string name = userNameParam(body, "buddy");
        auto u = userNamed(name);
        if (!u) refuse(404, code::buddyNotFound, "The user " + name + " does not exist");
        return *u;
    }

    ApiResponse sendRequest(const ApiRequest& request) {
        const json& body = request.body;
        const std::string userName = userNameParam(body, "userName");
        const std::string message = textParam(body, "message");
        if (message.empty()) invalid("The message is empty");
        if (message.size() > kMessageMaxBytes)
            invalid("The message is longer than " + std::to_string(kMessageMaxBytes) + " bytes");
        const std::string buddyName = userNameParam(body, "buddy");
        const UserRecord me = actingAs(request, userName);
        // names compares folded keys too, so another spelling of one's own name is caught as well.
        if (names(buddyName, me))
            refuse(400, code::requestToSelf, "You cannot send a friend request to yourself");
        const UserRecord other = buddyParam(body);
        // Read once, so the store and the answer are given the same time.
        const std::int64_t t = now();
        switch (store_->putFriendRequest(me.id, other.id, message, t)) {
            case Store::SendRequest::alreadyFriends:
                refuse(409, code::alreadyFriends,
                       "You and " + other.userName + " are friends already");
            case Store::SendRequest::userGone:
                refuse(404, code::buddyNotFound, "The user " + other.userName + " does not exist");
            case Store::SendRequest::sent:
                break;
        }
        // The answer is built from the values just stored. The 0 marks the request as not accepted
        // yet, which buddyJson shows as an empty text.
        return {200, {{"buddy", buddyJson({me.userName, other.userName, message, t, 0})}}};
    }

    ApiResponse friendRequests(const ApiRequest& request) {
        // The argument is evaluated before the call, so a malformed name is a 400 ahead of the
        // session check. friends works the same way.
        const UserRecord me = actingAs(request, userNameParam(request.body, "userName"));
        json out = json::array();
        for (const auto& b : store_->friendRequestsTo(me.id, kListMax)) out.push_back(buddyJson(b));
        if (out.empty()) refuse(404, code::noFriendRequests, "You have no friend requests");
        return {200, {{"buddies", out}}};
    }

    ApiResponse acceptRequest(const ApiRequest& request) {
        const json& body = request.body;
        const std::string userName = userNameParam(body, "userName");
        // The result is dropped: this refuses a malformed buddy name before the session is looked
        // at. buddyParam reads the name again, after the session check, to find the user.
        userNameParam(body, "buddy");
        const UserRecord me = actingAs(request, userName);
        const UserRecord other = buddyParam(body);
        // The session's user is the receiver and the other one the sender. Swapped, users could
        // accept requests they had sent themselves.
        auto b = store_->acceptFriendRequest(me.id, other.id, now());
        if (!b)
            refuse(404, code::noSuchFriendRequest,
                   "There is no friend request from " + other.userName);
        return {200, {{"buddy", buddyJson(*b)}}};
    }

    ApiResponse friends(const ApiRequest& request) {
        const UserRecord me = actingAs(request, userNameParam(request.body, "userName"));
        json out = json::array();
        for (const auto& b : store_->friendsOf(me.id, kListMax)) out.push_back(buddyJson(b));
        if (out.empty()) refuse(404, code::noFriends, "You have no friends yet");
        return {200, {{"buddies", out}}};
    }

    std::unique_ptr<Store> store_;
    // Has to stay above hashes_, because members are built in the order of their declaration and
    // the gate reads its limits from here.
    BackendOptions options_;
    HashGate hashes_;
    // Set in the constructor and just read afterwards, so log-ins running at once need no lock for
    // it.
    std::string dummyHash_;
    // Guards revoked_, both while it is replaced and while it is called.
    std::mutex listenerMutex_;
    std::function<void(const Revocation&)> revoked_;
};

}  // namespace

std::unique_ptr<BackendApi> openBackend(const std::string& dataDir, BackendOptions options) {
    // sodium_init gives 1 when the library is ready already, so a negative result alone is a
    // failure and the second call in makeBackend does no harm.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    namespace fs = std::filesystem;
    std::error_code ec;
    if (dataDir.empty()) throw std::runtime_error("no data folder was given");
    // Asked first so that a file of that name gets a message of its own.
    if (fs::exists(dataDir, ec) && !fs::is_directory(dataDir, ec))
        throw std::runtime_error("the data folder " + dataDir + " is not a folder");
    // A folder that exists already is no error, and success clears ec, so what the calls above
    // left in it does not count below.
    fs::create_directories(dataDir, ec);
    if (ec)
        throw std::runtime_error("cannot create the data folder " + dataDir + ": " + ec.message());
    const std::string path = (fs::path(dataDir) / SqliteStore::kFileName).string();
    // The size limit is read here, before the next line moves from the options.
    auto store = std::make_unique<SqliteStore>(path, options.maxDatabaseBytes);
    return makeBackend(std::move(store), std::move(options));
}

std::unique_ptr<BackendApi> makeBackend(std::unique_ptr<Store> store, BackendOptions options) {
    // Needed ahead of the constructor, which draws random bytes and hashes a password. A caller
    // that brings its own Store comes in here without openBackend.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
    return std::make_unique<Backend>(std::move(store), std::move(options));
}

}  // namespace tarvenon::server
