#pragma once
// Inside the network clients only: the Asio loop behind NetLoop, the TLS settings and the
// steps every connection shares. Kept out of the public headers so that most of the game
// compiles without Boost.

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/netloop.h"
#include "services/serveraddress.h"

namespace tarvenon::services {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

struct NetLoop::Impl {
    asio::io_context io{1};
    // Keeps poll() from stopping the loop once it runs out of work.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    std::string caFile;
    std::unique_ptr<ssl::context> tls;

    // Built at the first secure connection: the system's authorities and the CA file.
    ssl::context& tlsContext() {
        if (!tls) {
            tls = std::make_unique<ssl::context>(ssl::context::tls_client);
            boost::system::error_code ec;
            tls->set_default_verify_paths(ec);
            if (!caFile.empty()) tls->load_verify_file(caFile, ec);
            tls->set_verify_mode(ssl::verify_peer);
        }
        return *tls;
    }
};

namespace net {

// Something that runs on the loop and can be stopped from the outside.
struct Cancellable {
    virtual ~Cancellable() = default;
    virtual void cancel() = 0;
};

// Sets the name the server's certificate must carry, and SNI for host names.
inline bool prepareTls(beast::ssl_stream<beast::tcp_stream>& s, const ServerAddress& a,
                       beast::error_code& ec) {
    boost::system::error_code parse;
    asio::ip::make_address(a.host, parse);
    if (parse && !SSL_set_tlsext_host_name(s.native_handle(), a.host.c_str())) {
        ec =
            beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category());
        return false;
    }
    s.set_verify_callback(ssl::host_name_verification(a.host));
    return true;
}

// A short reason for a console line; never holds a token.
inline std::string reason(const beast::error_code& ec) {
    return ec.message();
}

}  // namespace net
}  // namespace tarvenon::services
