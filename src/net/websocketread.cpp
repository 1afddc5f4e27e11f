// Reading a WebSocket: one message after another, each at most `closeAbove` bytes; those over
// `dropAbove` are read to their end and reported as too large.

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "net/websocketimpl.h"

namespace tarvenon::net {

namespace {
constexpr std::size_t kReadChunk = 4096;
}

void WebSocket::Impl::readNext() {
    reading = true;
    ws->async_read_some(buffer, kReadChunk, Step{shared_from_this(), &Impl::onRead});
}

void WebSocket::Impl::onRead(const error_code& ec, std::size_t) {
    reading = false;
    if (done) return;
    if (ec) return end(statusOf(ec));
    if (buffer.size() > options.dropAbove) {
        oversized = true;
        buffer.consume(buffer.size());
    }
    if (ws->is_message_done()) {
        Message m;
        m.binary = ws->got_binary();
        m.tooLarge = std::exchange(oversized, false);
        if (!m.tooLarge) m.text = beast::buffers_to_string(buffer.cdata());
        buffer.consume(buffer.size());
        if (received) received(std::move(m));
        if (done) return;
    }
    readNext();
}

}  // namespace tarvenon::net
