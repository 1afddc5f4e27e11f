// The opening of a WebSocket: the client's upgrade and the server's accept.

#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "net/websocketimpl.h"

namespace tarvenon::net {

void WebSocket::Impl::upgrade(const std::string& host, const std::string& target,
                              std::vector<Header> headers, Opened done) {
    opened = std::move(done);
    // The headers are set after the agent and replace a field of the same name, so a User-Agent
    // among them wins over options.agent. Both are captured by value because the stream keeps the
    // decorator beyond this call.
    ws->set_option(websocket::stream_base::decorator(
        [agent = options.agent, headers = std::move(headers)](websocket::request_type& req) {
            req.set(beast::http::field::user_agent, agent);
            for (const auto& [name, value] : headers) req.set(name, value);
        }));
    // The answer goes into a member because it arrives after this call returns; upgraded reads a
    // refusal's status and body from it.
    ws->async_handshake(response, host, target, StepDone{shared_from_this(), &Impl::upgraded});
}

void WebSocket::Impl::upgraded(const error_code& ec) {
    if (done) return;
    if (ec) {
        const int status = static_cast<int>(response.result_int());
        auto refused = std::move(opened);
        // Emptied so that end, below, does not report the same failure to opened again.
        opened = nullptr;
        Status s = statusOf(ec);
        // A 403 is passed on as 403 with its body. A 101 that still failed the handshake is no
        // HTTP refusal, so it is told as 0.
        if (refused) refused(s, status == 101 ? 0 : status, response.body());
        return end(std::move(s));
    }
    // Set before the callback runs, so that it can send, receive or close at once. The tests after
    // it skip whatever it has already started, and stop altogether if it ended the socket.
    open = true;
    response = {};
    auto ready = std::move(opened);
    opened = nullptr;
    if (ready) ready({}, 101, {});
    if (done) return;
    if (received && !reading) readNext();
    if (!queue.empty() && !writing) writeNext();
    if (closing && !writing) closeNext();
}

void WebSocket::Impl::accept(const beast::http::request<beast::http::string_body>& request,
                             std::function<void(Status)> done) {
    // Kept in Impl so that end can still report a socket that goes away before the accept
    // completes.
    acceptDone = std::move(done);
    ws->async_accept(request, StepDone{shared_from_this(), &Impl::accepted});
}

void WebSocket::Impl::accepted(const error_code& ec) {
    if (done) return;
    auto finished = std::move(acceptDone);
    acceptDone = nullptr;
    if (ec) {
        Status s = statusOf(ec);
        if (finished) finished(s);
        return end(std::move(s));
    }
    open = true;
    ws->text(true);
    if (finished) finished({});
    if (done) return;
    // Takes up what was asked for before the accept completed. If frames are waiting, writeNext
    // sets writing, so the close frame is left to onWrite after the last of them.
    if (received && !reading) readNext();
    if (!queue.empty() && !writing) writeNext();
    if (closing && !writing) closeNext();
}

}  // namespace tarvenon::net
