/*
 * Drives one Asio io_context on which network handlers, posted functions and timers queue up. The
 * calls poll, run and runFor lend it the calling thread in different ways, and callbacks run
 * inside them. A delayed call is handed out as an operation that can be cancelled. The TLS client
 * context is built at first use and again after the CA file changes, and Asio and Beast errors are
 * reduced here to the outcomes that the HTTP and WebSocket code report.
 */
#include "net/loop.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/websocket/error.hpp>
#include <filesystem>

#include "net/asio.h"

namespace tarvenon::net {

ssl::context& Loop::Impl::clientTls() {
    if (!tls) {
        tls = std::make_unique<ssl::context>(ssl::context::tls_client);
        error_code ec;
        tls->set_default_verify_paths(ec);
        // Adds to the system's authorities rather than replacing them. An error in either load is
        // passed over and shows later as a failed handshake, because the peer is verified.
        if (!caFile.empty()) tls->load_verify_file(caFile, ec);
        tls->set_verify_mode(ssl::verify_peer);
    }
    return *tls;
}

Loop::Loop() : impl_(std::make_unique<Impl>()) {}

Loop::~Loop() = default;

void Loop::poll() {
    impl_->io.poll();
}

void Loop::run() {
    // With the work guard gone, io.run() returns once no handler is left; while it is held, an
    // idle loop would wait for more.
    impl_->work.reset();
    impl_->io.run();
}

void Loop::runFor(std::chrono::milliseconds most, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + most;
    // A stopped io_context runs nothing until it is restarted, and an earlier stop or a finished
    // run leaves it stopped.
    impl_->io.restart();
    // At most one handler runs between two tests of done, so the wait ends right after the handler
    // that fulfils it. A slow handler can overrun the limit.
    while (!(done && done()) && std::chrono::steady_clock::now() < until)
        impl_->io.run_one_until(until);
}

void Loop::stop() {
    impl_->io.stop();
}

void Loop::post(std::function<void()> fn) {
    asio::post(impl_->io, std::move(fn));
}

namespace {

class Delay final : public Operation, public std::enable_shared_from_this<Delay> {
  public:
    explicit Delay(asio::io_context& io) : timer_(io) {}
    void start(std::chrono::milliseconds delay, std::function<void()> fn) {
        fn_ = std::move(fn);
        timer_.expires_after(delay);
        // The wait holds the Delay itself, so a caller that drops the returned operation does not
        // cancel it.
        timer_.async_wait([self = shared_from_this()](const error_code& ec) {
            // A cancel after the timer has expired, with this handler already queued, comes too
            // late to set ec; the empty fn_ is what stops the call then.
            if (ec || !self->fn_) return;
            auto fn = std::move(self->fn_);
            self->fn_ = nullptr;
            fn();
        });
    }
    void cancel() override {
        fn_ = nullptr;
        timer_.cancel();
    }

  private:
    asio::steady_timer timer_;
    std::function<void()> fn_;
};

}  // namespace

std::shared_ptr<Operation> Loop::after(std::chrono::milliseconds delay, std::function<void()> fn) {
    auto d = std::make_shared<Delay>(impl_->io);
    d->start(delay, std::move(fn));
    return d;
}

std::string Loop::setCaFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return "the CA file " + path + " cannot be read";
    // Checked now, so that a bad file is named at start-up rather than at the first connect.
    ssl::context probe(ssl::context::tls_client);
    error_code bad;
    probe.load_verify_file(path, bad);
    if (bad) return "the CA file " + path + " holds no usable certificate";
    // Stored after both checks, so a bad path leaves the earlier setting in force. The reset makes
    // clientTls build a new context, so no reference to the old one may be kept across this call.
    impl_->caFile = path;
    impl_->tls.reset();
    return {};
}

Status statusOf(const error_code& ec) {
    if (!ec) return {};
    namespace ws = beast::websocket;
    if (ec == beast::error::timeout) return {Outcome::timedOut, "no answer within the time-out"};
    // An aborted operation counts as closed, since it was called off on this side. A refused
    // connection matches none of these tests and becomes failed.
    if (ec == ws::error::closed || ec == asio::error::eof || ec == asio::error::operation_aborted)
        return {Outcome::closed, ec.message()};
    if (ec == ws::error::message_too_big || ec == ws::error::buffer_overflow)
        return {Outcome::tooLarge, ec.message()};
    return {Outcome::failed, ec.message()};
}

}  // namespace tarvenon::net
