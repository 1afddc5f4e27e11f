/*
 * Turns calls about users, documents and buddies into JSON POST requests and brings the answers
 * back as typed results or errors. A public operation checks its parameters where it has a check,
 * then hands a body and a reader function to request(), which sends through exchange(). Outcomes
 * do not reach a handler directly: they queue in the inbox of the shared State, and pump() polls
 * the loop and then runs what is queued, so a handler runs only inside pump(). Log-in and sign-up
 * readers also store the session, whose token later requests carry. State outlives the client
 * where a callback holds it, which is why callbacks test it first.
 */
#include "services/backendclient.h"

#include "game/gamedatastore.h"
#include "net/http.h"
#include "net/loop.h"
#include "protocol/codes.h"
#include "protocol/names.h"
#include "protocol/routes.h"

namespace tarvenon::services {

using nlohmann::json;
namespace routes = protocol::routes;

namespace {

// Bound on the log behind sentRequests(); record() drops the oldest entry once this many are held.
constexpr size_t kSentKept = 100;
// The largest answer taken: a full page of the largest documents, with room to spare.
constexpr std::size_t kAnswerLimit = 8u << 20;

// Members of the protocol's records; a missing one reads as empty.
std::string text(const json& j, const char* key) {
    // A member of another type also reads as empty, so a number under "email" gives "" and no
    // error. Callers that cannot do without a value must test for empty themselves, as
    // readOpened() does.
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Thrown by the readers below when an answer lacks a required part; request() catches it and turns
// it into a BackendError, so it does not leave pump().
struct Unreadable {};

// The strict counterpart of text(): a missing member or one of another type rejects the answer.
// The result refers into j, so it is valid only while j lives; request() keeps the parsed body
// alive for the whole read.
const json& member(const json& j, const char* key, json::value_t type) {
    auto it = j.find(key);
    if (it == j.end() || it->type() != type) throw Unreadable{};
    return *it;
}

// An object without the two names still gives a user with empty fields; only a non-object is
// rejected.
BackendUser readUser(const json& j) {
    if (!j.is_object()) throw Unreadable{};
    return {text(j, "userName"), text(j, "email")};
}

// Only "content" is required, and it must be an object; an absent id or time stamp becomes an
// empty string.
BackendDocument readDocument(const json& j) {
    if (!j.is_object()) throw Unreadable{};
    return {text(j, "id"), member(j, "content", json::value_t::object), text(j, "createdAt"),
            text(j, "updatedAt")};
}

// No field is required here, so a request that has not been accepted can come with an empty
// "acceptedOn".
BuddyRecord readBuddy(const json& j) {
    if (!j.is_object()) throw Unreadable{};
    return {text(j, "userName"), text(j, "buddy"), text(j, "message"), text(j, "sendedOn"),
            text(j, "acceptedOn")};
}

// All or nothing: if one element makes `read` throw, the elements already read are lost and the
// whole answer counts as unreadable. An empty array is a valid, empty result, while a missing one
// is not.
template <typename T, typename F>
std::vector<T> readList(const json& body, const char* key, F read) {
    std::vector<T> out;
    for (const json& e : member(body, key, json::value_t::array)) out.push_back(read(e));
    return out;
}

}  // namespace

// The part of the client that callbacks on the loop may touch. The client holds the owning pointer
// and the callbacks hold weak ones, so a late callback finds either no State or `gone` set and
// does nothing.
struct BackendClient::State {
    bool gone = false;  // the client is being destroyed: nothing more is told
    std::deque<std::function<void()>> inbox;
    // Raised before exchange() is called and lowered in its callback, for revocations as well as
    // ordinary requests.
    size_t inFlight = 0;
    // Weak, so that listing an operation for cancellation does not keep it alive once it has
    // finished.
    std::vector<std::weak_ptr<net::Operation>> exchanges;
};

BackendClient::BackendClient(std::shared_ptr<net::Loop> loop)
    : loop_(loop ? std::move(loop) : std::make_shared<net::Loop>()),
      state_(std::make_shared<State>()) {}

BackendClient::~BackendClient() {
    // What is still on its way ends now; no handler of this client runs any more.
    state_->gone = true;
    // The list is moved out first, so cancelling works on a vector that nothing reached through
    // State can change. `gone` is already set, so a callback that cancel() happens to run returns
    // at once.
    auto exchanges = std::move(state_->exchanges);
    for (auto& w : exchanges)
        if (auto e = w.lock()) e->cancel();
    // Queued entries can hold lambdas that capture this client, so they are dropped without being
    // run.
    state_->inbox.clear();
}

// Only records whether both keys were non-empty; the keys are not kept, and no request here tests
// the flag.
void BackendClient::initialize(const std::string& appKey, const std::string& secretKey) {
    initialized_ = !appKey.empty() && !secretKey.empty();
}

// Blank means empty or made up of spaces, tabs and line ends only: " \t" is refused, while " a"
// passes and is sent with its space, since nothing is trimmed.
std::optional<std::string> BackendClient::blankParameter(const std::string& name,
                                                         const std::string& value) {
    if (value.find_first_not_of(" \t\r\n") == std::string::npos)
        return "The parameter " + name + " is blank";
    return std::nullopt;
}

bool BackendClient::isEmailAddress(const std::string& email) {
    return !protocol::emailProblem(email);
}

// A request is counted in one place at a time: in flight until its callback runs, then in the
// inbox until pump() takes it. One request on its way plus one refused before sending gives 1 + 1
// = 2.
size_t BackendClient::pendingAnswers() const {
    return state_->inFlight + state_->inbox.size();
}

// Polling comes first, so an answer that completes during this poll is delivered in the same pump.
void BackendClient::pump() {
    loop_->poll();
    if (state_->inbox.empty()) return;
    // Handlers that send new requests now hear of them at later pumps.
    auto due = std::move(state_->inbox);
    // A moved-from deque is only promised to be in some valid state, so it is emptied explicitly
    // before handlers start adding to it.
    state_->inbox.clear();
    for (auto& fn : due) fn();
}

// With 100 entries held, the 101st request pushes out the first, leaving entries 2 to 101. The
// headers are copied, so a later setExtraHeaders() does not alter what is logged here.
void BackendClient::record(const std::string& operation) {
    if (sent_.size() >= kSentKept) sent_.erase(sent_.begin());
    sent_.push_back({operation, headers_});
}

// Queues the failure instead of calling the handler, so a caller never sees its handler run before
// its own call has returned. Status 0 and an absent application code mark an error that did not
// come from the server. Nothing is added to the sent log or to inFlight.
template <typename T>
void BackendClient::refuse(BackendHandler<T> h, std::string message) {
    state_->inbox.push_back([h = std::move(h), message = std::move(message)] {
        if (h.onFailure) h.onFailure(BackendError{message, std::nullopt, 0, ""});
    });
}

// Calls `done` with what the wire gave and leaves its meaning to the caller. Without a server
// `done` runs before this function returns; otherwise the loop calls it later. Callers must
// therefore have their bookkeeping complete before they call.
void BackendClient::exchange(std::string_view route, const std::string& body,
                             const std::string& token, std::function<void(Reply)> done) {
    if (!server_) {
        Reply r;
        r.problem = "no server address";
        done(std::move(r));
        return;
    }
    net::HttpRequest req;
    req.method = "POST";
    req.target = std::string(routes::prefix) + std::string(route);
    req.headers = {{"User-Agent", "tarvenon"},
                   {"Content-Type", "application/json"},
                   {"Accept", "application/json"}};
    // An empty token means no Authorization header at all, which is how log-in and sign-up go out.
    if (!token.empty()) req.headers.emplace_back("Authorization", "Bearer " + token);
    req.keepAlive = false;
    req.body = body;
    auto e = net::exchange(*loop_, *server_, std::move(req), kAnswerLimit, timeout_,
                           [done = std::move(done)](net::HttpReply r) {
                               done({r.reached, r.status, std::move(r.body), std::move(r.problem)});
                           });
    auto& list = state_->exchanges;
    // Finished operations are swept out at each new request, so the list stays near the number
    // still running instead of growing for the whole run.
    std::erase_if(list, [](const std::weak_ptr<net::Operation>& w) { return w.expired(); });
    list.push_back(e);
}

// The common path of the operations: build the payload, send it, and queue a closure that parses
// the answer and picks one of the two handler functions. `read` runs inside pump() just before the
// success handler, so whatever it changes in the client is already visible to that handler.
template <typename T>
void BackendClient::request(const std::string& operation, std::string_view route, json body,
                            BackendHandler<T> h, std::function<BackendAnswer<T>(const json&)> read,
                            bool withSession) {
    // The extra headers travel as a "headers" object inside the JSON body, not as HTTP header
    // lines. Should a name occur twice, the later value wins.
    json extra = json::object();
    for (const auto& [name, value] : headers_) extra[name] = value;
    body["headers"] = std::move(extra);
    // Names can come from a peer: text that is not UTF-8 is refused, never sent.
    std::string payload;
    // dump() throws on invalid UTF-8 under its default settings. This happens before record() and
    // the inFlight count, so a refused request leaves no trace in either.
    try {
        payload = body.dump();
    } catch (const json::type_error&) {
        return refuse(std::move(h), "The request holds text that is not UTF-8");
    }
    // A refused session is forgotten before the request's own handler hears of the failure.
    if (withSession && !sessionId.empty())
        h.onFailure = [this, token = sessionId,
                       fail = std::move(h.onFailure)](const BackendError& e) {
            // Both the status and the application code must match; a 401 with another code, such
            // as one for a wrong password, leaves the session in place.
            if (e.httpStatus == 401 && e.appErrorCode == protocol::backendcode::noSession)
                refused(token);
            if (fail) fail(e);
        };
    record(operation);
    // Must come before exchange(), which may run the callback at once when there is no server; the
    // decrement would otherwise take the unsigned count below zero.
    ++state_->inFlight;
    std::weak_ptr<State> weak = state_;
    // Copied so that the callback needs only the weak State and its own captures, not the client
    // itself.
    auto log = log_;
    exchange(route, std::move(payload), withSession ? sessionId : std::string(),
             [weak, h = std::move(h), read = std::move(read), operation, log](Reply reply) {
                 auto state = weak.lock();
                 if (!state || state->gone) return;
                 --state->inFlight;
                 if (!reply.reached && log)
                     log("Back-end service not reached (" + operation + "): " + reply.problem);
                 // Parsing waits for the inbox too, since a reader may change the session.
                 state->inbox.push_back([h, read, reply = std::move(reply)] {
                     // Starts out as the network failure, so a reply that never reached the server
                     // passes through the steps below unchanged.
                     BackendAnswer<T> answer = BackendError{kNetworkMessage, std::nullopt, 0, ""};
                     if (reply.reached) {
                         // With exceptions turned off, a malformed body parses to a discarded
                         // value. That is not an object, so a 200 becomes "could not be read" and
                         // any other status keeps its general message.
                         json parsed = json::parse(reply.body, nullptr, false);
                         if (reply.status == 200) {
                             try {
                                 if (!parsed.is_object()) throw Unreadable{};
                                 answer = read(parsed);
                             } catch (const Unreadable&) {
                                 answer = BackendError{"The server's answer could not be read",
                                                       std::nullopt, reply.status, ""};
                             }
                         } else {
                             // The general text is a fallback that each well-formed part of the
                             // "error" object refines on its own. A 500 with an HTML page yields
                             // "The server answered 500" and no code; a 401 with only a numeric
                             // code keeps the general text but carries that code.
                             BackendError e{"The server answered " + std::to_string(reply.status),
                                            std::nullopt, reply.status, ""};
                             if (parsed.is_object() && parsed.contains("error") &&
                                 parsed["error"].is_object()) {
                                 const json& err = parsed["error"];
                                 if (err.contains("message") && err["message"].is_string())
                                     e.message = err["message"].get<std::string>();
                                 if (err.contains("code") && err["code"].is_number_integer())
                                     e.appErrorCode = err["code"].get<int>();
                                 e.details = text(err, "details");
                             }
                             answer = std::move(e);
                         }
                     }
                     // Tests which alternative is held, not its value, so a bool answer of false
                     // would still count as a success.
                     if (auto* ok = std::get_if<T>(&answer)) {
                         if (h.onSuccess) h.onSuccess(*ok);
                     } else if (h.onFailure) {
                         h.onFailure(std::get<BackendError>(answer));
                     }
                 });
             });
}

// ---------------------------------------------------------------------------------------
// Session

void BackendClient::useSessionFile(platform::Files& files) {
    sessionFiles_ = &files;
    files.removeLeftoverTemp(kSessionFile);
    if (!files.exists(kSessionFile)) return;
    auto stored = files.loadJson(kSessionFile);
    std::string why = stored.isError ? stored.message : std::string();
    if (!stored.isError) {
        const json& s = *stored.value;
        const std::string user = s.is_object() ? text(s, "userName") : std::string();
        const std::string token = s.is_object() ? text(s, "token") : std::string();
        // Both parts are needed: a token without a name, or a name without a token, is treated
        // like an unreadable file.
        if (!user.empty() && !token.empty()) {
            currentUserName = user;
            sessionId = token;
            return;
        }
        why = "no user name and token";
    }
    // The copy holds what may be a token: only the game may read it.
    auto aside =
        game::keepUnreadableFileAside(files, kSessionFile, platform::FileAccess::ownerOnly);
    // The original goes only once a copy exists; if none could be made it stays, and the log line
    // says so.
    if (aside) files.remove(kSessionFile);
    if (log_)
        log_("Back-end session cannot be read (" + why + "); " +
             (aside ? "kept as " + *aside : std::string("no copy could be made")));
}

// Forgetting comes before the callback, so code run by sessionRefused_ sees no session and may log
// in again without having the new one wiped afterwards. For example, a late refusal of token "a"
// after a log-in gave "b" changes nothing.
void BackendClient::refused(const std::string& token) {
    // A session replaced meanwhile (a new log-in) is not the one the server refused.
    if (token.empty() || token != sessionId) return;
    if (log_) log_("The server did not take the session");
    forgetSession();
    if (sessionRefused_) sessionRefused_();
}

// The old token is revoked while sessionId still holds it, because revoke() receives a reference
// to that very string. Getting the same token again revokes nothing. Without a session file the
// session lasts only as long as this client.
void BackendClient::keepSession(const std::string& userName, const std::string& token) {
    if (!sessionId.empty() && sessionId != token) revoke(sessionId);
    currentUserName = userName;
    sessionId = token;
    if (sessionFiles_)
        sessionFiles_->saveJson(kSessionFile, {{"userName", currentUserName}, {"token", sessionId}},
                                platform::FileAccess::ownerOnly);
}

// Purely local: memory and file are cleared, and the server is told nothing.
void BackendClient::forgetSession() {
    currentUserName.clear();
    sessionId.clear();
    if (sessionFiles_) sessionFiles_->remove(kSessionFile);
}

// Takes the token as an argument because the session may be replaced or cleared right after the
// call. A failure is only logged, with no retry, and nothing enters the inbox.
void BackendClient::revoke(const std::string& token) {
    record("endSession");
    // Nobody waits for this answer; the token is forgotten here already.
    auto log = log_;
    ++state_->inFlight;
    std::weak_ptr<State> weak = state_;
    exchange(routes::sessionsEnd, json{{"headers", json::object()}}.dump(), token,
             [log, weak](Reply r) {
                 auto state = weak.lock();
                 if (!state || state->gone) return;
                 --state->inFlight;
                 if (!r.reached && log)
                     log("Back-end service not reached (endSession): " + r.problem);
             });
}

void BackendClient::endSession() {
    // Has to come before forgetSession(), which empties the string passed here by reference. With
    // no session there is nothing to send, but the file is still removed.
    if (!sessionId.empty()) revoke(sessionId);
    forgetSession();
}

// ---------------------------------------------------------------------------------------
// Users

namespace {

// A user and a session: the answer of sign-up and log-in.
struct Opened {
    BackendUser user;
    std::string token;
};

// Stricter than readUser(): an answer without a token or a user name would leave a half-open
// session, so it is rejected before keepSession() can run.
Opened readOpened(const json& body) {
    const json& session = member(body, "session", json::value_t::object);
    Opened o{readUser(member(body, "user", json::value_t::object)), text(session, "token")};
    if (o.token.empty() || o.user.userName.empty()) throw Unreadable{};
    return o;
}

}  // namespace

void BackendClient::createUser(const std::string& userName, const std::string& password,
                               const std::string& email, BackendHandler<BackendUser> h) {
    // Checks in the order listed and reports the first blank one. The pairs hold pointers, so the
    // strings are not copied for the check.
    for (auto [name, value] : {std::pair{"userName", &userName}, std::pair{"password", &password},
                               std::pair{"email", &email}})
        if (auto bad = blankParameter(name, *value)) return refuse(std::move(h), *bad);
    if (!isEmailAddress(email))
        return refuse(std::move(h), "The parameter email is not an e-mail address");
    // The final `false` sends no token and leaves out the session-refused wrapper, so a failed
    // sign-up cannot end a session that is already open.
    request<BackendUser>(
        "createUser", routes::usersCreate,
        {{"userName", userName}, {"password", password}, {"email", email}}, std::move(h),
        [this](const json& body) -> BackendAnswer<BackendUser> {
            Opened o = readOpened(body);
            keepSession(o.user.userName, o.token);
            return o.user;
        },
        false);
}

// The name or e-mail address goes out as "userName" either way, so no address check is made. A
// failure leaves the current session alone; a success replaces it through keepSession(), which
// revokes the old one.
void BackendClient::authenticate(const std::string& nameOrEmail, const std::string& password,
                                 BackendHandler<BackendUser> h) {
    if (auto bad = blankParameter("userName", nameOrEmail)) return refuse(std::move(h), *bad);
    if (auto bad = blankParameter("password", password)) return refuse(std::move(h), *bad);
    request<BackendUser>(
        "authenticate", routes::usersAuthenticate,
        {{"userName", nameOrEmail}, {"password", password}}, std::move(h),
        [this](const json& body) -> BackendAnswer<BackendUser> {
            Opened o = readOpened(body);
            keepSession(o.user.userName, o.token);
            return o.user;
        },
        false);
}

void BackendClient::getUser(const std::string& userName, BackendHandler<BackendUser> h) {
    if (auto bad = blankParameter("userName", userName)) return refuse(std::move(h), *bad);
    request<BackendUser>("getUser", routes::usersGet, {{"userName", userName}}, std::move(h),
                         [](const json& body) -> BackendAnswer<BackendUser> {
                             return readUser(member(body, "user", json::value_t::object));
                         });
}

void BackendClient::deleteUser(const std::string& userName, BackendHandler<bool> h) {
    if (auto bad = blankParameter("userName", userName)) return refuse(std::move(h), *bad);
    // The answer's content is ignored; a 200 with a JSON object is enough. The session is then
    // forgotten without a revoke() call.
    request<bool>("deleteUser", routes::usersDelete, {{"userName", userName}}, std::move(h),
                  [this](const json&) -> BackendAnswer<bool> {
                      forgetSession();
                      return true;
                  });
}

void BackendClient::listAllUsers(BackendHandler<std::vector<BackendUser>> h) {
    request<std::vector<BackendUser>>(
        "listAllUsers", routes::usersList, json::object(), std::move(h),
        [](const json& body) -> BackendAnswer<std::vector<BackendUser>> {
            return readList<BackendUser>(body, "users", readUser);
        });
}

// ---------------------------------------------------------------------------------------
// Documents

void BackendClient::findByKeyValue(const std::string& db, const std::string& collection,
                                   const std::string& key, const json& value,
                                   BackendHandler<std::vector<BackendDocument>> h) {
    request<std::vector<BackendDocument>>(
        "findByKeyValue", routes::documentsFind,
        {{"db", db}, {"collection", collection}, {"key", key}, {"value", value}}, std::move(h),
        [](const json& body) -> BackendAnswer<std::vector<BackendDocument>> {
            return readList<BackendDocument>(body, "documents", readDocument);
        });
}

// Answers with the single stored document under "document", where find and update give a list
// under "documents".
void BackendClient::insert(const std::string& db, const std::string& collection,
                           const json& content, BackendHandler<BackendDocument> h) {
    request<BackendDocument>(
        "insert", routes::documentsInsert,
        {{"db", db}, {"collection", collection}, {"content", content}}, std::move(h),
        [](const json& body) -> BackendAnswer<BackendDocument> {
            return readDocument(member(body, "document", json::value_t::object));
        });
}

// Several documents can match the key and value, hence a list; an empty one is a success, so
// callers must check for it if they expected a change.
void BackendClient::updateByKeyValue(const std::string& db, const std::string& collection,
                                     const std::string& key, const json& value, const json& content,
                                     BackendHandler<std::vector<BackendDocument>> h) {
    request<std::vector<BackendDocument>>(
        "updateByKeyValue", routes::documentsUpdate,
        {{"db", db},
         {"collection", collection},
         {"key", key},
         {"value", value},
         {"content", content}},
        std::move(h), [](const json& body) -> BackendAnswer<std::vector<BackendDocument>> {
            return readList<BackendDocument>(body, "documents", readDocument);
        });
}

// Success says only that the server answered 200 with a JSON object, not how many documents were
// removed.
void BackendClient::deleteByKeyValue(const std::string& db, const std::string& collection,
                                     const std::string& key, const json& value,
                                     BackendHandler<bool> h) {
    request<bool>("deleteByKeyValue", routes::documentsDelete,
                  {{"db", db}, {"collection", collection}, {"key", key}, {"value", value}},
                  std::move(h), [](const json&) -> BackendAnswer<bool> { return true; });
}

// ---------------------------------------------------------------------------------------
// Buddy lists

void BackendClient::sendFriendRequest(const std::string& userName, const std::string& buddy,
                                      const std::string& message, BackendHandler<BuddyRecord> h) {
    for (auto [name, value] : {std::pair{"userName", &userName}, std::pair{"buddyName", &buddy},
                               std::pair{"message", &message}})
        if (auto bad = blankParameter(name, *value)) return refuse(std::move(h), *bad);
    request<BuddyRecord>("sendFriendRequest", routes::buddiesSend,
                         {{"userName", userName}, {"buddy", buddy}, {"message", message}},
                         std::move(h), [](const json& body) -> BackendAnswer<BuddyRecord> {
                             return readBuddy(member(body, "buddy", json::value_t::object));
                         });
}

// Reads the same "buddies" list as getAllFriends(); only the route tells the two apart.
void BackendClient::getFriendRequests(const std::string& userName,
                                      BackendHandler<std::vector<BuddyRecord>> h) {
    if (auto bad = blankParameter("userName", userName)) return refuse(std::move(h), *bad);
    request<std::vector<BuddyRecord>>(
        "getFriendRequests", routes::buddiesRequests, {{"userName", userName}}, std::move(h),
        [](const json& body) -> BackendAnswer<std::vector<BuddyRecord>> {
            return readList<BuddyRecord>(body, "buddies", readBuddy);
        });
}

void BackendClient::acceptFriendRequest(const std::string& userName, const std::string& buddy,
                                        BackendHandler<BuddyRecord> h) {
    for (auto [name, value] : {std::pair{"userName", &userName}, std::pair{"buddyName", &buddy}})
        if (auto bad = blankParameter(name, *value)) return refuse(std::move(h), *bad);
    request<BuddyRecord>("acceptFriendRequest", routes::buddiesAccept,
                         {{"userName", userName}, {"buddy", buddy}}, std::move(h),
                         [](const json& body) -> BackendAnswer<BuddyRecord> {
                             return readBuddy(member(body, "buddy", json::value_t::object));
                         });
}

void BackendClient::getAllFriends(const std::string& userName,
                                  BackendHandler<std::vector<BuddyRecord>> h) {
    if (auto bad = blankParameter("userName", userName)) return refuse(std::move(h), *bad);
    request<std::vector<BuddyRecord>>(
        "getAllFriends", routes::buddiesFriends, {{"userName", userName}}, std::move(h),
        [](const json& body) -> BackendAnswer<std::vector<BuddyRecord>> {
            return readList<BuddyRecord>(body, "buddies", readBuddy);
        });
}

}  // namespace tarvenon::services
