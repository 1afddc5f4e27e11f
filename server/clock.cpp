#include "server/clock.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

namespace tarvenon::server {

namespace {

class TimerAlarm final : public Alarm {
  public:
    TimerAlarm(boost::asio::io_context& ioc, Clock::Duration delay, std::function<void()> fn)
        : timer_(ioc, delay) {
        // A timer that has fired but whose handler has not run yet is not cancelled by the
        // timer's destruction: the flag is.
        timer_.async_wait([fn = std::move(fn), live = live_](boost::system::error_code ec) {
            if (!ec && *live) fn();
        });
    }
    ~TimerAlarm() override { *live_ = false; }

  private:
    std::shared_ptr<bool> live_ = std::make_shared<bool>(true);
    boost::asio::steady_timer timer_;
};

}  // namespace

std::int64_t SteadyClock::unixSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::unique_ptr<Alarm> SteadyClock::after(Duration delay, std::function<void()> fn) {
    return std::make_unique<TimerAlarm>(ioc_, delay, std::move(fn));
}

}  // namespace tarvenon::server
