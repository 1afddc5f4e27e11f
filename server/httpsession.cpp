#include "server/httpsession.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <optional>

#include "protocol/codes.h"
#include "protocol/routes.h"
#include "server/limits.h"
#include "server/log.h"
#include "server/wssession.h"

namespace tarvenon::server {

namespace beast = boost::beast;
namespace http = beast::http;
using nlohmann::json;

namespace {

constexpr int codeInvalid = protocol::backendcode::invalidParameters;
constexpr int codeTooLarge = protocol::backendcode::tooLarge;
constexpr int codeNoRoute = protocol::backendcode::noSuchRoute;
constexpr int codeTooMany = protocol::backendcode::tooManyRequests;
constexpr int codeInternal = protocol::backendcode::internalError;
constexpr int codeUnavailable = protocol::backendcode::storageUnavailable;
constexpr int codeNoSession = protocol::backendcode::noSession;

std::string str(beast::string_view v) {
    return std::string(v.data(), v.size());
}

std::string bearerToken(const http::request<http::string_body>& req) {
    const auto it = req.find(http::field::authorization);
    if (it == req.end()) return {};
    const std::string_view v(it->value().data(), it->value().size());
    constexpr std::string_view scheme = "Bearer ";
    if (v.size() <= scheme.size() || v.substr(0, scheme.size()) != scheme) return {};
    std::string token(v.substr(scheme.size()));
    while (!token.empty() && token.back() == ' ') token.pop_back();
    return token;
}

template <class Stream>
class HttpSession : public std::enable_shared_from_this<HttpSession<Stream>>, public Connection {
  public:
    HttpSession(ServerContext& ctx, Stream stream, std::unique_ptr<AddressSlot> slot)
        : ctx_(ctx),
          stream_(std::move(stream)),
          slot_(std::move(slot)),
          registered_(ctx, this),
          bucket_(limits::httpRequestsPerSecond, limits::httpRequestBurst, ctx.clock) {}

    void start() {
        if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
            readRequest();
        } else {
            beast::get_lowest_layer(stream_).expires_after(limits::httpIdle);
            stream_.async_handshake(boost::asio::ssl::stream_base::server,
                                    [self = this->shared_from_this()](beast::error_code ec) {
                                        if (ec) return self->close();
                                        self->readRequest();
                                    });
        }
    }

    void close() override {
        if (closed_) return;
        closed_ = true;
        beast::error_code ec;
        beast::get_lowest_layer(stream_).socket().shutdown(
            boost::asio::ip::tcp::socket::shutdown_both, ec);
        beast::get_lowest_layer(stream_).close();
    }

  private:
    void readRequest() {
        if (closed_) return;
        parser_.emplace();
        parser_->header_limit(limits::httpHeaderBytes);
        parser_->body_limit(limits::httpBodyBytes);
        beast::get_lowest_layer(stream_).expires_after(limits::httpIdle);
        http::async_read(stream_, buffer_, *parser_,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                             self->onRead(ec);
                         });
    }

    void onRead(beast::error_code ec) {
        if (closed_) return;
        if (ec == http::error::body_limit || ec == http::error::header_limit ||
            ec == http::error::buffer_overflow) {
            method_ = str(parser_->get().method_string());
            target_ = str(parser_->get().target());
            return reply(
                413,
                errorResponse(413, codeTooLarge, "the request is larger than the server takes",
                              "header at most " + std::to_string(limits::httpHeaderBytes / 1024) +
                                  " KiB, body at most " +
                                  std::to_string(limits::httpBodyBytes / 1024) + " KiB")
                    .body,
                false);
        }
        if (ec) return close();  // end of stream, idle time-out, reset, garbage
        request_ = parser_->release();
        method_ = str(request_.method_string());
        target_ = str(request_.target());
        keepAlive_ = request_.keep_alive();
        if (!bucket_.take())
            return replyError(429, codeTooMany, "too many requests; nothing was done",
                              "at most " + std::to_string(limits::httpRequestsPerSecond) +
                                  " requests a second on one connection");
        route();
    }

