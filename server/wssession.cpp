#include "server/wssession.h"

#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>

#include "server/limits.h"
#include "server/log.h"

namespace tarvenon::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

namespace {

template <class Stream>
class WsSession : public std::enable_shared_from_this<WsSession<Stream>>,
                  public Connection,
                  public RoomMember {
  public:
    WsSession(ServerContext& ctx, Stream stream, std::string user,
              std::unique_ptr<AddressSlot> slot)
        : ctx_(ctx),
          ws_(std::move(stream)),
          user_(std::move(user)),
          slot_(std::move(slot)),
          registered_(ctx, this),
          bucket_(limits::wsMessagesPerSecond, limits::wsMessageBurst) {}

    ~WsSession() override { ctx_.rooms.disconnect(*this); }

    void start(http::request<http::string_body> request) {
        websocket::stream_base::timeout timeout;
        timeout.handshake_timeout = limits::wsHandshake;
        timeout.idle_timeout = ctx_.wsIdle;
        timeout.keep_alive_pings = true;
        ws_.set_option(timeout);
        ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& res) {
            res.set(http::field::server, "tarvenon-server");
        }));
        // Beyond this a message is cut off with a close; up to it, an oversized message is
        // read and dropped with an error answer, so the connection stays usable.
        ws_.read_message_max(1024 * 1024);
        ws_.async_accept(request, [self = this->shared_from_this()](beast::error_code ec) {
            if (ec) return self->close();
            self->open_ = true;
            self->ws_.text(true);
            self->ctx_.rooms.connect(*self);
            self->readSome();
        });
    }

    void close() override {
        if (closed_) return;
        closed_ = true;
        ctx_.rooms.disconnect(*this);
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both,
                                                       ec);
        beast::get_lowest_layer(ws_).close();
    }

    const std::string& userName() const override { return user_; }
    const std::string& peerAddress() const override { return slot_->address(); }

    void deliver(std::shared_ptr<const std::string> message) override {
        if (closed_ || !open_ || dropping_) return;
        if (queuedBytes_ + message->size() > limits::wsQueuedBytes) {
            // Closed a moment later: this runs while the room service walks a room.
            dropping_ = true;
            logLine("closed ws of a client that does not read, from " + slot_->address());
            boost::asio::post(ws_.get_executor(),
                              [self = this->shared_from_this()] { self->close(); });
            return;
        }
        queuedBytes_ += message->size();
        queue_.push_back(std::move(message));
        if (!writing_) writeNext();
    }

  private:
    void readSome() {
        ws_.async_read_some(buffer_, 4096,
                            [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                                self->onRead(ec);
                            });
    }

    void onRead(beast::error_code ec) {
        if (ec) return close();
        if (buffer_.size() > limits::wsMessageBytes) {
            oversized_ = true;
            buffer_.consume(buffer_.size());
        }
        if (!ws_.is_message_done()) return readSome();
        const bool oversized = std::exchange(oversized_, false);
        if (!bucket_.take()) {
            ctx_.rooms.refuse(*this, roomcode::overLimit,
                              "too many messages: at most 50 a second on one connection");
        } else if (oversized) {
            ctx_.rooms.refuse(*this, roomcode::overLimit, "a message is at most 8 KiB");
        } else if (ws_.got_binary()) {
            ctx_.rooms.refuse(*this, roomcode::malformed, "messages are text frames");
        } else {
            const auto data = buffer_.cdata();
            ctx_.rooms.handle(*this,
                              std::string_view(static_cast<const char*>(data.data()), data.size()));
        }
        buffer_.consume(buffer_.size());
        if (!closed_) readSome();
    }

    void writeNext() {
        writing_ = true;
        ws_.async_write(boost::asio::buffer(*queue_.front()),
                        [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
                            self->onWrite(ec);
                        });
    }

    void onWrite(beast::error_code ec) {
        writing_ = false;
        if (ec) return close();
        queuedBytes_ -= queue_.front()->size();
        queue_.pop_front();
        if (!queue_.empty() && !closed_) writeNext();
    }

    ServerContext& ctx_;
    websocket::stream<Stream> ws_;
    std::string user_;
    std::unique_ptr<AddressSlot> slot_;
    Registered registered_;
    TokenBucket bucket_;
    beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    std::size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool oversized_ = false;
    bool dropping_ = false;
    bool open_ = false;
    bool closed_ = false;
};

}  // namespace

template <class Stream>
void startWsSession(ServerContext& ctx, Stream stream, http::request<http::string_body> request,
                    std::string user, std::unique_ptr<AddressSlot> slot) {
    std::make_shared<WsSession<Stream>>(ctx, std::move(stream), std::move(user), std::move(slot))
        ->start(std::move(request));
}

template void startWsSession<beast::tcp_stream>(ServerContext&, beast::tcp_stream,
                                                http::request<http::string_body>, std::string,
                                                std::unique_ptr<AddressSlot>);
template void startWsSession<beast::ssl_stream<beast::tcp_stream>>(
    ServerContext&, beast::ssl_stream<beast::tcp_stream>, http::request<http::string_body>,
    std::string, std::unique_ptr<AddressSlot>);

}  // namespace tarvenon::server
