/*
 * Joins one WebSocket to the room service: messages and pings go from the socket to ctx_.rooms,
 * and what the rooms pass to deliver() goes out on the socket. The socket's callbacks hold a
 * shared pointer to the session and so keep it alive. Sending starts once open_ is set, stops when
 * dropping_ is set, and closed_ is final.
 */
#include "server/wssession.h"

#include <boost/asio/post.hpp>

#include "net/http.h"
#include "net/websocket.h"
#include "server/limits.h"
#include "server/log.h"

namespace tarvenon::server {

namespace {

constexpr int kPolicyViolation = 1008;

class WsSession : public std::enable_shared_from_this<WsSession>,
                  public Connection,
                  public RoomMember {
  public:
    WsSession(ServerContext& ctx, LiveSession session, std::unique_ptr<AddressSlot> slot)
        : ctx_(ctx),
          user_(session.userName),
          slot_(std::move(slot)),
          registered_(ctx, this),
          session_(ctx.sessions, *this, session) {}

    // Covers a session that ends without close(). After a close() this is a second disconnect for
    // the same member, so the room service has to accept that.
    ~WsSession() override { ctx_.rooms.disconnect(*this); }

    // Separate from the constructor because shared_from_this() works only once a shared_ptr owns
    // the object.
    void start(net::HttpConnection& http) {
        net::WebSocket::Options o;
        // Up to the cut-off an oversized message is read and dropped with an error answer,
        // so the connection stays usable; beyond it the connection is cut.
        o.dropAbove = limits::wsMessageBytes;
        o.closeAbove = limits::wsMessageCutOffBytes;
        o.handshakeTimeout = limits::wsHandshake;
        o.idleTimeout = ctx_.wsIdle;
        o.agent = "tarvenon-server";
        auto self = shared_from_this();
        ws_ = http.upgrade(o, [self](const net::Status& s) {
            if (!s.ok()) return self->close();
            // Set before connect(), or anything the rooms deliver while connecting would be
            // discarded by deliver().
            self->open_ = true;
            self->ctx_.rooms.connect(*self);
        });
        ws_->receive([self](net::WebSocket::Message m) { self->onMessage(std::move(m)); },
                     [self](const net::Status&) { self->close(); });
        // A ping is a message too; a flood of them is not answered for ever.
        ws_->onPing([self] {
            if (self->closed_ || self->ctx_.rooms.ping(*self)) return;
            logLine("closed ws that pings too often, from " + self->slot_->address());
            self->ws_->close(kPolicyViolation);
        });
    }

    void close() override {
        if (closed_) return;
        // Dropping out of the rooms or shutting the socket down may release the last other
        // reference; keep holds the object until the function returns. closed_ is set first so
        // that a nested close() or deliver() does nothing.
        auto keep = shared_from_this();
        closed_ = true;
        ctx_.rooms.disconnect(*this);
        if (ws_) ws_->shutdown();
    }

    const std::string& userName() const override { return user_; }
    const std::string& peerAddress() const override { return slot_->address(); }

    void deliver(std::shared_ptr<const std::string> message) override {
        if (closed_ || !open_ || dropping_) return;
        // The new message counts too, so the queue never grows past the limit through here.
        // dropping_ then discards later messages and keeps the close from being posted twice.
        if (ws_->queuedBytes() + message->size() > limits::wsQueuedBytes) {
            // Closed a moment later: this runs while the room service walks a room.
            dropping_ = true;
            logLine("closed ws of a client that does not read, from " + slot_->address());
            boost::asio::post(ctx_.ioc, [self = shared_from_this()] { self->close(); });
            return;
        }
        ws_->send(std::move(message));
    }

  private:
    void onMessage(net::WebSocket::Message m) {
        if (closed_) return;
        ctx_.rooms.receive(*this, m.text, {m.tooLarge, m.binary});
    }

    ServerContext& ctx_;
    std::shared_ptr<net::WebSocket> ws_;
    std::string user_;
    // Declared before registered_ and session_, hence destroyed after them, so peerAddress() still
    // has its slot while those two are torn down.
    std::unique_ptr<AddressSlot> slot_;
    Registered registered_;
    SessionLink session_;
    bool dropping_ = false;
    bool open_ = false;
    bool closed_ = false;
};

}  // namespace

void startWsSession(ServerContext& ctx, net::HttpConnection& http, LiveSession session,
                    std::unique_ptr<AddressSlot> slot) {
    std::make_shared<WsSession>(ctx, std::move(session), std::move(slot))->start(http);
}

}  // namespace tarvenon::server
