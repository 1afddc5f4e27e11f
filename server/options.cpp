/*
 * Turns the command line into a ServerOptions, a request for help or one error message.
 * parseOptions walks the arguments once, reads the values through the helpers for numbers,
 * addresses and cost levels, and stops at the first mistake. Checks that span two options wait
 * until the walk ends, since options may come in any order. A repeated option takes its last
 * value.
 */
#include "server/options.h"

#include <sodium.h>

#include <boost/asio/ip/address.hpp>
#include <charconv>
#include <fstream>

namespace tarvenon::server {

namespace {

// The whole text must be the number: "80x" stops before the end and fails, as do "", "+80" and a
// value too large for long long. out may already be changed when the range check fails, so use it
// only after true.
bool parseNumber(const std::string& text, long long lo, long long hi, long long& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty() && out >= lo && out <= hi;
}

bool parseListen(const std::string& text, ServerOptions& o, std::string& error) {
    // ADDR:PORT, with the address in brackets for IPv6: [::1]:47800.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) {
        error = "--listen wants ADDR:PORT, got \"" + text + "\"";
        return false;
    }
    // The split is at the last colon, since an IPv6 address has colons of its own: "[::1]:47800"
    // gives "[::1]" and "47800", and the brackets then come off.
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    boost::system::error_code ec;
    // Only numeric addresses parse and no name is looked up, so "localhost:80" is refused, and so
    // is ":80" with its empty host.
    boost::asio::ip::make_address(host, ec);
    long long port = 0;
    if (ec || !parseNumber(text.substr(colon + 1), 0, 65535, port)) {
        error = "--listen wants an IP address and a port from 0 to 65535, got \"" + text + "\"";
        return false;
    }
    // Set only once both parts are valid, so a failure leaves o as it was.
    o.address = host;
    o.port = static_cast<unsigned short>(port);
    return true;
}

// Opens the file so that a wrong path shows up as a command-line error; the content isn't looked
// at.
bool readable(const std::string& path) {
    std::ifstream f(path);
    return f.good();
}

}  // namespace

// Only opsLimit and memLimit carry the level. The other fields hold defaults, so a caller with
// settings of its own must copy just these two.
std::optional<BackendOptions> argon2Level(const std::string& name) {
    BackendOptions b;
    if (name == "min") {
        b.opsLimit = crypto_pwhash_OPSLIMIT_MIN;
        b.memLimit = crypto_pwhash_MEMLIMIT_MIN;
    } else if (name == "interactive") {
        b.opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
        b.memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    } else {
        return std::nullopt;
    }
    return b;
}

