#pragma once
// How a network operation ended.

#include <string>

namespace tarvenon::net {

enum class Outcome {
    ok,
    closed,     // the peer closed the connection (or it was closed here)
    timedOut,   // no answer within the time-out
    tooLarge,   // the peer sent more than the limit
    malformed,  // the peer's bytes are not the protocol
    failed,     // anything else: unreachable, refused, reset, TLS
};

struct Status {
    Outcome outcome = Outcome::ok;
    std::string message;  // a short reason for a console line; never holds a secret

    bool ok() const { return outcome == Outcome::ok; }
};

}  // namespace tarvenon::net
