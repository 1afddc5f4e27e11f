#pragma once
// Where a server listens, as a client connects to it.

#include <string>

namespace tarvenon::net {

struct Endpoint {
    std::string host;  // a name or an address, without the brackets of an IPv6 address
    std::string port;  // digits
    bool tls = false;

    // The Host header: the host (in brackets for IPv6) and the port.
    std::string hostHeader() const {
        const bool v6 = host.find(':') != std::string::npos;
        return (v6 ? "[" + host + "]" : host) + ":" + port;
    }
};

}  // namespace tarvenon::net
