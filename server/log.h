#pragma once
// One line per event on standard error, with the time. Never given a password, token, key or
// body: callers pass routes, codes and addresses only.

#include <string>

namespace tarvenon::server {

void logLine(const std::string& line);

}  // namespace tarvenon::server
