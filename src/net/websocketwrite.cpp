// Writing a WebSocket: one text frame at a time from the queue, then the close frame when a
// close was asked for.

#include <boost/asio/buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/beast/websocket/stream_base.hpp>

#include "net/websocketimpl.h"

namespace tarvenon::net {

void WebSocket::Impl::writeNext() {
    writing = true;
    ws->binary(queue.front().binary);
    ws->async_write(asio::buffer(*queue.front().data), Step{shared_from_this(), &Impl::onWrite});
}

void WebSocket::Impl::onWrite(const error_code& ec, std::size_t) {
    writing = false;
    if (done) return;
    if (ec) return end(statusOf(ec));
    queued -= queue.front().data->size();
    queue.pop_front();
    if (!queue.empty()) return writeNext();
    if (closing) closeNext();
}

void WebSocket::Impl::closeNext() {
    writing = true;  // nothing more goes out
    websocket::stream_base::timeout t{};
    t.handshake_timeout = options.closeTimeout;
    t.idle_timeout = options.idleTimeout;
    t.keep_alive_pings = true;
    ws->set_option(t);
    ws->async_close(websocket::close_reason(static_cast<std::uint16_t>(closeStatus)),
                    StepDone{shared_from_this(), &Impl::onClosed});
}

void WebSocket::Impl::onClosed(const error_code& ec) {
    // However the close went, the connection is over; the read under way ends with it.
    end(ec ? statusOf(ec) : Status{Outcome::closed, "closed"});
}

}  // namespace tarvenon::net
