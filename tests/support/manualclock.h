#pragma once
// A server clock that moves only when the test moves it: advance() runs every alarm that
// falls due on the way, in the order of their times (then of their setting), each with the
// clock at its own time.

#include <algorithm>
#include <memory>
#include <vector>

#include "server/clock.h"

namespace tarvenon::testing {

class ManualClock final : public server::Clock {
  public:
    TimePoint now() const override { return now_; }
    std::int64_t unixSeconds() const override {
        return unixAtStart +
               std::chrono::duration_cast<std::chrono::seconds>(now_ - TimePoint()).count();
    }
    std::unique_ptr<server::Alarm> after(Duration delay, std::function<void()> fn) override {
        auto e = std::make_shared<Entry>(Entry{now_ + delay, next_++, std::move(fn), false});
        pending_.push_back(e);
        return std::make_unique<Handle>(e);
    }

    void advance(Duration by) {
        const TimePoint until = now_ + by;
        for (;;) {
            std::erase_if(pending_, [](const auto& e) { return e->cancelled; });
            auto it = std::min_element(pending_.begin(), pending_.end(), [](auto& a, auto& b) {
                return a->due != b->due ? a->due < b->due : a->order < b->order;
            });
            if (it == pending_.end() || (*it)->due > until) break;
            const std::shared_ptr<Entry> e = *it;
            pending_.erase(it);
            now_ = std::max(now_, e->due);
            e->cancelled = true;
            auto fn = std::move(e->fn);
            fn();
        }
        now_ = until;
    }
    // Runs what is due now (an alarm of no delay) without moving the clock.
    void settle() { advance(Duration::zero()); }

    std::int64_t unixAtStart = 1'800'000'000;

  private:
    struct Entry {
        TimePoint due;
        std::uint64_t order;
        std::function<void()> fn;
        bool cancelled;
    };
    struct Handle final : server::Alarm {
        explicit Handle(std::shared_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override { entry->cancelled = true; }
        std::shared_ptr<Entry> entry;
    };
    TimePoint now_{};
    std::uint64_t next_ = 0;
    std::vector<std::shared_ptr<Entry>> pending_;
};

}  // namespace tarvenon::testing
