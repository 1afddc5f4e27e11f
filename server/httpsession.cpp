/*
 * Serves one HTTP connection: after the handshake it reads a request, answers it and only then
 * reads the next, so requests on a connection are handled one at a time. Calls to the back-end go
 * through ctx.offload, and the callbacks that take their results check closed_, because the
 * connection may have ended meanwhile. The completion callbacks hold shared references, which keep
 * the session alive between steps. An upgrade request on the rooms path with a live session hands
 * the connection to a WebSocket session instead.
 */
#include "server/httpsession.h"

#include <optional>
#include <string_view>

#include "net/http.h"
#include "protocol/codes.h"
#include "protocol/routes.h"
#include "server/limits.h"
#include "server/log.h"
#include "server/wssession.h"

namespace tarvenon::server {

using nlohmann::json;

namespace {

// These go into the body's error object, beside the HTTP status. codeInvalid covers both a
// malformed request and a body that is not a JSON object; codeTooMany covers both too many
// connections and too many requests.
constexpr int codeInvalid = protocol::backendcode::invalidParameters;
constexpr int codeTooLarge = protocol::backendcode::tooLarge;
constexpr int codeNoRoute = protocol::backendcode::noSuchRoute;
constexpr int codeTooMany = protocol::backendcode::tooManyRequests;
constexpr int codeInternal = protocol::backendcode::internalError;
constexpr int codeUnavailable = protocol::backendcode::storageUnavailable;
constexpr int codeNoSession = protocol::backendcode::noSession;

// The token of "Authorization: Bearer TOKEN"; the scheme in any case, as HTTP has it.
std::string bearerToken(const net::HttpRequest& req) {
    const std::string v = req.header("Authorization");
    constexpr std::string_view scheme = "bearer";
    std::size_t at = v.find_first_not_of(' ');
    // With fewer characters left than the scheme has, the loop below would read past the end.
    if (at == std::string::npos || v.size() < at + scheme.size()) return {};
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(v[at + i])) != scheme[i]) return {};
    at += scheme.size();
    const std::size_t start = v.find_first_not_of(' ', at);
    // At least one blank must follow the scheme. "Bearer abc" has at 6, start 7 and end 9, so
    // substr(7, 3) gives "abc". "Bearerabc" has start equal to at, and "Bearer" alone finds no
    // start, so both give no token.
    if (start == at || start == std::string::npos) return {};
    const std::size_t end = v.find_last_not_of(' ');
    return v.substr(start, end + 1 - start);
}

// How long a connection over its address's limit may take to send the request it is refused.
constexpr std::chrono::seconds kRefusedIdle{5};

class HttpSession : public std::enable_shared_from_this<HttpSession>, public Connection {
  public:
    HttpSession(ServerContext& ctx, std::unique_ptr<net::HttpConnection> connection,
                std::unique_ptr<AddressSlot> slot)
        : ctx_(ctx),
          conn_(std::move(connection)),
          slot_(std::move(slot)),
          address_(conn_->remoteAddress()),
          registered_(ctx, this),
          bucket_(limits::httpRequestsPerSecond, limits::httpRequestBurst, ctx.clock) {}

    // Kept out of the constructor, since shared_from_this() needs a shared_ptr that already owns
    // the object.
    void start() {
        conn_->handshake(limits::httpIdle, [self = shared_from_this()](const net::Status& s) {
            if (!s.ok()) return self->close();
            self->readRequest();
        });
    }

    void close() override {
        if (closed_) return;
        // Closing the connection may drop the callback that holds the last reference; this one
        // keeps the session alive until the call returns.
        auto keep = shared_from_this();
        closed_ = true;
        conn_->close();
    }

  private:
    void readRequest() {
        if (closed_) return;
        // Without a slot the connection is over its address's limit: it gets only kRefusedIdle to
        // send a request, which onRead() then refuses.
        conn_->readRequest({limits::httpHeaderBytes, limits::httpBodyBytes},
                           slot_ ? std::chrono::milliseconds(limits::httpIdle) : kRefusedIdle,
                           [self = shared_from_this()](net::Status s, net::HttpRequest r) {
                               self->onRead(s, std::move(r));
                           });
    }

