#pragma once
// The server: one I/O thread with every socket and the room service, a few workers for the
// back-end's blocking calls.

#include <boost/asio/ip/tcp.hpp>
#include <memory>
#include <stdexcept>
#include <string>

#include "server/backendapi.h"
#include "server/options.h"

namespace tarvenon::server {

// The TLS files given do not load: a bad option rather than a failure of the machine.
class TlsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Server {
  public:
    // Binds the listening socket at once; throws std::runtime_error with a clear message when
    // it cannot, or when the TLS files do not load.
    Server(const ServerOptions& options, BackendApi& backend);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    boost::asio::ip::tcp::endpoint endpoint() const;
    bool tls() const;
    // "http://ADDR:PORT" or "https://ADDR:PORT" with the real port.
    std::string url() const;

    // Serves on the calling thread until stop(), SIGINT or SIGTERM; then closes the listener
    // and every connection and waits for the back-end work under way.
    void run();
    // Thread-safe.
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tarvenon::server
