#pragma once
// Time as the server's timed work sees it: a steady clock for delays and rates, the calendar
// for session expiry, and alarms. The server runs on the steady clock and Asio timers of its
// I/O thread; a test moves a clock of its own instead of waiting.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace boost::asio {
class io_context;
}

namespace tarvenon::server {

// A pending call; dropping the handle cancels it.
class Alarm {
  public:
    virtual ~Alarm() = default;
};

class Clock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Unix seconds.
    virtual std::int64_t unixSeconds() const = 0;
    // Calls `fn` once, `delay` from now, on the thread that runs the clock's work (never
    // inside this call), unless the handle is dropped first.
    virtual std::unique_ptr<Alarm> after(Duration delay, std::function<void()> fn) = 0;
};

// The steady and the system clock, with alarms on an I/O context.
class SteadyClock final : public Clock {
  public:
    explicit SteadyClock(boost::asio::io_context& ioc) : ioc_(ioc) {}
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    std::int64_t unixSeconds() const override;
    std::unique_ptr<Alarm> after(Duration delay, std::function<void()> fn) override;

  private:
    boost::asio::io_context& ioc_;
};

}  // namespace tarvenon::server