    void onRead(const net::Status& s, net::HttpRequest r) {
        if (closed_) return;
        if (s.outcome == net::Outcome::tooLarge) {
            // Kept for the log line in reply(). The connection closes after the answer, as an
            // unread rest of the request could be taken for a new one.
            method_ = r.method;
            target_ = r.target;
            return reply(
                413,
                errorResponse(413, codeTooLarge, "the request is larger than the server takes",
                              "header at most " + std::to_string(limits::httpHeaderBytes / 1024) +
                                  " KiB, body at most " +
                                  std::to_string(limits::httpBodyBytes / 1024) + " KiB")
                    .body,
                false);
        }
        if (s.outcome == net::Outcome::malformed) {
            method_ = r.method;
            target_ = r.target;
            // After malformed input there is no telling where a next request would start, so the
            // connection is not kept.
            return reply(400,
                         errorResponse(400, codeInvalid, "the request is not HTTP/1.1",
                                       "see docs/protocol.md")
                             .body,
                         false);
        }
        if (!s.ok()) return close();  // end of stream, idle time-out, reset
        request_ = std::move(r);
        // Copied out because route() empties request_ before the reply is written.
        method_ = request_.method;
        target_ = request_.target;
        keepAlive_ = request_.keepAlive;
        // Refused only once a request has been read, so that the refusal is an ordinary HTTP
        // answer to it. Past this point slot_ is set, and upgrade() can pass it on.
        if (!slot_)
            return reply(429,
                         errorResponse(429, codeTooMany,
                                       "too many connections from this address; nothing was done",
                                       "at most " + std::to_string(ctx_.maxConnectionsPerAddress) +
                                           " open connections from one address")
                             .body,
                         false);
        // Over the rate only this request is refused; the connection stays open if the request
        // asked for that.
        if (!bucket_.take())
            return replyError(429, codeTooMany, "too many requests; nothing was done",
                              "at most " + std::to_string(limits::httpRequestsPerSecond) +
                                  " requests a second on one connection");
        route();
    }

    void route() {
        std::string path = target_;
        // The query plays no part in choosing the route: "/v1/users/create?x=1" is cut to
        // "/v1/users/create", and without the prefix the route is "users/create".
        if (const auto q = path.find('?'); q != std::string::npos) path.resize(q);
        const bool get = request_.method == "GET";
        // A GET of the rooms path that asks for no upgrade falls through to the 404 below.
        if (get && path == protocol::routes::rooms && request_.webSocketUpgrade) return upgrade();
        if (get && path == protocol::routes::health) return reply(200, {{"ok", true}}, keepAlive_);
        constexpr std::string_view prefix = protocol::routes::prefix;
        const std::string route =
            path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : std::string();
        if (request_.method != "POST" || !isBackendRoute(route))
            return replyError(404, codeNoRoute, "no such route",
                              "see docs/protocol.md for the routes");

        ApiRequest api;
        api.route = route;
        api.bearerToken = bearerToken(request_);
        api.peerAddress = address_;
        // With exceptions off, text that is not JSON, an empty body included, gives a discarded
        // value, which is refused like JSON that is not an object.
        api.body = json::parse(request_.body, nullptr, false);
        if (api.body.is_discarded() || !api.body.is_object())
            return replyError(400, codeInvalid, "the parameters are invalid",
                              "the body must be one JSON object");
        // Lets go of the request's text while the back-end works; what the reply needs was copied
        // in onRead().
        request_ = {};
        // handle() may block, so it is not called here directly. The work captures the back-end
        // and the request but not the session, whose state is left to the callbacks. A standard
        // exception becomes a 500, so that the client still gets an answer.
        ctx_.offload(
            [&backend = ctx_.backend, api = std::move(api)]() {
                try {
                    return backend.handle(api);
                } catch (const std::exception&) {
                    return errorResponse(500, codeInternal, "internal server error");
                }
            },
            [self = shared_from_this()](ApiResponse r) {
                self->reply(r.status, std::move(r.body), self->keepAlive_);
            });
    }