// Three defaults are read from a fresh ServerOptions and follow it. The others are typed into the
// text and must be changed here by hand.
std::string usageText() {
    const ServerOptions defaults;
    return "Usage: tarvenon-server [options]\n"
           "  --listen ADDR:PORT     address to listen on (default 127.0.0.1:47800; port 0\n"
           "                         picks a free port; 0.0.0.0:PORT for every interface)\n"
           "  --data DIR             folder of the database (default ./tarvenon-data)\n"
           "  --tls-cert FILE        certificate chain (PEM); with --tls-key: HTTPS and WSS\n"
           "  --tls-key FILE         private key (PEM)\n"
           "  --argon2 LEVEL         password hash cost: interactive (default) or min (tests)\n"
           "  --max-connections-per-address N   open connections from one address (default " +
           std::to_string(defaults.maxConnectionsPerAddress) +
           ")\n"
           "  --max-hashes-per-address N   password checks under way for one address (default " +
           std::to_string(defaults.backend.hashesPerAddress) +
           ")\n"
           "  --max-hashes N         password checks under way in all (default " +
           std::to_string(defaults.backend.hashesInTotal) +
           ")\n"
           "  --max-database-mb N    size limit of the database (default: the disk's)\n"
           "  --ws-idle-seconds N    close a WebSocket whose peer has not answered pings for N\n"
           "                         seconds (default 60; shorter for tests)\n"
           "  --session-seconds N    how long a log-in's session lasts (default 30 days;\n"
           "                         shorter for tests)\n"
           "  --help                 this text\n";
}

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions result;
    ServerOptions o;
    o.backend = *argon2Level("interactive");
    // result.options is still empty at each call, which is how the caller tells an error from
    // success.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help wins over whatever follows it, but a mistake before it is reported first.
        if (a == "--help" || a == "-h") {
            result.help = true;
            return result;
        }
        const bool takesValue =
            a == "--listen" || a == "--data" || a == "--tls-cert" || a == "--tls-key" ||
            a == "--argon2" || a == "--max-connections-per-address" ||
            a == "--max-hashes-per-address" || a == "--max-hashes" || a == "--max-database-mb" ||
            a == "--ws-idle-seconds" || a == "--session-seconds";
        if (!takesValue) return fail("unknown option \"" + a + "\"");
        if (i + 1 >= args.size()) return fail(a + " needs a value");
        // The next argument is the value whatever it looks like: "--data --help" names a folder
        // called --help.
        const std::string& v = args[++i];
        if (a == "--listen") {
            std::string error;
            if (!parseListen(v, o, error)) return fail(error);
        } else if (a == "--data") {
            if (v.empty()) return fail("--data needs a folder");
            o.dataDir = v;
        } else if (a == "--tls-cert") {
            o.tlsCert = v;
        } else if (a == "--tls-key") {
            o.tlsKey = v;
        } else if (a == "--argon2") {
            const auto level = argon2Level(v);
            if (!level) return fail("--argon2 wants min or interactive, got \"" + v + "\"");
            // Copying the two costs alone keeps earlier settings: "--max-hashes 4 --argon2 min"
            // still allows 4.
            o.backend.opsLimit = level->opsLimit;
            o.backend.memLimit = level->memLimit;
        } else if (a == "--max-hashes-per-address" || a == "--max-hashes") {
            long long n = 0;
            if (!parseNumber(v, 1, 1000000, n))
                return fail(a + " wants a number from 1 to 1000000");
            (a == "--max-hashes" ? o.backend.hashesInTotal : o.backend.hashesPerAddress) =
                static_cast<int>(n);
        } else if (a == "--max-database-mb") {
            long long n = 0;
            // The upper bound keeps the product below in range: 2^30 megabytes times 2^20 is 2^50
            // bytes.
            if (!parseNumber(v, 1, 1LL << 30, n))
                return fail("--max-database-mb wants a number of megabytes from 1");
            o.backend.maxDatabaseBytes = n * 1024 * 1024;
        } else if (a == "--ws-idle-seconds") {
            long long n = 0;
            if (!parseNumber(v, 1, 3600, n))
                return fail("--ws-idle-seconds wants a number from 1 to 3600");
            o.wsIdle = std::chrono::seconds(n);
        } else if (a == "--session-seconds") {
            long long n = 0;
            if (!parseNumber(v, 1, 10LL * 365 * 24 * 3600, n))
                return fail("--session-seconds wants a number of seconds up to ten years");
            o.backend.sessionSeconds = n;
        } else {
            // Reached by --max-connections-per-address alone. An option added to takesValue needs
            // its own branch above, or it lands here.
            long long n = 0;
            if (!parseNumber(v, 1, 1000000, n))
                return fail("--max-connections-per-address wants a number from 1 to 1000000");
            o.maxConnectionsPerAddress = static_cast<int>(n);
        }
    }
    if (o.tlsCert.empty() != o.tlsKey.empty())
        return fail("--tls-cert and --tls-key go together: give both or neither");
    // An empty path means the option wasn't given, and is skipped.
    for (const std::string* f : {&o.tlsCert, &o.tlsKey})
        if (!f->empty() && !readable(*f)) return fail("cannot read \"" + *f + "\"");
    result.options = o;
    return result;
}

}  // namespace tarvenon::server
