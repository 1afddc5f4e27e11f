/*
 * Turns the text of a server address into a host, a port and a TLS flag, and back into text. parse
 * works inward from the scheme and one trailing slash to the host and the port; the first thing
 * wrong ends it with a message quoting the whole input. Only the form is checked, and no host is
 * looked up.
 */
#include "services/serveraddress.h"

#include <algorithm>
#include <cctype>

namespace tarvenon::services {

namespace {

// The cast is needed because isalnum is undefined for negative values, which a non-ASCII char can
// have.
bool isHostNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

}  // namespace

platform::ResultOf<ServerAddress> ServerAddress::parse(const std::string& url) {
    using R = platform::ResultOf<ServerAddress>;
    const auto bad = [&url](const std::string& why) {
        return R::error("the server address \"" + url + "\" " + why +
                        " (wanted ws://HOST:PORT or wss://HOST:PORT)");
    };
    ServerAddress a;
    std::string lower = url;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string rest;
    if (lower.rfind("ws://", 0) == 0) {
        rest = url.substr(5);
    } else if (lower.rfind("wss://", 0) == 0) {
        a.tls = true;
        rest = url.substr(6);
    } else {
        return bad("does not start with ws:// or wss://");
    }
    // Nothing may follow the authority but one slash.
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.find_first_of("/?#@ \t\r\n") != std::string::npos)
        return bad("has more than a host and a port");
    std::string portText;
    // An IPv6 host needs brackets, since its own colons would otherwise be taken for the one
    // before the port. The host is stored without them.
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string::npos) return bad("has an unclosed [");
        a.host = rest.substr(1, close - 1);
        if (a.host.empty() ||
            a.host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
            return bad("has a malformed IPv6 address");
        const std::string after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return bad("has text after the IPv6 address");
            portText = after.substr(1);
            if (portText.empty()) return bad("has an empty port");
        }
    } else {
        const auto colon = rest.find(':');
        // Without a colon the length is npos, which makes substr take all of rest.
        a.host = rest.substr(0, colon);
        if (colon != std::string::npos) {
            portText = rest.substr(colon + 1);
            if (portText.empty()) return bad("has an empty port");
        }
        if (a.host.empty()) return bad("has no host");
        if (!std::all_of(a.host.begin(), a.host.end(), isHostNameCharacter))
            return bad("has a malformed host");
    }
    if (portText.empty()) {
        a.port = a.tls ? "443" : "80";
    } else {
        // At most five digits reach stoi, so it cannot overflow. Writing the number back drops
        // leading zeros: 00080 becomes 80.
        if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(),
                                                [](char c) { return c >= '0' && c <= '9'; }))
            return bad("has a malformed port");
        const int port = std::stoi(portText);
        if (port < 1 || port > 65535) return bad("has a port outside 1 to 65535");
        a.port = std::to_string(port);
    }
    return R::ok(std::move(a));
}

std::string ServerAddress::url() const {
    return std::string(tls ? "wss://" : "ws://") + hostHeader();
}

}  // namespace tarvenon::services
