// One headless frame of a display list of 2,000 objects with 500 running transitions.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace tarvenon::platform {
namespace {

void BM_PlatformFrame2000Objects500Tweens(benchmark::State& state) {
    Platform p(std::make_unique<HeadlessBackend>());
    std::vector<DisplayObject> objects;
    // 50 groups of 40 objects, a mix of kinds, like a board of pieces with their parts.
    for (int g = 0; g < 50; ++g) {
        DisplayObject group = p.display.newGroup(p.stage.sceneLayer());
        group.setPosition(g * 6.0, g * 9.0);
        for (int i = 0; i < 39; ++i) {
            DisplayObject o;
            switch (i % 3) {
                case 0:
                    o = p.display.newRect(group, i, i, 10, 10);
                    break;
                case 1:
                    o = p.display.newCircle(group, i, i, 5);
                    break;
                default:
                    o = p.display.newImageRect(group, "images/piece.png", 20, 20);
                    break;
            }
            objects.push_back(o);
        }
        objects.push_back(group);
    }
    // 500 endless tweens, so the count holds over the whole measurement.
    for (int i = 0; i < 500; ++i) {
        p.transition.to(objects[static_cast<size_t>(i) * 4], {.time = 1000.0 + i,
                                                              .transition = easing::inOutQuad,
                                                              .props = {{"x", 100}, {"alpha", 0.5}},
                                                              .iterations = -1});
    }
    p.frame();
    for (auto _ : state) {
        p.frame();
    }
    state.counters["tweens"] = p.transition.count();
}
BENCHMARK(BM_PlatformFrame2000Objects500Tweens)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvenon::platform
