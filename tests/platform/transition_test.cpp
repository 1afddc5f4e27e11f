/*
 * Runs tweens on a headless platform and checks property values, callback counts and the number of
 * live tweens at chosen times. Values move only when the test runs frames, so each test creates
 * its tweens, advances the clock with frame, runFor or runUntil, and then reads the object. The
 * easing tests call the curves directly as functions of elapsed time, duration, start value and
 * change. The last tests apply the same curves through setManually, which takes the elapsed time
 * and start values from the caller, first against a live tween and then on a table of edge cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"

namespace tarvenon::platform {
namespace {

using testing::Headless;

// Each test gets its own platform and rectangle. The platform has to be declared before the
// rectangle, because the rectangle's initializer uses it.
struct TransitionFixture : ::testing::Test {
    Headless h;
    DisplayObject obj = h.p.display.newRect(h.p.stage.sceneLayer(), 0, 0, 10, 10);
};

TEST_F(TransitionFixture, RunsToTheEndAndCompletesOnce) {
    int completed = 0;
    h.p.transition.to(
        obj, {.time = 100, .props = {{"x", 100}, {"alpha", 0}}, .onComplete = [&](DisplayObject o) {
                  ++completed;
                  EXPECT_EQ(o, obj);
              }});
    // Half of the 100 ms has passed: x has gone from 0 to 50 and alpha from 1 to 0.5, so one tween
    // drives both properties with the same progress.
    h.p.runUntil(50);
    EXPECT_NEAR(obj.x(), 50, 1e-6);
    EXPECT_NEAR(obj.alpha(), 0.5, 1e-6);
    // These frames run past the end. The end values must be exact, the callback must not repeat on
    // the extra frames, and the finished tween must leave the count.
    h.p.frames(10);
    EXPECT_EQ(obj.x(), 100);
    EXPECT_EQ(obj.alpha(), 0);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(h.p.transition.count(), 0);
}

TEST_F(TransitionFixture, ZeroLengthCompletesAtTheNextUpdate) {
    int completed = 0;
    h.p.transition.to(
        obj, {.time = 0, .props = {{"y", 7}}, .onComplete = [&](DisplayObject) { ++completed; }});
    // Creating the tween writes nothing, even with no duration; the value and the callback both
    // come with the next frame.
    EXPECT_EQ(obj.y(), 0);
    h.p.frame();
    EXPECT_EQ(obj.y(), 7);
    EXPECT_EQ(completed, 1);
}

TEST_F(TransitionFixture, DelayedTweenReadsItsStartValueWhenItStarts) {
    h.p.transition.to(obj, {.time = 100, .delay = 100, .props = {{"x", 100}}});
    h.p.runUntil(50);
    obj.setX(60);  // moved while the tween waits
    h.p.runUntil(100);
    // The tween starts at 100 and reads x as 60, so half-way it gives 60 + 40 / 2 = 80. A start
    // value read at creation would give 50 here.
    h.p.runUntil(150);  // half-way: from 60 to 100
    EXPECT_NEAR(obj.x(), 80, 1e-6);
}

TEST_F(TransitionFixture, ConcurrentTweensOnOnePropertyApplyInStartOrder) {
    // The later-started tween writes last and wins while both run.
    h.p.transition.to(obj, {.time = 1000, .delay = 50, .props = {{"x", 1000}}});
    // Created second but started first, because the other tween waits 50 ms. Alone it would put x
    // at -500 by time 500, so the sign of x is enough to tell which tween wrote last.
    h.p.transition.to(obj, {.time = 1000, .props = {{"x", -1000}}});
    h.p.runUntil(500);
    EXPECT_GT(obj.x(), 0);
}

TEST_F(TransitionFixture, PauseAllLeavesTimersAndLaterTweensRunning) {
    h.p.transition.to(obj, {.time = 100, .props = {{"x", 100}}});
    h.p.frame();
    double before = obj.x();
    // Pausing reaches just the tweens that exist now; the timer and the second tween are created
    // afterwards and must run to their ends within the 200 ms.
    h.p.transition.pauseAll();
    int fired = 0;
    h.p.runtime.performWithDelay(50, [&](const TimerEvent&) { ++fired; });
    auto other = h.p.display.newRect(h.p.stage.sceneLayer(), 0, 0, 1, 1);
    h.p.transition.to(other, {.time = 100, .props = {{"y", 10}}});
    h.p.runFor(200);
    EXPECT_EQ(obj.x(), before);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(other.y(), 10);
    // Resuming keeps the remaining time.
    h.p.transition.resumeAll();
    h.p.frame();
    // If the 200 ms spent paused counted as elapsed time, x would already be at 100 on this first
    // frame after resuming.
    EXPECT_LT(obj.x(), 100);
    h.p.runFor(120);
    EXPECT_EQ(obj.x(), 100);
}

TEST_F(TransitionFixture, CancelAndPauseByHandleObjectAndTag) {
    auto a = h.p.transition.to(obj, {.time = 100, .props = {{"x", 100}}, .tag = "t"});
    auto b = h.p.transition.to(obj, {.time = 100, .props = {{"y", 100}}});
    auto other = h.p.display.newRect(h.p.stage.sceneLayer(), 0, 0, 1, 1);
    auto c = h.p.transition.to(other, {.time = 100, .props = {{"x", 100}}, .tag = "t"});
    // The tag joins tweens on different objects: a on obj and c on other. The untagged b keeps
    // running although it shares obj with a.
    h.p.transition.pauseTag("t");
    EXPECT_TRUE(a.isPaused());
    EXPECT_TRUE(c.isPaused());
    EXPECT_FALSE(b.isPaused());
    int cancelled = 0;
    auto d = h.p.transition.to(
        other,
        {.time = 100, .props = {{"y", 100}}, .onCancel = [&](DisplayObject) { ++cancelled; }});
    // Cancelling by object ends both tweens on other, the paused c and the running d. Only d has
    // an onCancel, so the counter reaches 1.
    h.p.transition.cancel(other);
    EXPECT_FALSE(c.isActive());
    EXPECT_FALSE(d.isActive());
    EXPECT_EQ(cancelled, 1);
    h.p.transition.cancel(b);
    // Cancelling a handle that has already ended must do no harm.
    h.p.transition.cancel(b);
    EXPECT_FALSE(b.isActive());
    // A paused tween still counts as active, and cancelling b leaves a alone although both belong
    // to obj.
    EXPECT_TRUE(a.isActive());
}

TEST_F(TransitionFixture, RemovingTheObjectEndsItsTweensWithoutCallbacks) {
    // Both callbacks raise the same counter, so a final zero proves that neither ran.
    int called = 0;
    auto t = h.p.transition.to(obj, {.time = 100,
                                     .props = {{"x", 100}},
                                     .onComplete = [&](DisplayObject) { ++called; },
                                     .onCancel = [&](DisplayObject) { ++called; }});
    h.p.frame();
    obj.removeSelf();
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(h.p.transition.count(), 0);
    // Runs past the tween's original end, in case a completion was still pending after the
    // removal.
    h.p.runFor(200);
    EXPECT_EQ(called, 0);
    obj.setX(3);  // the handle is inert
    // The first frame had moved x off 0, so reading 0 shows that a removed object gives the
    // default and that setX had no effect.
    EXPECT_EQ(obj.x(), 0);
}

TEST_F(TransitionFixture, IterationsAndFromAndDelta) {
    int repeats = 0;
    h.p.transition.to(
        obj, {.time = 100, .props = {{"x", 10}}, .iterations = 3, .onRepeat = [&](DisplayObject) {
                  ++repeats;
              }});
    h.p.runFor(400);
    // Three passes of 100 ms have two joins between them; the end of the last pass is a
    // completion, not a repeat.
    EXPECT_EQ(repeats, 2);
    EXPECT_EQ(obj.x(), 10);

    h.p.transition.from(obj, {.time = 100, .props = {{"alpha", 0}}});
    // Unlike to, from writes its given value at once, then runs back to the value the property had
    // before, here 1.
    EXPECT_EQ(obj.alpha(), 0);
    h.p.runFor(150);
    EXPECT_EQ(obj.alpha(), 1);

    h.p.transition.to(obj, {.time = 100, .props = {{"y", 5}}, .delta = true});
    // With delta the 5 is added to the start value, which is read when the tween starts and not
    // when it is created. Moving y to 20 first therefore gives 25 instead of 5.
    obj.setY(20);
    h.p.runFor(150);
    EXPECT_EQ(obj.y(), 25);
}

TEST(Easing, StandardCurvesMeetTheirEndsAndLoopSwingsBack) {
    for (auto name : easing::names()) {
        Easing e = easing::byName(name);
        ASSERT_TRUE(e) << name;
        EXPECT_NEAR(e(0, 1000, 3, 10), 3, 1e-9) << name;
        // A loop ends back at its start value, so the check for start plus change, 3 + 10 = 13,
        // does not apply to it.
        if (name != "loop") {
            EXPECT_NEAR(e(1000, 1000, 3, 10), 13, 1e-6) << name;
        }
    }
    // An unknown name gives an empty easing that tests false, which is why the other tests assert
    // a curve before calling it.
    EXPECT_FALSE(easing::byName("noSuchCurve"));
    Easing loop = easing::loop(easing::outQuad);
    EXPECT_NEAR(loop(500, 1000, 0, 10), 10, 1e-9);
    EXPECT_NEAR(loop(1000, 1000, 0, 10), 0, 1e-9);
    // The outward half plays the inner curve at double speed: 250 of 1000 ms equals outQuad at
    // 500, which is 7.5 of 10. The peak comes at 500.
    EXPECT_NEAR(loop(250, 1000, 0, 10), easing::outQuad(500, 1000, 0, 10), 1e-9);
    EXPECT_NEAR(easing::inOutQuad(500, 1000, 0, 10), 5, 1e-9);
    EXPECT_NEAR(easing::outInQuad(500, 1000, 0, 10), 5, 1e-9);
    EXPECT_NEAR(easing::inQuad(250, 1000, 0, 16), 1, 1e-9);
}

// Values of the standard curves at known points, from their defining formulas (start 0,
// change 1, length 1).
TEST(Easing, StandardCurvesAtKnownPoints) {
    // The in-out and out-in rows follow from the simple curves at half scale: outInQuad at 0.25 is
    // half of outQuad at 0.5, 0.75 / 2 = 0.375. The back and elastic rows leave the range 0 to 1,
    // so a curve must not clamp its result.
    struct Case {
        const char* name;
        double t;
        double value;
    } cases[] = {
        {"linear", 0.3, 0.3},
        {"inQuad", 0.5, 0.25},
        {"outQuad", 0.5, 0.75},
        {"inOutQuad", 0.25, 0.125},
        {"outInQuad", 0.25, 0.375},
        {"inCubic", 0.5, 0.125},
        {"outCubic", 0.5, 0.875},
        {"inOutCubic", 0.25, 0.0625},
        {"inQuart", 0.5, 0.0625},
        {"outQuart", 0.5, 0.9375},
        {"inOutQuart", 0.75, 0.96875},
        {"inQuint", 0.5, 0.03125},
        {"outQuint", 0.5, 0.96875},
        {"inSine", 0.5, 1 - std::sqrt(0.5)},
        {"outSine", 0.5, std::sqrt(0.5)},
        {"inOutSine", 0.5, 0.5},
        {"inExpo", 0.5, 0.03125},
        {"outExpo", 0.5, 0.96875},
        {"inOutExpo", 0.25, 0.015625},
        {"inCirc", 0.5, 1 - std::sqrt(0.75)},
        {"outCirc", 0.5, std::sqrt(0.75)},
        {"inBack", 0.5, 0.25 * (2.70158 * 0.5 - 1.70158)},
        {"outBack", 0.5, 1 - 0.25 * (2.70158 * 0.5 - 1.70158)},
        {"inElastic", 0.5, -0.015625},
        {"outElastic", 0.5, 1.015625},
        {"outBounce", 0.5, 0.765625},
        {"inBounce", 0.5, 0.234375},
        {"inOutBounce", 0.25, 0.1171875},
        {"outInBounce", 0.75, 0.6171875},
    };
    for (auto& k : cases) {
        Easing e = easing::byName(k.name);
        ASSERT_TRUE(e) << k.name;
        EXPECT_NEAR(e(k.t, 1, 0, 1), k.value, 1e-9) << k.name;
        // Milliseconds, a start value and a negative change scale the same curve.
        EXPECT_NEAR(e(k.t * 400, 400, 10, -2), 10 - 2 * k.value, 1e-9) << k.name;
    }
}

// A live tween and setManually, given the same elapsed times, show the same values.
TEST(SetManually, MatchesALiveTweenForEveryEasing) {
    std::vector<std::pair<std::string, Easing>> curves;
    for (auto name : easing::names()) curves.emplace_back(name, easing::byName(name));
    curves.emplace_back("loop(inOutQuad)", easing::loop(easing::inOutQuad));
    curves.emplace_back("loop(outQuad, inQuad)", easing::loop(easing::outQuad, easing::inQuad));
    // The properties the replay drives, from the live object's start values.
    const PropList ends = {{"x", 105},     {"y", 40},     {"rotation", 90},  {"xScale", 2},
                           {"alpha", 0.2}, {"width", 30}, {"strokeWidth", 4}};
    // setManually does not read start values from the object, so these must match the live
    // rectangle when its tween starts: x and y come from setPosition below and the width from
    // newRect.
    const PropList starts = {{"x", 5},     {"y", -3},     {"rotation", 0},   {"xScale", 1},
                             {"alpha", 1}, {"width", 10}, {"strokeWidth", 0}};
    for (auto& [name, curve] : curves) {
        // A new platform for each curve keeps tweens and clock readings from one curve out of the
        // next.
        Headless h;
        auto live = h.p.display.newRect(h.p.stage.sceneLayer(), 0, 0, 10, 10);
        auto manual = h.p.display.newRect(h.p.stage.sceneLayer(), 0, 0, 10, 10);
        live.setPosition(5, -3);
        h.p.frame();
        const double created = h.p.runtime.frameTime();
        h.p.transition.to(live, {.time = 400, .delay = 100, .transition = curve, .props = ends});
        for (int i = 0; i < 40; ++i) {
            h.p.frame();
            // Elapsed time counts from creation and includes the delay, so with a delay of 100 and
            // a length of 400 the curve ends at 500.
            double elapsed = h.p.runtime.frameTime() - created;
            h.p.transition.setManually(manual,
                                       {.time = 400,
                                        .timeElapsed = elapsed,
                                        .delay = 100,
                                        .transition = curve,
                                        .props = ends},
                                       starts);
            if (elapsed <= 100) continue;  // setManually leaves the object alone then
            for (auto& [prop, end] : ends) {
                (void)end;
                EXPECT_NEAR(manual.property(prop), live.property(prop), 1e-9)
                    << name << " " << prop << " at " << elapsed;
            }
        }
    }
}

TEST(SetManually, ElapsedTimeCases) {
    Headless h;
    auto o = h.p.display.newRect(h.p.stage.sceneLayer(), 0, 0, 10, 10);
    // Elapsed time includes the delay: with delay 500, 750 is a quarter of the way and gives 25.
    // At or before the delay the object is untouched and the result is true. The result turns
    // false only beyond delay plus time, so 1000 of 1000 gives the end value and still true.
    struct Case {
        double time, delay, elapsed;
        double expectX;
        bool result;
    } cases[] = {
        {1000, 0, 250, 25, true},   {1000, 0, 1500, 100, false}, {1000, 0, 1000, 100, true},
        {1000, 500, 400, -1, true}, {1000, 500, 750, 25, true},  {1000, 500, 1600, 100, false},
        {1000, 0, 0, -1, true},     {1000, 0, -50, -1, true},    {0, 50, 50, -1, true},
        {0, 50, 51, 100, false},
    };
    for (auto& c : cases) {
        // A value outside the 0 to 100 path, so an expected -1 means that setManually wrote
        // nothing.
        o.setX(-1);
        bool r = h.p.transition.setManually(
            o, {.time = c.time, .timeElapsed = c.elapsed, .delay = c.delay, .props = {{"x", 100}}},
            {{"x", 0}});
        EXPECT_EQ(r, c.result) << c.time << "/" << c.delay << "/" << c.elapsed;
        EXPECT_NEAR(o.x(), c.expectX, 1e-9) << c.time << "/" << c.delay << "/" << c.elapsed;
    }
    // Refused keys warn and are otherwise ignored; equal start and end hold the value.
    h.p.transition.setManually(o,
                               {.time = 100,
                                .timeElapsed = 50,
                                .props = {{"x", 7}, {"alpha", 0.5}},
                                .refusedKeys = {"onComplete"}},
                               {{"x", 7}, {"alpha", 0.5}});
    EXPECT_EQ(o.x(), 7);
    EXPECT_EQ(o.alpha(), 0.5);
    // The warning names the refused key, and the values checked above show that the properties in
    // the same call were still applied.
    EXPECT_EQ(h.p.runtime.consoleLines().back(),
              "Warning: onComplete is not supported by Exact Transition");
    EXPECT_EQ(h.p.transition.count(), 0);  // nothing was scheduled
}

}  // namespace
}  // namespace tarvenon::platform
