// tarvenon-server: the back-end service (HTTP) and the room service (WebSocket) on one port.

#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "server/backendapi.h"
#include "server/log.h"
#include "server/options.h"
#include "server/server.h"

namespace {

// Every connection is a descriptor: take all the system allows.
void raiseDescriptorLimit() {
    // Raises the soft limit to the hard one, which needs no privilege. If that fails, the old
    // limit stays and the server still starts.
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

}  // namespace

// Exit codes: 0 for help or a normal stop, 2 for a bad command line or a TlsError, 1 when the data
// folder, the back-end or the server fails otherwise.
int main(int argc, char** argv) {
    using namespace tarvenon::server;
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.help) {
        std::cout << usageText();
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "tarvenon-server: " << parsed.error << "\n\n" << usageText();
        return 2;
    }
    const ServerOptions& options = *parsed.options;
    ::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();

    try {
        std::filesystem::create_directories(options.dataDir);
    } catch (const std::exception& e) {
        std::cerr << "tarvenon-server: cannot create the data folder \"" << options.dataDir
                  << "\": " << e.what() << "\n";
        return 1;
    }
    // Declared outside the try blocks so that it outlives the Server, which works on a reference
    // to it.
    std::unique_ptr<BackendApi> backend;
    try {
        BackendOptions backendOptions = options.backend;
        backendOptions.log = [](const std::string& line) { logLine(line); };
        backend = openBackend(options.dataDir, backendOptions);
    } catch (const std::exception& e) {
        std::cerr << "tarvenon-server: " << e.what() << "\n";
        return 1;
    }
    try {
        Server server(options, *backend);
        // endl flushes, so a program reading this through a pipe sees the line before run takes
        // over.
        std::cout << "tarvenon-server listening on " << server.url() << std::endl;
        logLine("started on " + server.url() + ", data in " + options.dataDir);
        server.run();
    } catch (const TlsError& e) {
        std::cerr << "tarvenon-server: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "tarvenon-server: " << e.what() << "\n";
        return 1;
    }
    // The Server is gone by here, as it lives inside the try block. "stopped" is logged only once
    // the back-end has been destroyed too.
    backend.reset();
    logLine("stopped");
    return 0;
}
