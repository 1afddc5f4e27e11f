/*
 * Carries a WebSocket from a connected stream to its one end. Client and server both pass through
 * adopt, which sets time-outs and limits, and then through their half of the opening handshake. A
 * receiver, frames or a close given before the opening is complete wait in the shared Impl and are
 * taken up once it succeeds. The flags there decide whether a call starts an operation at once or
 * leaves it to the step under way. Failure, close and shutdown all lead to end, which releases the
 * callbacks.
 */
#include "net/websocket.h"

#include <boost/asio/post.hpp>
#include <tuple>
#include <utility>

#include "net/websocketimpl.h"

namespace tarvenon::net {

void WebSocket::Impl::adopt(AnyStream stream, bool server) {
    // Has to be read before the stream is moved into ws.
    remote = stream.remoteAddress();
    // From here the WebSocket keeps its own time: the handshake, then pings when idle.
    stream.tcp().expires_never();
    ws.emplace(std::move(stream));
    websocket::stream_base::timeout t{};
    t.handshake_timeout = options.handshakeTimeout;
    t.idle_timeout = options.idleTimeout;
    t.keep_alive_pings = true;
    ws->set_option(t);
    // Going over this limit fails the read and so ends the connection; the softer dropAbove is
    // applied by onRead, which reads on.
    ws->read_message_max(options.closeAbove);
    ws->auto_fragment(false);
    // The stream stores this callback and Impl owns the stream, so a shared_ptr here would be a
    // cycle that keeps both alive.
    std::weak_ptr<Impl> weak = weak_from_this();
    // Told later, never from inside the read that met the frame.
    ws->control_callback([weak](websocket::frame_type kind, beast::string_view) {
        auto self = weak.lock();
        if (kind != websocket::frame_type::ping || !self || self->done || !self->onPing) return;
        asio::post(self->ws->get_executor(), [weak] {
            // Checked again because the socket may have ended between the ping and this posted
            // call.
            auto s = weak.lock();
            if (s && !s->done && s->onPing) s->onPing();
        });
    });
    if (server)
        ws->set_option(websocket::stream_base::decorator(
            [agent = options.agent](websocket::response_type& res) {
                res.set(beast::http::field::server, agent);
            }));
}

void WebSocket::Impl::end(Status s) {
    if (done) return;
    // Set first, so that handlers of operations cut off by the close below return without touching
    // the queue or telling anyone.
    done = true;
    open = false;
    if (connector) connector->cancel();
    connector.reset();
    if (ws) ws->next_layer().close();
    queue.clear();
    queued = 0;
    // The callbacks may hold this socket's owner: they go last, once nothing here is touched.
    auto self = shared_from_this();
    // Moved into locals, so a callback that calls back into this socket finds the members empty.
    // The locals are destroyed before self, which keeps Impl alive while they go.
    auto finished = std::exchange(ended, nullptr);
    auto refused = std::exchange(opened, nullptr);
    auto notAccepted = std::exchange(acceptDone, nullptr);
    auto dropped = std::exchange(received, nullptr);
    auto ping = std::exchange(onPing, nullptr);
    const Status why = s.ok() ? Status{Outcome::closed, "closed"} : s;
    // opened and acceptDone are still set just when the opening never finished. A connect that
    // times out thus calls opened with timedOut and HTTP status 0, then ended if receive was
    // called.
    if (refused) refused(why, 0, {});
    if (notAccepted) notAccepted(why);
    if (finished) finished(why);
}

void WebSocket::Impl::shutdown() {
    if (done) return;
    // Nothing more is told; the callbacks go with the end.
    auto self = shared_from_this();
    // With these taken out beforehand, end finds nobody to tell; onPing is dropped there without a
    // call.
    auto silenced =
        std::make_tuple(std::exchange(received, nullptr), std::exchange(ended, nullptr),
                        std::exchange(opened, nullptr), std::exchange(acceptDone, nullptr));
    end({Outcome::closed, "shut down"});
}

std::shared_ptr<WebSocket> WebSocket::connect(Loop& loop, const Endpoint& where,
                                              const std::string& target,
                                              std::vector<Header> headers, Options options,
                                              Opened opened) {
    auto impl = std::make_shared<Impl>(std::move(options));
    impl->opened = std::move(opened);
    impl->connector = std::make_shared<Connector>(loop, where, impl->options.handshakeTimeout);
    impl->connector->start([impl, host = where.hostHeader(), target, headers = std::move(headers)](
                               Status s, AnyStream stream) mutable {
        // Let go first, so that end has no connector left to cancel. On failure, end passes the
        // reason to opened.
        impl->connector.reset();
        if (!s.ok()) return impl->end(std::move(s));
        impl->adopt(std::move(stream), false);
        impl->upgrade(host, target, std::move(headers), std::move(impl->opened));
    });
    return std::make_shared<WebSocket>(std::move(impl));
}

// The second half of connect, for a stream that is already connected.
std::shared_ptr<WebSocket> upgradeClient(AnyStream stream, const std::string& host,
                                         const std::string& target, std::vector<Header> headers,
                                         WebSocket::Options options, WebSocket::Opened opened) {
    auto impl = std::make_shared<WebSocket::Impl>(std::move(options));
    impl->adopt(std::move(stream), false);
    impl->upgrade(host, target, std::move(headers), std::move(opened));
    return std::make_shared<WebSocket>(std::move(impl));
}

WebSocket::WebSocket(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebSocket::~WebSocket() {
    impl_->shutdown();
}

void WebSocket::receive(Received received, Ended ended) {
    // The reason for the end is not kept, so a late receiver hears a plain closed, from inside
    // this call.
    if (impl_->done) {
        if (ended) ended({Outcome::closed, "closed"});
        return;
    }
    impl_->received = std::move(received);
    impl_->ended = std::move(ended);
    if (impl_->open && !impl_->reading) impl_->readNext();
}

// The data must not be null. Frames given after close or after the end are dropped without notice.
void WebSocket::send(std::shared_ptr<const std::string> data, bool binary) {
    Impl& i = *impl_;
    if (i.done || i.closing) return;
    // Counted until onWrite has finished the frame: sends of 100 and 50 bytes make 150, and 50
    // remain once the first is written.
    i.queued += data->size();
    i.queue.push_back({std::move(data), binary});
    if (i.open && !i.writing) i.writeNext();
}

std::size_t WebSocket::queuedBytes() const {
    return impl_->queued;
}

void WebSocket::onPing(std::function<void()> fn) {
    impl_->onPing = std::move(fn);
}

void WebSocket::close(int status) {
    Impl& i = *impl_;
    // A second close is ignored, so the status of the first one stands.
    if (i.done || i.closing) return;
    i.closing = true;
    i.closeStatus = status;
    // Before the opening there is no peer to send a close frame to, so the socket ends directly
    // and opened hears of it.
    if (!i.open) return i.end({Outcome::closed, "closed before it opened"});
    // With a write under way, onWrite sends the close frame when the queue is empty.
    if (!i.writing) i.closeNext();
}

void WebSocket::shutdown() {
    impl_->shutdown();
}

bool WebSocket::isOpen() const {
    return impl_->open && !impl_->done;
}

const std::string& WebSocket::remoteAddress() const {
    return impl_->remote;
}

}  // namespace tarvenon::net
