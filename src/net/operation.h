#pragma once

namespace tarvenon::net {

// Something on its way that can be called off.
class Operation {
  public:
    virtual ~Operation() = default;
    // What it would have told will not be told.
    virtual void cancel() = 0;
};

}  // namespace tarvenon::net
