/*
 * Sets up the listening socket, accepts connections and takes the server down in order. The
 * constructor loads the TLS files, builds the shared context and binds; run() then arms the signal
 * wait and the accept loop, in which each accepted socket becomes an HTTP session. A signal or
 * stop() leads to doStop() on the I/O thread, which closes what is open so that the loop runs out
 * of work. run() returns after that, or after the watchdog has stopped the loop, once the workers
 * are done.
 */
#include "server/server.h"

#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "net/asio.h"
#include "net/http.h"
#include "server/httpsession.h"
#include "server/log.h"
#include "server/servercontext.h"

namespace tarvenon::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct Server::Impl {
    // Declared in the order they are built; ~Impl takes them down in a deliberate order.
    std::unique_ptr<asio::io_context> ioc = std::make_unique<asio::io_context>(1);
    asio::thread_pool pool{4};
    // ctx keeps a plain pointer to this, so it must stay in place until ctx is gone.
    std::optional<asio::ssl::context> tlsContext;
    std::unique_ptr<ServerContext> ctx;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::signal_set> signals;
    std::optional<asio::steady_timer> acceptRetry;
    tcp::endpoint bound;

    // Guards `finished`, which run() sets on the I/O thread and the watchdog reads on its own.
    std::mutex stopMutex;
    std::condition_variable stopCv;
    bool finished = false;
    std::thread watchdog;

    ~Impl() {
        // Workers post their results to the I/O context, so they finish before it is destroyed.
        pool.join();
        // ctx is null when the constructor threw before building it, for instance over a bad
        // certificate.
        if (ctx) ctx->rooms.shutdown();
        acceptor.reset();
        signals.reset();
        acceptRetry.reset();
        // Handlers still queued hold connections, whose destructors use ctx: the I/O
        // context goes first.
        ioc.reset();
        ctx.reset();
    }

    void accept() {
        acceptor->async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            // Closing the acceptor completes this accept with an error; testing `stopping` first
            // keeps that from being logged and retried.
            if (ctx->stopping) return;
            if (ec) {
                // Out of descriptors and the like: try again shortly rather than spin.
                logLine("accept failed: " + ec.message());
                acceptRetry->expires_after(std::chrono::milliseconds(100));
                acceptRetry->async_wait([this](boost::system::error_code e) {
                    if (!e && !ctx->stopping) accept();
                });
                return;
            }
            onAccept(std::move(socket));
            accept();
        });
    }

    void onAccept(tcp::socket socket) {
        boost::system::error_code ec;
        const auto peer = socket.remote_endpoint(ec);
        // The peer can be gone already, leaving no address to count; the socket closes as it goes
        // out of scope.
        if (ec) return;
        const std::string address = peer.address().to_string();
        const auto it = ctx->perAddress.find(address);
        // Stays null for a connection over the limit: with a limit of 2 and two open, the third
        // still gets a session, but without a slot, and is not counted.
        std::unique_ptr<AddressSlot> slot;
        if (it != ctx->perAddress.end() && it->second >= ctx->maxConnectionsPerAddress)
            logLine("refused connection from " + address + ": already " +
                    std::to_string(it->second) + " open");
        else
            slot = std::make_unique<AddressSlot>(*ctx, address);
        startHttpSession(*ctx, net::adoptConnection(std::move(socket), ctx->tls), std::move(slot));
    }

    void doStop() {
        // A signal and stop() can both arrive; the second must not assign to a watchdog thread
        // that is still joinable, which would end the process.
        if (ctx->stopping) return;
        ctx->stopping = true;
        boost::system::error_code ec;
        acceptor->close(ec);
        signals->cancel(ec);
        acceptRetry->cancel();
        // Rooms first, so that closing the members sends nobody a "userLeft".
        ctx->rooms.shutdown();
        // A copy, because closing a connection can take it out of ctx->connections during the
        // loop.
        const std::vector<Connection*> open(ctx->connections.begin(), ctx->connections.end());
        for (Connection* c : open) c->close();
        // The loop ends by itself once every connection is gone and the back-end has answered;
        // should a peer hold it up, stop it after a few seconds anyway.
        watchdog = std::thread([this] {
            std::unique_lock<std::mutex> lock(stopMutex);
            if (!stopCv.wait_for(lock, std::chrono::seconds(5), [this] { return finished; }))
                ioc->stop();
        });
    }
};

Server::Server(const ServerOptions& options, BackendApi& backend) : impl_(new Impl) {
    Impl& s = *impl_;
    if (!options.tlsCert.empty()) {
        s.tlsContext.emplace(asio::ssl::context::tls_server);
        auto& t = *s.tlsContext;
        // Leaves TLS 1.2 and later.
        t.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                      asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                      asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
        boost::system::error_code ec;
        t.use_certificate_chain_file(options.tlsCert, ec);
        if (ec)
            throw TlsError("cannot use \"" + options.tlsCert +
                           "\" as a certificate chain (PEM): " + ec.message());
        t.use_private_key_file(options.tlsKey, asio::ssl::context::pem, ec);
        if (ec)
            throw TlsError("cannot use \"" + options.tlsKey +
                           "\" as the private key (PEM): " + ec.message());
    }
    s.ctx = std::make_unique<ServerContext>(*s.ioc, s.pool, backend,
                                            s.tlsContext ? &*s.tlsContext : nullptr,
                                            options.maxConnectionsPerAddress);
    s.ctx->wsIdle = options.wsIdle;
    // From here on the set catches both signals; one that arrives before run() waits is queued and
    // delivered then.
    s.signals.emplace(*s.ioc, SIGINT, SIGTERM);
    s.acceptRetry.emplace(*s.ioc);
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(options.address, ec);
    const tcp::endpoint endpoint(address, options.port);
    const std::string where = options.address + ":" + std::to_string(options.port);
    if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    s.acceptor.emplace(*s.ioc);
    s.acceptor->open(endpoint.protocol(), ec);
    // Each step runs only if the one before it succeeded, so ec still holds the first failure when
    // it is reported.
    if (!ec) s.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) s.acceptor->bind(endpoint, ec);
    if (!ec) s.acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    // Asked of the socket rather than taken from the options: with port 0 the system picks the
    // real one.
    s.bound = s.acceptor->local_endpoint();
}

Server::~Server() = default;

tcp::endpoint Server::endpoint() const {
    return impl_->bound;
}
bool Server::tls() const {
    return impl_->tlsContext.has_value();
}

std::string Server::url() const {
    const auto a = impl_->bound.address();
    const std::string host = a.is_v6() ? "[" + a.to_string() + "]" : a.to_string();
    return std::string(tls() ? "https" : "http") + "://" + host + ":" +
           std::to_string(impl_->bound.port());
}

void Server::run() {
    Impl& s = *impl_;
    s.signals->async_wait([this](boost::system::error_code ec, int) {
        if (!ec) impl_->doStop();
    });
    s.accept();
    s.ioc->run();
    {
        // Set under the mutex, so the watchdog either sees it before it waits or is woken by the
        // notification.
        std::lock_guard<std::mutex> lock(s.stopMutex);
        s.finished = true;
    }
    s.stopCv.notify_all();
    if (s.watchdog.joinable()) s.watchdog.join();
    s.pool.join();
}

void Server::stop() {
    // Posted because doStop() touches state that belongs to the I/O thread.
    asio::post(*impl_->ioc, [this] { impl_->doStop(); });
}

}  // namespace tarvenon::server
