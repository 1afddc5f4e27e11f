#pragma once
// The server's command line.

#include <optional>
#include <string>
#include <vector>

#include "protocol/limits.h"
#include "server/backendapi.h"
#include "server/limits.h"

namespace tarvenon::server {

struct ServerOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 47800;
    std::string dataDir = "./tarvenon-data";
    std::string tlsCert;  // both empty, or both set and readable
    std::string tlsKey;
    BackendOptions backend;
    int maxConnectionsPerAddress = protocol::limits::connectionsPerAddress;
    // A WebSocket whose peer stays silent is pinged after half of this and closed after all.
    std::chrono::seconds wsIdle = limits::wsIdle;
};

struct ParsedOptions {
    std::optional<ServerOptions> options;  // nothing on --help or an error
    bool help = false;
    std::string error;  // what was wrong, for the user
};

ParsedOptions parseOptions(const std::vector<std::string>& args);
std::string usageText();

// The Argon2id cost of a level name ("min" or "interactive"), or nothing for another name.
std::optional<BackendOptions> argon2Level(const std::string& name);

}  // namespace tarvenon::server
