/*
 * Drives the runtime through a headless platform whose clock moves when a test runs frames or
 * advances it, so timer order and call counts are exact. Tests register callbacks that record into
 * local variables, step frames through h.p and compare the record, while h.hb plays the outside
 * world: screen changes, touches and clock values. A frame delivers touches and resizes first,
 * then timers, then frame listeners. An exception from a callback goes to the error handler or the
 * console, and the frame carries on.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fixture.h"

namespace tarvenon::platform {
namespace {

using testing::Headless;

TEST(Timers, NeverFireInsideTheCreatingCallAndAtMostOncePerFrame) {
    Headless h;
    int fired = 0;
    h.p.runtime.performWithDelay(0, [&](const TimerEvent&) { ++fired; });
    EXPECT_EQ(fired, 0);
    // A repeating timer whose period is far below a frame still fires once per frame.
    int repeats = 0;
    // The last argument is the number of runs; 0 here, like -1 in a later test, repeats without
    // end.
    h.p.runtime.performWithDelay(
        1, [&](const TimerEvent&) { ++repeats; }, 0);
    h.p.frame();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(repeats, 1);
    // A thousand 1 ms periods pass, yet the next frame makes one call. Missed periods are dropped,
    // so a stall causes no burst of callbacks.
    h.hb.advanceTime(1000);  // a long stall
    h.p.frame();
    EXPECT_EQ(repeats, 2);
    h.p.frames(3);
    EXPECT_EQ(repeats, 5);
    EXPECT_EQ(fired, 1);
}

TEST(Timers, TimerMadeByATimerWaitsForTheNextFrame) {
    Headless h;
    std::vector<std::string> order;
    h.p.runtime.performWithDelay(0, [&](const TimerEvent&) {
        order.push_back("outer");
        // The inner timer is due at once, but the frame that runs its creator must not pick it up.
        // Otherwise a zero-delay timer that re-creates itself would keep one frame looping
        // forever.
        h.p.runtime.performWithDelay(0, [&](const TimerEvent&) { order.push_back("inner"); });
    });
    h.p.frame();
    EXPECT_EQ(order, (std::vector<std::string>{"outer"}));
    h.p.frame();
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
}

TEST(Timers, SameFrameTimersFireInDueTimeThenCreationOrder) {
    Headless h;
    std::vector<int> order;
    // The tag is captured by value because the parameter is gone once add returns, long before the
    // timer fires.
    auto add = [&](double ms, int tag) {
        h.p.runtime.performWithDelay(ms,
                                     [&order, tag](const TimerEvent&) { order.push_back(tag); });
    };
    add(10, 1);
    add(5, 2);
    add(10, 3);
    add(5, 4);
    add(0, 5);
    h.p.frame();  // 16.7 ms: all are due
    // Due time sorts first: tag 5 at 0 ms, then 2 and 4 at 5 ms, then 1 and 3 at 10 ms. Equal due
    // times keep the order of creation.
    EXPECT_EQ(order, (std::vector<int>{5, 2, 4, 1, 3}));
}

TEST(Timers, IterationsPauseResumeAndCancel) {
    Headless h;
    int count = 0;
    // Runs fall due at 100, 200 and 300 ms, and e.count numbers them from 1, so count also tells
    // which run came last.
    Timer t = h.p.runtime.performWithDelay(
        100, [&](const TimerEvent& e) { count = e.count; }, 3);
    h.p.runUntil(240);  // stops on the frame at 250
    EXPECT_EQ(count, 2);
    t.pause();
    h.p.runUntil(1240);  // 1250
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(t.isPaused());
    t.resume();          // 50 ms were left: due at 1300
    h.p.runUntil(1280);  // frames at 1266.7 and 1283.3
    EXPECT_EQ(count, 2);
    h.p.frames(2);  // 1300, 1316.7
    EXPECT_EQ(count, 3);
    EXPECT_FALSE(t.isActive());  // ran out of iterations

    int forever = 0;
    Timer f = h.p.runtime.performWithDelay(
        10, [&](const TimerEvent&) { ++forever; }, -1);
    // The 10 ms period is shorter than a frame, so ten frames give ten calls, not the sixteen that
    // would fit in 167 ms.
    h.p.frames(10);
    EXPECT_EQ(forever, 10);
    f.cancel();
    h.p.frames(5);
    EXPECT_EQ(forever, 10);
    f.cancel();  // cancelling twice, or a finished timer, is harmless
    // Nothing is asserted after this: the call on a finished timer just has to return without
    // failing.
    t.resume();
}

TEST(Timers, CallbacksKeepTheirOwnStateBetweenRuns) {
    Headless h;
    std::vector<int> timerSteps, frameSteps;
    // Each lambda holds its own step, so the runtime must call the stored callable itself. Calling
    // a fresh copy each time would record 1, 1, 1.
    h.p.runtime.performWithDelay(
        10, [&, step = 0](const TimerEvent&) mutable { timerSteps.push_back(++step); }, 3);
    h.p.runtime.addFrameListener(
        [&, step = 0](const FrameEvent&) mutable { frameSteps.push_back(++step); });
    h.p.frames(4);
    EXPECT_EQ(timerSteps, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(frameSteps, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Timers, HandlesOutliveTheirPlatform) {
    // Declared outside the block so that the handle is still there when the platform, with its
    // timer pending, is destroyed. The handle must then notice that its runtime is gone.
    Timer t;
    {
        Headless h;
        t = h.p.runtime.performWithDelay(100, [](const TimerEvent&) {});
    }
    t.cancel();
    t.pause();
    EXPECT_FALSE(t.isActive());
}

TEST(FrameListeners, AddingAndRemovingDuringDispatchIsSafe) {
    Headless h;
    std::vector<std::string> calls;
    // Declared before the first listener, which captures it by reference, and filled in below
    // before any frame runs.
    FrameListenerId second;
    h.p.runtime.addFrameListener([&](const FrameEvent&) {
        calls.push_back("a");
        // True on the first run alone, since "a" was pushed just above. Removing "b" takes effect
        // within the same dispatch, so it never runs, while the added "c" waits for the second
        // frame.
        if (calls.size() == 1) {
            h.p.runtime.removeFrameListener(second);
            h.p.runtime.addFrameListener([&](const FrameEvent&) { calls.push_back("c"); });
        }
    });
    second = h.p.runtime.addFrameListener([&](const FrameEvent&) { calls.push_back("b"); });
    h.p.frame();
    h.p.frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a", "c"}));
}

// A window that shows a new area (size or insets) tells the resize listeners once, in
// their order, before the frame's timers; a frame with the same area tells nobody.
TEST(ResizeListeners, RunOnceInOrderWhenTheScreenAreaChanges) {
    Headless h;
    std::vector<std::string> calls;
    h.p.runtime.addResizeListener([&](const ResizeEvent& e) {
        calls.push_back("a " + std::to_string(static_cast<int>(e.actualContentWidth)) + "x" +
                        std::to_string(static_cast<int>(e.actualContentHeight)));
    });
    const FrameListenerId second =
        h.p.runtime.addResizeListener([&](const ResizeEvent&) { calls.push_back("b"); });
    h.p.runtime.performWithDelay(0, [&](const TimerEvent&) { calls.push_back("timer"); });
    // The starting screen is not a change, so neither resize listener has anything to report.
    h.p.frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"timer"}));

    calls.clear();
    h.hb.setScreen({320, 480, 640, 480, 0, {}});
    h.p.runtime.performWithDelay(0, [&](const TimerEvent&) { calls.push_back("timer"); });
    // The second frame shows the same area again and proves that the change is reported once.
    h.p.frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a 640x480", "b", "timer"}));

    calls.clear();
    h.p.runtime.removeResizeListener(second);
    // The size matches the previous call and just the insets differ, which still counts as a new
    // area.
    h.hb.setScreen({320, 480, 640, 480, 0, {30, 0, 20, 0}});
    h.p.frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"a 640x480"}));
}

TEST(Clocks, VirtualClocksMoveOnlyWhenTold) {
    Headless h;
    EXPECT_EQ(h.p.runtime.getTimer(), 0);
    h.p.frames(60);
    // Sixty frames of 1000/60 ms add up to 1000, apart from rounding in the sum.
    EXPECT_NEAR(h.p.runtime.getTimer(), 1000, 1e-9);
    h.hb.setProcessorSeconds(2.5);
    EXPECT_EQ(h.p.runtime.processorTime(), 2.5);
    double cal = h.p.runtime.calendarTime();
    h.hb.setCalendarSeconds(cal + 86400);
    EXPECT_NEAR(h.p.runtime.calendarTime(), cal + 86400, 1e-6);
}

TEST(ErrorBoundary, EachDispatchReachesTheHandlerOnceAndTheLoopGoesOn) {
    Headless h;
    std::vector<ErrorEvent> errors;
    h.p.runtime.setUnhandledErrorHandler([&](const ErrorEvent& e) { errors.push_back(e); });

    h.p.runtime.performWithDelay(0, [](const TimerEvent&) { throw std::runtime_error("timer!"); });
    int frames = 0;
    bool thrown = false;
    h.p.runtime.addFrameListener([&](const FrameEvent&) {
        ++frames;
        // Throws on the first frame only, but counts them all: reaching 5 shows that a listener
        // that threw stays registered.
        if (!thrown) {
            thrown = true;
            throw std::runtime_error("frame!");
        }
    });
    auto r = h.p.display.newRect(h.p.stage.sceneLayer(), 100, 100, 50, 50);
    r.setTouchListener([](const TouchEvent&) -> bool { throw std::runtime_error("touch!"); });
    int later = 0;
    h.p.runtime.performWithDelay(50, [&](const TimerEvent&) { ++later; });

    h.hb.touchBegan(100, 100);
    h.p.frames(5);

    // The order follows the frame: the touch on the rect's centre, then the zero-delay timer, then
    // the frame listener. The 50 ms timer still runs within the five frames, about 83 ms.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].errorMessage, "touch!");
    EXPECT_EQ(errors[0].source, "touch");
    EXPECT_EQ(errors[1].errorMessage, "timer!");
    EXPECT_EQ(errors[2].errorMessage, "frame!");
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(later, 1);

    // A finalize listener that throws does not stop the removal.
    auto g = h.p.display.newGroup(h.p.stage.sceneLayer());
    auto inner = h.p.display.newRect(g, 0, 0, 1, 1);
    inner.setFinalizeListener([] { throw std::runtime_error("finalize!"); });
    g.removeSelf();
    EXPECT_FALSE(inner.isValid());
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[3].errorMessage, "finalize!");
    EXPECT_EQ(errors[3].source, "finalize");
}

TEST(ErrorBoundary, AThrowingHandlerOrNoHandlerOnlyLogs) {
    Headless h;
    h.p.runtime.performWithDelay(0, [](const TimerEvent&) { throw std::runtime_error("lost"); });
    h.p.frame();
    // Stops the test here if nothing was logged, because back() on an empty list is undefined.
    ASSERT_FALSE(h.p.runtime.consoleLines().empty());
    EXPECT_NE(h.p.runtime.consoleLines().back().find("lost"), std::string::npos);

    h.p.runtime.setUnhandledErrorHandler(
        [](const ErrorEvent&) { throw std::runtime_error("handler broke"); });
    h.p.runtime.performWithDelay(0, [](const TimerEvent&) { throw std::runtime_error("again"); });
    EXPECT_NO_THROW(h.p.frame());
    // The handler's own exception is caught as well, and its message becomes the last console
    // line.
    EXPECT_NE(h.p.runtime.consoleLines().back().find("handler broke"), std::string::npos);
}

TEST(Console, LinesReachTheBackendAndStayReadable) {
    Headless h;
    h.p.runtime.print("hello");
    EXPECT_EQ(h.p.runtime.consoleLines().back(), "hello");
    EXPECT_EQ(h.hb.consoleLines().back(), "hello");
}

TEST(Platforms, TwoCoexist) {
    Headless a, b;
    int fa = 0, fb = 0;
    a.p.runtime.performWithDelay(0, [&](const TimerEvent&) { ++fa; });
    b.p.runtime.performWithDelay(0, [&](const TimerEvent&) { ++fb; });
    // Only the first platform runs a frame, so the second one's due timer stays unfired unless the
    // two share state.
    a.p.frame();
    EXPECT_EQ(fa, 1);
    EXPECT_EQ(fb, 0);
    EXPECT_NE(a.p.files.documentsFolder(), b.p.files.documentsFolder());
}

}  // namespace
}  // namespace tarvenon::platform
