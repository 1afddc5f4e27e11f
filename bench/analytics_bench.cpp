// One analytics report of a button press, from the press's handler to the line in the
// analytics file, with the file rolling over at its size limit as it does in a long session.
// Target: under 50 us a report, so that a press or a screen change costs no frame time.

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "app/analytics.h"
#include "app/app.h"
#include "support/headlessapp.h"

namespace {

namespace platform = tarvenon::platform;

void BM_AnalyticsButtonReport(benchmark::State& state) {
    tarvenon::testing::HeadlessApp app;
    auto& p = *app.platform;
    app.analytics = std::make_unique<tarvenon::app::Analytics>(app);
    // The reporting handler the factory puts on the button, called as a release would.
    std::function<void(const platform::TouchEvent&)> handler;
    app.analytics->installButtonFactory(
        [&](platform::DisplayObject parent, platform::ButtonOptions options) {
            handler = options.onEvent;
            return p.widget.newPlainButton(parent, std::move(options));
        });
    int presses = 0;
    platform::Button button = p.widget.newButton(
        p.stage.aboveLayer(),
        {.id = "play", .label = "Play", .onEvent = [&](const auto&) { ++presses; }});
    app.analytics->analyticsScreenClass = "menu";
    app.analytics->analyticsScreenName = "menu mode=\"none\" isModal=false";
    const platform::TouchEvent release{.phase = platform::TouchPhase::ended,
                                       .target = button.view()};
    for (auto _ : state) {
        handler(release);
        // The console keeps every line in memory; a long run would measure its growth.
        if (presses % 4096 == 0) p.runtime.clearConsole();
    }
    state.counters["reports"] = presses;
}
BENCHMARK(BM_AnalyticsButtonReport)->Unit(benchmark::kMicrosecond);

}  // namespace
