/*
 * Injects touches and keys through the headless backend, runs frame() and then looks at what the
 * listeners wrote into local vectors. A listener's return value steers the rest: true takes the
 * event, false passes it to the next candidate, and a key nobody takes is handed back to the
 * backend. Touches are routed by drawing order, focus and the multitouch setting, and widgets such
 * as the scroll view build on that routing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixture.h"

namespace tarvenon::platform {
namespace {

using testing::Headless;

// The switch has no default, so a compiler can warn when a phase is added without a word for it.
// The return after it covers values outside the enumerators.
std::string phaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::began:
            return "began";
        case TouchPhase::moved:
            return "moved";
        case TouchPhase::ended:
            return "ended";
        case TouchPhase::cancelled:
            return "cancelled";
    }
    return "?";
}

TEST(Touch, TopDownToTheFirstListenerThatTakesIt) {
    Headless h;
    std::vector<std::string> got;
    auto bottom = h.p.display.newRect(h.p.stage.sceneLayer(), 50, 50, 40, 40);
    // Same place and size as bottom, from 30 to 70 on both axes. Being created later in the same
    // layer puts it on top, so it is asked first.
    auto top = h.p.display.newRect(h.p.stage.sceneLayer(), 50, 50, 40, 40);
    bottom.setTouchListener([&](const TouchEvent&) {
        got.push_back("bottom");
        return true;
    });
    top.setTouchListener([&](const TouchEvent&) {
        got.push_back("top");
        return false;  // passes it on
    });
    auto above = h.p.display.newRect(h.p.stage.aboveLayer(), 200, 200, 10, 10);
    above.setTouchListener([&](const TouchEvent&) {
        got.push_back("above");
        return true;
    });
    h.hb.touchBegan(50, 50);
    h.hb.touchBegan(200, 200, 2);
    h.p.frame();
    EXPECT_EQ(got, (std::vector<std::string>{"top", "bottom", "above"}));
    got.clear();
    top.setVisible(false);  // invisible objects take no touches
    // A new id, because the two earlier touches were never ended.
    h.hb.touchBegan(50, 50, 3);
    h.p.frame();
    EXPECT_EQ(got, (std::vector<std::string>{"bottom"}));
}

TEST(Touch, MultiTouchDeliversEveryFingerAndCanBeTurnedOff) {
    Headless h;
    std::vector<long> ids;
    auto r = h.p.display.newRect(h.p.stage.sceneLayer(), 160, 240, 320, 480);
    r.setTouchListener([&](const TouchEvent& e) {
        ids.push_back(e.id);
        return true;
    });
    EXPECT_TRUE(h.p.input.isMultitouch());
    h.hb.touchBegan(10, 10, 1);
    h.hb.touchBegan(50, 50, 2);
    h.hb.touchEnded(50, 50, 2);
    h.hb.touchEnded(10, 10, 1);
    h.p.frame();
    // Four events injected before a single frame all arrive, in order and none merged: 1 began, 2
    // began, 2 ended, 1 ended.
    EXPECT_EQ(ids, (std::vector<long>{1, 2, 2, 1}));

    ids.clear();
    // With multitouch off, a finger that lands while another is down is ignored until it lifts,
    // its moves and end included. What remains is 1 began, 1 ended and the later 2 began, hence 1,
    // 1, 2.
    h.p.input.setMultitouch(false);
    h.hb.touchBegan(10, 10, 1);
    h.hb.touchBegan(50, 50, 2);
    h.hb.touchMoved(60, 60, 2);
    h.hb.touchEnded(60, 60, 2);
    h.hb.touchEnded(10, 10, 1);
    h.hb.touchBegan(50, 50, 2);  // alone now: taken
    h.p.frame();
    EXPECT_EQ(ids, (std::vector<long>{1, 1, 2}));
}

TEST(Touch, FocusCapturesATouchWhereverItGoes) {
    Headless h;
    std::vector<std::string> got;
    auto r = h.p.display.newRect(h.p.stage.sceneLayer(), 50, 50, 20, 20);
    r.setTouchListener([&](const TouchEvent& e) {
        got.push_back("r:" + phaseName(e.phase));
        // Focus is taken for this one touch id while it begins. The move to (200, 200) leaves the
        // 20 wide square and lands on other, which would get it without the focus.
        if (e.phase == TouchPhase::began) h.p.input.setFocus(r, e.id);
        return true;
    });
    auto other = h.p.display.newRect(h.p.stage.sceneLayer(), 200, 200, 50, 50);
    other.setTouchListener([&](const TouchEvent& e) {
        got.push_back("other:" + phaseName(e.phase));
        return true;
    });
    h.hb.touchBegan(50, 50);
    h.hb.touchMoved(200, 200);
    h.hb.touchEnded(200, 200);
    h.p.frame();
    EXPECT_EQ(got, (std::vector<std::string>{"r:began", "r:moved", "r:ended"}));
    // The focus ends with the touch.
    got.clear();
    h.hb.touchBegan(200, 200);
    h.p.frame();
    EXPECT_EQ(got, (std::vector<std::string>{"other:began"}));
}

TEST(Touch, ScrollViewTakingOverSendsCancelled) {
    Headless h;
    // Centred at (160, 240) and 200 square, so its top left corner is at (60, 140). Adding the
    // button's (100, 50) gives the screen point used below.
    auto sv = h.p.widget.newScrollView(
        h.p.stage.sceneLayer(),
        {.x = 160, .y = 240, .width = 200, .height = 200, .scrollHeight = 1000});
    std::vector<std::string> got;
    int released = 0;
    auto b = h.p.widget.newButton(
        sv.content(), {.x = 100,
                       .y = 50,
                       .width = 100,
                       .height = 40,
                       .onRelease = [&](const TouchEvent&) { ++released; },
                       .onEvent = [&](const TouchEvent& e) { got.push_back(phaseName(e.phase)); }});
    // The button sits at content (160, 190).
    h.hb.touchBegan(160, 190);
    h.hb.touchMoved(160, 185);  // small: still the button's
    // 40 away from the start, against 5 before. In place of this move the button hears cancelled,
    // and the later move and end no longer reach it, so onRelease must not run.
    h.hb.touchMoved(160, 150);  // far: the scroll view takes over
    h.hb.touchMoved(160, 140);
    h.hb.touchEnded(160, 140);
    h.p.frame();
    EXPECT_EQ(got, (std::vector<std::string>{"began", "moved", "cancelled"}));
    EXPECT_EQ(released, 0);
    EXPECT_FALSE(b.isPressed());
    EXPECT_LT(sv.contentY(), 0);

    // An animated scroll back to the top, clamped at the top.
    sv.scrollToY(50, 300);
    // No frame has run since the call, so contentY() already gives the target, with 50 clamped to
    // 0, and not a position along the way.
    EXPECT_EQ(sv.contentY(), 0);
    h.p.runFor(350);
    // 350 outlasts the 300 of the animation. The content's own y is measured from the view's
    // centre, so the top of a 200 high view is at -100.
    EXPECT_NEAR(sv.content().y(), -100, 1e-9);
}

TEST(Touch, TapsAreSeparateAndNeedAShortStillTouch) {
    Headless h;
    int taps = 0, lastCount = 0;
    auto r = h.p.display.newRect(h.p.stage.sceneLayer(), 50, 50, 40, 40);
    r.setTapListener([&](const TapEvent& e) {
        ++taps;
        lastCount = e.numTaps;
        return true;
    });
    h.tap(50, 50);
    EXPECT_EQ(taps, 1);
    h.tap(52, 50);
    // The second tap is 2 units off and soon after the first, which still counts as one series.
    EXPECT_EQ(lastCount, 2);
    h.hb.touchBegan(50, 50);
    // The finger returns to its starting point, so comparing only start and end would see no
    // travel. The 15 units reached on the way are what rule out the tap.
    h.hb.touchMoved(65, 50);
    h.hb.touchEnded(50, 50);
    h.p.frame();
    EXPECT_EQ(taps, 2);  // travelled: no tap
    h.hb.touchBegan(50, 50);
    // The start is handled in a frame of its own before the clock moves, so the touch really lasts
    // 1000.
    h.p.frame();
    h.hb.advanceTime(1000);
    h.hb.touchEnded(50, 50);
    h.p.frame();
    EXPECT_EQ(taps, 2);  // too long: no tap
}

TEST(Keys, ListenersInOrderAndUnconsumedKeysGoBack) {
    Headless h;
    std::vector<std::string> got;
    h.p.input.addKeyListener([&](const KeyEvent& e) {
        got.push_back("first:" + e.keyName);
        // Only back is taken here, so second never hears it and the backend does not get it back.
        // The key a passes through both listeners and ends up unhandled.
        return e.keyName == "back";
    });
    auto second = h.p.input.addKeyListener([&](const KeyEvent& e) {
        got.push_back("second:" + e.keyName);
        return false;
    });
    h.hb.key("back");
    h.hb.key("a");
    h.p.frame();
    EXPECT_EQ(got, (std::vector<std::string>{"first:back", "first:a", "second:a"}));
    ASSERT_EQ(h.hb.unhandledKeys().size(), 1u);
    EXPECT_EQ(h.hb.unhandledKeys()[0].keyName, "a");
    h.p.input.removeKeyListener(second);
}

TEST(Keys, ListenersRemovedOrAddedDuringDispatchWaitOrStayOut) {
    Headless h;
    std::vector<std::string> got;
    KeyListenerId second;
    // The second listener's owner goes away while the first handles the key.
    auto owner = std::make_unique<std::string>("second");
    h.p.input.addKeyListener([&](const KeyEvent& e) {
        got.push_back("first:" + e.keyName);
        // Runs for the first key only, as owner is empty afterwards. Otherwise every key would add
        // another listener.
        if (owner) {
            h.p.input.removeKeyListener(second);
            owner.reset();
            // This listener outlives the call that adds it, so it may refer to the test's
            // variables but not to e.
            h.p.input.addKeyListener([&](const KeyEvent& k) {
                got.push_back("third:" + k.keyName);
                return true;
            });
        }
        return false;
    });
    // The first listener holds second by reference, so the id must be filled in before any key is
    // delivered.
    second = h.p.input.addKeyListener([&](const KeyEvent& e) {
        // Calling this after its removal would dereference the emptied owner, so a removed
        // listener must be skipped even in the pass already under way.
        got.push_back(*owner + ":" + e.keyName);
        return true;
    });
    h.hb.key("back");
    h.p.frame();
    EXPECT_EQ(got, (std::vector<std::string>{"first:back"}));
    // With second removed and third waiting for the next key, nobody takes back, and it counts as
    // unhandled.
    EXPECT_EQ(h.hb.unhandledKeys().size(), 1u);
    h.hb.key("a");
    h.p.frame();
    EXPECT_EQ(got, (std::vector<std::string>{"first:back", "first:a", "third:a"}));
}

}  // namespace
}  // namespace tarvenon::platform
