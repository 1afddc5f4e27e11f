#pragma once
// What every connection of the network layer shares. Everything here but `pool` and
// `backend` is touched only on the I/O thread.

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "server/backendapi.h"
#include "server/clock.h"
#include "server/connection.h"
#include "server/limits.h"
#include "server/roomservice.h"
#include "server/sessionregistry.h"

namespace tarvenon::server {

class ServerContext {
  public:
    ServerContext(boost::asio::io_context& io, boost::asio::thread_pool& workers, BackendApi& api,
                  boost::asio::ssl::context* tlsContext, int perAddress)
        : ioc(io),
          pool(workers),
          backend(api),
          steadyClock(io),
          clock(steadyClock),
          rooms(clock),
          sessions(clock),
          tls(tlsContext),
          maxConnectionsPerAddress(perAddress) {
        // Sessions end on worker threads; their connections are closed on the I/O thread.
        backend.onRevoked([this](const Revocation& r) {
            boost::asio::post(ioc, [this, r] { sessions.revoke(r); });
        });
    }
    ~ServerContext() { backend.onRevoked({}); }
    ServerContext(const ServerContext&) = delete;
    ServerContext& operator=(const ServerContext&) = delete;

    // Runs `work` (which may block) on the worker pool and then `done(result)` back on the
    // I/O thread. The I/O loop keeps running until the answer is back, so a stopping server
    // finishes the store work it started.
    template <class Work, class Done>
    void offload(Work work, Done done) {
        boost::asio::post(pool, [this, work = std::move(work), done = std::move(done),
                                 guard = boost::asio::make_work_guard(ioc)]() mutable {
            auto result = work();
            boost::asio::post(ioc, [done = std::move(done), result = std::move(result)]() mutable {
                done(std::move(result));
            });
        });
    }

    boost::asio::io_context& ioc;
    boost::asio::thread_pool& pool;
    BackendApi& backend;
    SteadyClock steadyClock;
    Clock& clock;
    RoomService rooms;
    // The open room connections by session.
    SessionRegistry sessions;
    boost::asio::ssl::context* tls;  // null: plain HTTP and WebSocket
    int maxConnectionsPerAddress;
    std::chrono::seconds wsIdle = limits::wsIdle;
    bool stopping = false;
    std::unordered_set<Connection*> connections;
    std::unordered_map<std::string, int> perAddress;
};

// Holds one of the connections its address may have open; gives it back when it goes.
class AddressSlot {
  public:
    AddressSlot(ServerContext& ctx, std::string address) : ctx_(ctx), address_(std::move(address)) {
        ++ctx_.perAddress[address_];
    }
    ~AddressSlot() {
        const auto it = ctx_.perAddress.find(address_);
        if (it != ctx_.perAddress.end() && --it->second <= 0) ctx_.perAddress.erase(it);
    }
    AddressSlot(const AddressSlot&) = delete;
    AddressSlot& operator=(const AddressSlot&) = delete;
    const std::string& address() const { return address_; }

  private:
    ServerContext& ctx_;
    std::string address_;
};

// Keeps a connection in the server's list while it lives.
class Registered {
  public:
    Registered(ServerContext& ctx, Connection* c) : ctx_(ctx), c_(c) { ctx_.connections.insert(c); }
    ~Registered() { release(); }
    void release() {
        if (c_) ctx_.connections.erase(c_);
        c_ = nullptr;
    }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;

  private:
    ServerContext& ctx_;
    Connection* c_;
};

}  // namespace tarvenon::server
