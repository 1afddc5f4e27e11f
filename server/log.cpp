/*
 * Writes each event as one line on standard error, stamped in UTC and kept whole when several
 * threads log at once.
 */
#include "server/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace tarvenon::server {

void logLine(const std::string& line) {
    static std::mutex mutex;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    // The time is taken before the lock, so stamps may be slightly out of order.
    std::lock_guard<std::mutex> lock(mutex);
    std::fprintf(stderr, "%s %s\n", stamp, line.c_str());
    std::fflush(stderr);
}

}  // namespace tarvenon::server