    void route() {
        std::string path = target_;
        if (const auto q = path.find('?'); q != std::string::npos) path.resize(q);
        const bool get = request_.method() == http::verb::get;
        if (get && path == protocol::routes::rooms && beast::websocket::is_upgrade(request_))
            return upgrade();
        if (get && path == protocol::routes::health) return reply(200, {{"ok", true}}, keepAlive_);
        constexpr std::string_view prefix = protocol::routes::prefix;
        const std::string route =
            path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : std::string();
        if (request_.method() != http::verb::post || !isBackendRoute(route))
            return replyError(404, codeNoRoute, "no such route",
                              "see docs/protocol.md for the routes");

        ApiRequest api;
        api.route = route;
        api.bearerToken = bearerToken(request_);
        api.peerAddress = slot_->address();
        api.body = json::parse(request_.body(), nullptr, false);
        if (api.body.is_discarded() || !api.body.is_object())
            return replyError(400, codeInvalid, "the parameters are invalid",
                              "the body must be one JSON object");
        request_ = {};
        ctx_.offload(
            [&backend = ctx_.backend, api = std::move(api)]() {
                try {
                    return backend.handle(api);
                } catch (const std::exception&) {
                    return errorResponse(500, codeInternal, "internal server error");
                }
            },
            [self = this->shared_from_this()](ApiResponse r) {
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
                    return SessionLookup{SessionLookup::Status::storageFault, {}};
                }
            },
            [self = this->shared_from_this()](SessionLookup found) {
                if (self->closed_ || self->ctx_.stopping) return;
                // A fault of the storage says nothing about the session: the client keeps it.
                if (found.status == SessionLookup::Status::storageFault)
                    return self->replyError(503, codeUnavailable,
                                            "the server cannot check sessions now",
                                            "try again later; the session still holds");
                if (found.status != SessionLookup::Status::live)
                    return self->replyError(401, codeNoSession, "no session",
                                            "the token is unknown, expired or revoked");
                self->closed_ = true;  // the stream moves on: nothing here may touch it
                self->registered_.release();
                beast::get_lowest_layer(self->stream_).expires_never();
                startWsSession(self->ctx_, std::move(self->stream_), std::move(self->request_),
                               std::move(found.session), std::move(self->slot_));
            });
    }

    void replyError(int status, int code, const std::string& message, const std::string& details) {
        reply(status, errorResponse(status, code, message, details).body, keepAlive_);
    }

    void reply(int status, json body, bool keepAlive) {
        if (closed_) return;
        if (status >= 400) {
            std::string code = "?";
            if (body.contains("error") && body["error"].contains("code"))
                code = body["error"]["code"].dump();
            // The path only: a query is the client's text and stays out of the log.
            logLine("refused " + method_ + " " +
                    target_.substr(0, std::min<std::size_t>(target_.find('?'), 200)) + " " +
                    std::to_string(status) + " code " + code + " from " + slot_->address());
        }
        response_ = {};
        response_.result(static_cast<http::status>(status));
        response_.version(11);
        response_.set(http::field::server, "tarvenon-server");
        response_.set(http::field::content_type, "application/json");
        response_.keep_alive(keepAlive);
        response_.body() = body.dump();
        response_.prepare_payload();
        beast::get_lowest_layer(stream_).expires_after(limits::httpIdle);
        http::async_write(
            stream_, response_,
            [self = this->shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
                if (ec || !keepAlive) return self->close();
                self->readRequest();
            });
    }

    ServerContext& ctx_;
    Stream stream_;
    std::unique_ptr<AddressSlot> slot_;
    Registered registered_;
    TokenBucket bucket_;
    beast::flat_buffer buffer_{limits::httpHeaderBytes + limits::httpBodyBytes};
    std::optional<http::request_parser<http::string_body>> parser_;
    http::request<http::string_body> request_;
    http::response<http::string_body> response_;
    std::string method_;
    std::string target_;
    bool keepAlive_ = true;
    bool closed_ = false;
};

}  // namespace

bool isBackendRoute(const std::string& route) {
    return protocol::routes::isBackendRoute(route);
}

void startHttpSession(ServerContext& ctx, boost::asio::ip::tcp::socket socket,
                      std::unique_ptr<AddressSlot> slot) {
    if (ctx.tls) {
        using Tls = beast::ssl_stream<beast::tcp_stream>;
        std::make_shared<HttpSession<Tls>>(ctx, Tls(beast::tcp_stream(std::move(socket)), *ctx.tls),
                                           std::move(slot))
            ->start();
    } else {
        std::make_shared<HttpSession<beast::tcp_stream>>(ctx, beast::tcp_stream(std::move(socket)),
                                                         std::move(slot))
            ->start();
    }
}

}  // namespace tarvenon::server
