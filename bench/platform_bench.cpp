// One headless frame of a display list of 2,000 objects with 500 running transitions.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace tarvenon::platform {
namespace {

// 50 groups of 40 objects, a mix of kinds, like a board of pieces with their parts, and
// 500 endless tweens, so the count holds over the whole measurement.
void buildScene(Platform& p) {
    std::vector<DisplayObject> objects;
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
            o.setTouchListener([](const TouchEvent&) { return false; });
            objects.push_back(o);
        }
        objects.push_back(group);
    }
    for (int i = 0; i < 500; ++i) {
        p.transition.to(objects[static_cast<size_t>(i) * 4], {.time = 1000.0 + i,
                                                              .transition = easing::inOutQuad,
                                                              .props = {{"x", 100}, {"alpha", 0.5}},
                                                              .iterations = -1});
    }
}

// What a renderer does on the CPU for every node: compose its transform and alpha.
void walk(const detail::Node& n, const Affine& parent, double alpha, double& sink) {
    if (!n.isVisible) return;
    Affine m = parent * localTransform(n);
    double a = alpha * n.alpha;
    if (!n.isGroupLike()) sink += m.tx + m.ty + a;
    for (auto& c : n.children) walk(*c, m, a, sink);
}

void BM_PlatformFrame2000Objects500Tweens(benchmark::State& state) {
    Platform p(std::make_unique<HeadlessBackend>());
    buildScene(p);
    p.frame();
    for (auto _ : state) {
        p.frame();
    }
    state.counters["tweens"] = p.transition.count();
}
BENCHMARK(BM_PlatformFrame2000Objects500Tweens)->Unit(benchmark::kMicrosecond);

// The same frame with a finger dragging across the list (hit tested every frame) and the
// renderer's walk over every node.
void BM_PlatformFrame2000Objects500TweensDragAndDrawWalk(benchmark::State& state) {
    Platform p(std::make_unique<HeadlessBackend>());
    auto& hb = p.backendAs<HeadlessBackend>();
    buildScene(p);
    hb.touchBegan(150, 200);
    p.frame();
    double sink = 0;
    int step = 0;
    for (auto _ : state) {
        hb.touchMoved(150 + step % 100, 200 + step % 80);
        ++step;
        p.frame();
        walk(p.stage.rootNode(), Affine{}, 1, sink);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["tweens"] = p.transition.count();
}
BENCHMARK(BM_PlatformFrame2000Objects500TweensDragAndDrawWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvenon::platform
