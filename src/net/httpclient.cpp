// The client end of HTTP: one request on a connection of its own.

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "net/asio.h"
#include "net/http.h"

namespace tarvenon::net {

namespace http = beast::http;

namespace {

// Connect, write, read; it finishes exactly once: with the answer, or as unreached on any
// error, on its deadline or when cancelled (then silently).
class Exchange final : public Operation, public std::enable_shared_from_this<Exchange> {
  public:
    // A handler for Beast's reads and writes that names the member to go on with; its self keeps
    // the exchange, and so the stream, request and buffer in use, alive until the operation ends.
    struct Step {
        std::shared_ptr<Exchange> self;
        void (Exchange::*next)(const error_code&, std::size_t);
        void operator()(const error_code& ec, std::size_t n) { (self.get()->*next)(ec, n); }
    };

    Exchange(Loop& loop, const Endpoint& where, HttpRequest r, std::size_t answerLimit,
             std::chrono::milliseconds timeout, std::function<void(HttpReply)> done)
        : connector_(std::make_shared<Connector>(loop, where, timeout)),
          timer_(loop.impl().io),
          done_(std::move(done)) {
        req_.method_string(r.method);
        req_.target(r.target);
        req_.version(11);
        req_.set(http::field::host, where.hostHeader());
        // set replaces a field of the same name, so a caller's Host wins over the one above, and
        // of two equal names the last stays.
        for (const auto& [name, value] : r.headers) req_.set(name, value);
        req_.keep_alive(r.keepAlive);
        req_.body() = std::move(r.body);
        // Works out Content-Length from the body, so it must follow the body's assignment.
        req_.prepare_payload();
        // A longer body makes the read fail, so the exchange ends as unreached.
        parser_.body_limit(answerLimit);
        timer_.expires_after(timeout);
    }

    // Separate from the constructor because shared_from_this needs a shared_ptr to own the object
    // already.
    void start() {
        auto self = shared_from_this();
        timer_.async_wait([self](const error_code& ec) {
            if (!ec) self->fail("no answer within the time-out");
        });
        connector_->start([self](Status s, AnyStream stream) {
            if (!s.ok()) return self->fail(s.message);
            self->stream_ = std::move(stream);
            http::async_write(self->stream_, self->req_, Step{self, &Exchange::written});
        });
    }

    void cancel() override {
        // Emptied before stop, so the handlers that stop aborts return without a report.
        done_ = nullptr;
        stop();
    }

  private:
    void written(const error_code& ec, std::size_t) {
        if (!done_) return;
        if (ec) return fail(ec.message());
        http::async_read(stream_, buffer_, parser_, Step{shared_from_this(), &Exchange::answered});
    }

    void answered(const error_code& ec, std::size_t) {
        if (!done_) return;
        if (ec) return fail(ec.message());
        HttpReply r;
        r.reached = true;
        // Any final status counts as reached, so a 404 arrives here with its body and an empty
        // problem.
        r.status = static_cast<int>(parser_.get().result_int());
        r.body = std::move(parser_.get().body());
        finish(std::move(r));
    }

    void fail(const std::string& why) {
        HttpReply r;
        r.problem = why;
        finish(std::move(r));
    }

    void finish(HttpReply r) {
        if (!done_) return;
        auto done = std::move(done_);
        done_ = nullptr;
        stop();
        done(std::move(r));
    }

    // Can come at any stage: closing a stream not yet received does nothing, and cancelling the
    // connector after it has delivered leaves only stream_ to close.
    void stop() {
        timer_.cancel();
        connector_->cancel();
        stream_.close();
    }

    std::shared_ptr<Connector> connector_;
    asio::steady_timer timer_;
    AnyStream stream_;
    http::request<http::string_body> req_;
    beast::flat_buffer buffer_;
    http::response_parser<http::string_body> parser_;
    std::function<void(HttpReply)> done_;
};

}  // namespace

// The pending handlers keep the exchange alive, so a caller may drop the returned pointer without
// ending it; it serves to cancel.
std::shared_ptr<Operation> exchange(Loop& loop, const Endpoint& where, HttpRequest request,
                                    std::size_t answerLimit, std::chrono::milliseconds timeout,
                                    std::function<void(HttpReply)> done) {
    auto x = std::make_shared<Exchange>(loop, where, std::move(request), answerLimit, timeout,
                                        std::move(done));
    x->start();
    return x;
}

}  // namespace tarvenon::net