    void upgrade() {
        const std::string token = bearerToken(request_);
        if (token.empty())
            return replyError(401, codeNoSession, "no session",
                              "the room service needs Authorization: Bearer TOKEN");
        ctx_.offload(
            [&backend = ctx_.backend, token]() {
                try {
                    return backend.lookupSession(token);
                } catch (const std::exception&) {
                    // Reported as a fault and not as none, so that the client gets a 503 and not a
                    // 401, which would tell it that its session is gone.
                    return SessionLookup{SessionLookup::Status::storageFault, {}};
                }
            },
            [self = shared_from_this()](SessionLookup found) {
                // The connection may have closed, or the server begun to stop, during the lookup;
                // then no WebSocket session may start.
                if (self->closed_ || self->ctx_.stopping) return;
                // A fault of the storage says nothing about the session: the client keeps it.
                if (found.status == SessionLookup::Status::storageFault)
                    return self->replyError(503, codeUnavailable,
                                            "the server cannot check sessions now",
                                            "try again later; the session still holds");
                if (found.status != SessionLookup::Status::live)
                    return self->replyError(401, codeNoSession, "no session",
                                            "the token is unknown, expired or revoked");
                self->closed_ = true;  // the connection moves on: nothing here may touch it
                // The slot moves on with the connection below, so it is not given back when this
                // object is destroyed.
                self->registered_.release();
                startWsSession(self->ctx_, *self->conn_, std::move(found.session),
                               std::move(self->slot_));
            });
    }

    void replyError(int status, int code, const std::string& message, const std::string& details) {
        reply(status, errorResponse(status, code, message, details).body, keepAlive_);
    }

    // The JSON answers all leave through here, and the write's callback either reads the next
    // request or closes, so a path that neither replies nor closes would leave the connection
    // idle.
    void reply(int status, json body, bool keepAlive) {
        if (closed_) return;
        // Without a query find() gives npos and the path is capped at 200 characters; "/v1/x?k=1"
        // is cut at 5, which leaves "/v1/x".
        if (status >= 400) {
            std::string code = "?";
            if (body.contains("error") && body["error"].contains("code"))
                code = body["error"]["code"].dump();
            // The path only: a query is the client's text and stays out of the log.
            logLine("refused " + method_ + " " +
                    target_.substr(0, std::min<std::size_t>(target_.find('?'), 200)) + " " +
                    std::to_string(status) + " code " + code + " from " + address_);
        }
        net::HttpResponse response;
        response.status = status;
        response.headers = {{"Server", "tarvenon-server"}, {"Content-Type", "application/json"}};
        response.keepAlive = keepAlive;
        response.body = body.dump();
        conn_->write(std::move(response), limits::httpIdle,
                     [self = shared_from_this(), keepAlive](const net::Status& s) {
                         if (!s.ok() || !keepAlive) return self->close();
                         self->readRequest();
                     });
    }

    ServerContext& ctx_;
    // Declared before address_, which the constructor reads from it: members are initialised in
    // the order of their declaration.
    std::unique_ptr<net::HttpConnection> conn_;
    std::unique_ptr<AddressSlot> slot_;
    std::string address_;
    Registered registered_;
    TokenBucket bucket_;
    net::HttpRequest request_;
    std::string method_;
    std::string target_;
    bool keepAlive_ = true;
    // Never reset: once close() or the upgrade has set it, further reads, replies and closes do
    // nothing.
    bool closed_ = false;
};

}  // namespace

bool isBackendRoute(const std::string& route) {
    return protocol::routes::isBackendRoute(route);
}

// A null slot stands for a connection over its address's limit.
void startHttpSession(ServerContext& ctx, std::unique_ptr<net::HttpConnection> connection,
                      std::unique_ptr<AddressSlot> slot) {
    // The shared_ptr made here is gone after this statement; from then on the callbacks begun by
    // start() keep the session alive.
    std::make_shared<HttpSession>(ctx, std::move(connection), std::move(slot))->start();
}

}  // namespace tarvenon::server
