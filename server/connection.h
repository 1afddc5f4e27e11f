#pragma once

namespace tarvenon::server {

// An open connection that the server closes when it stops, or when its session ends.
class Connection {
  public:
    virtual ~Connection() = default;
    // Safe to call more than once; the connection goes away later, not inside the call.
    virtual void close() = 0;
};

}  // namespace tarvenon::server
