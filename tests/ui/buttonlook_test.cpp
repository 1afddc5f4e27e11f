/*
 * Checks the shadows, elevation and touch ripple that MaterialDesignButtons adds to a platform
 * button, on a headless backend. Touches are put in through the backend and handled when a frame
 * runs, which is why each touch call is followed by frame(); runFor() carries the animations on.
 * The tests read the result from the children of the button's view, among them the shadow layers,
 * the face and the ripple, and from the ripple's fill effect parameters. Layout checks make sure
 * that the shadows do not count in the button's reported size.
 */
#include "ui/buttonlook.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace tarvenon::ui {
namespace {

using platform::Button;
using platform::TouchEvent;
using platform::TouchPhase;

// The members are built in this order because hb and look both need p. The button from make() is
// centred on (160, 240), so its face spans 110 to 210 across and 220 to 260 down. Its listener
// writes into events, so the fixture must stay in place while the button is in use.
struct LookFixture {
    platform::Platform p{std::make_unique<platform::HeadlessBackend>()};
    platform::HeadlessBackend& hb = p.backendAs<platform::HeadlessBackend>();
    MaterialDesignButtons look{p};
    std::vector<TouchPhase> events;

    Button make(LookOptions o = {},
                platform::ButtonShape shape = platform::ButtonShape::roundedRect) {
        return look.newButton(
            p.stage.sceneLayer(),
            {.x = 160,
             .y = 240,
             .width = 100,
             .height = 40,
             .shape = shape,
             .cornerRadius = 20,
             .label = "Go",
             .onEvent = [this](const TouchEvent& e) { events.push_back(e.phase); }},
            o);
    }
};

TEST(ButtonLook, ElevationIsClampedWithAWarning) {
    LookFixture f;
    Button b = f.make();
    EXPECT_EQ(f.look.z(b), 3);
    auto s1 = MaterialDesignButtons::kShadow1Name;
    // Looks among the view's direct children and gives an empty object when no name matches.
    auto layer = [&](const char* name) {
        for (int i = 0; i < b.view().numChildren(); ++i)
            if (b.view().child(i).name() == name) return b.view().child(i);
        return platform::DisplayObject();
    };
    EXPECT_NEAR(layer(s1).child(0).alpha(), 0.23, 1e-9);
    EXPECT_NEAR(layer(MaterialDesignButtons::kShadow2Name).child(0).alpha(), 0.55, 1e-9);
    // The scale is 0.95 at z 3 and 0.8 at z 0 further down, a difference of 0.05 for each step of
    // z.
    EXPECT_NEAR(layer(s1).xScale(), 0.95, 1e-9);
    f.look.setZ(b, 9);
    EXPECT_EQ(f.look.z(b), 7);
    const auto& lines = f.p.runtime.consoleLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "Warning: material design buttons can only have a z value from 0 to 7. You tried "
              "to set the z value to 9");
    EXPECT_NEAR(layer(MaterialDesignButtons::kShadow2Name).child(0).alpha(), 0.75, 1e-9);
    f.look.setZ(b, -1);
    EXPECT_EQ(f.look.z(b), 0);
    EXPECT_NEAR(layer(s1).xScale(), 0.8, 1e-9);
}

TEST(ButtonLook, ShadowsSitBehindTheFaceAndTakeNoTouches) {
    LookFixture f;
    Button b = f.make();
    auto view = b.view();
    // Children are drawn in order, so the shadows at 0 and 1 lie behind the face at 2, and the
    // ripple, being last, lies over the rest.
    EXPECT_EQ(view.child(0).name(), MaterialDesignButtons::kShadow2Name);
    EXPECT_EQ(view.child(1).name(), MaterialDesignButtons::kShadow1Name);
    EXPECT_EQ(view.child(2), b.face());
    EXPECT_EQ(view.child(view.numChildren() - 1), MaterialDesignButtons::ripple(b));
    EXPECT_EQ(MaterialDesignButtons::shape(b).width(), 100);
    // The shadows make what is drawn about twice as large as the face.
    EXPECT_GT(view.child(1).width(), 150);

    // Inside the shadow but outside the face: nothing; nor a finger lifted over the face
    // that began elsewhere.
    f.hb.touchBegan(160 + 70, 240);
    f.p.frame();
    f.hb.touchEnded(160 + 70, 240);
    f.p.frame();
    f.hb.touchBegan(20, 20);
    f.p.frame();
    f.hb.touchMoved(160, 240);
    f.p.frame();
    f.hb.touchEnded(160, 240);
    f.p.frame();
    EXPECT_TRUE(f.events.empty());
    f.hb.touchBegan(160, 240);
    f.p.frame();
    f.hb.touchEnded(160, 240);
    f.p.frame();
    EXPECT_EQ(f.events, (std::vector<TouchPhase>{TouchPhase::began, TouchPhase::ended}));

    // The second layer's element drops by 5.3 after 15 ms.
    EXPECT_NEAR(view.child(0).child(0).y(), 5.3, 1e-9);

    LookFixture g;
    Button flat = g.make({.hideShadow = true});
    EXPECT_EQ(flat.view().child(0), flat.face());
    g.look.setZ(flat, 5);  // nothing to restyle
}

// Callers lay buttons out by what the button reports: the face, not the shadows around it.
TEST(ButtonLook, AButtonReportsItsFaceBoundsAsItsOwn) {
    struct Case {
        const char* name;
        platform::ButtonShape shape;
        LookOptions look;
        double width, height;
    };
    // The radius of 30 passed below counts for the circle alone, which measures 2 * 30 = 60 both
    // ways and ignores the width of 100 and height of 40.
    for (const Case& c : {Case{"rounded", platform::ButtonShape::roundedRect, {}, 100, 40},
                          Case{"rect", platform::ButtonShape::rect, {}, 100, 40},
                          Case{"no fade", platform::ButtonShape::rect, {.noFade = true}, 100, 40},
                          Case{"flat", platform::ButtonShape::rect, {.hideShadow = true}, 100, 40},
                          Case{"circle", platform::ButtonShape::circle, {}, 60, 60}}) {
        SCOPED_TRACE(c.name);
        LookFixture f;
        Button b = f.look.newButton(f.p.stage.sceneLayer(),
                                    {.x = 160,
                                     .y = 240,
                                     .width = 100,
                                     .height = 40,
                                     .shape = c.shape,
                                     .radius = 30,
                                     .label = "Go"},
                                    c.look);
        f.p.runFor(50);  // the second shadow has dropped
        const platform::Bounds face = b.face().contentBounds(), all = b.view().contentBounds();
        EXPECT_DOUBLE_EQ(all.xMin, face.xMin);
        EXPECT_DOUBLE_EQ(all.yMin, face.yMin);
        EXPECT_DOUBLE_EQ(all.xMax, face.xMax);
        EXPECT_DOUBLE_EQ(all.yMax, face.yMax);
        EXPECT_DOUBLE_EQ(b.view().width(), c.width);
        EXPECT_DOUBLE_EQ(b.view().height(), c.height);
    }

    // A list of buttons in a scroll view ends at the last face.
    LookFixture f;
    platform::ScrollView list =
        f.p.widget.newScrollView(f.p.stage.sceneLayer(), {.x = 160, .y = 240, .height = 100});
    for (int i = 0; i < 5; ++i)
        list.insert(f.look.newButton(list.content(), {.x = 150, .y = 25.0 + 50 * i}).view());
    f.p.runFor(50);
    list.scrollToY(-1e6);
    // The faces are centred at 25, 75, 125, 175 and 225, and the last reaches 20 further, to 245.
    // In a view 100 high the content can move up by 145, so contentY stops at -145 although far
    // more was asked for. Shadows counted in would make the content longer.
    EXPECT_DOUBLE_EQ(list.contentY(), 100 - (25 + 50 * 4 + 20));
}

TEST(ButtonLook, RippleFollowsTheFingerAndIsGone600msAfterRelease) {
    LookFixture f;
    Button b = f.make();
    auto ripple = MaterialDesignButtons::ripple(b);
    EXPECT_EQ(ripple.alpha(), 0);
    f.hb.touchBegan(170, 245);
    f.p.frame();
    // The parameters are the button's centre minus the finger: 160 - 170 = -10 and 240 - 245 = -5.
    EXPECT_NEAR(ripple.fillEffectParam("xY.x"), -10, 1e-9);
    EXPECT_NEAR(ripple.fillEffectParam("xY.y"), -5, 1e-9);
    f.p.runFor(500);
    EXPECT_GT(ripple.alpha(), 0);
    EXPECT_GT(ripple.fillEffectParam("circleRadius"), 0);
    f.hb.touchMoved(180, 245);
    f.p.frame();
    // The finger is now 20 right of the centre, but after one frame the ripple has gone only half
    // of the way from -10 to -20.
    EXPECT_NEAR(ripple.fillEffectParam("xY.x"), -15, 1e-9);
    f.hb.touchEnded(180, 245);
    f.p.frame();
    const double atRelease = ripple.fillEffectParam("circleRadius");
    // At 200 ms after the release the ripple still shows; the next 450 ms bring it to about 650,
    // past the end of the animation.
    f.p.runFor(200);
    EXPECT_GT(ripple.alpha(), 0);
    f.p.runFor(450);
    EXPECT_EQ(ripple.alpha(), 0);
    EXPECT_GT(ripple.fillEffectParam("circleRadius"), atRelease + 5);  // swept on release

    // A press during the release animation starts over from nothing at the new point.
    f.hb.touchBegan(150, 240);
    f.p.frame();
    f.hb.touchEnded(150, 240);
    f.p.frame();
    f.p.runFor(100);
    f.hb.touchBegan(140, 240);
    f.p.frame();
    // The full offset of 160 - 140 = 20 at once, not a point on the way from the last press.
    EXPECT_NEAR(ripple.fillEffectParam("xY.x"), 20, 1e-9);
    EXPECT_LT(ripple.fillEffectParam("circleRadius"), 1);
}

}  // namespace
}  // namespace tarvenon::ui

namespace tarvenon::ui {
namespace {

TEST(ButtonLook, CancelledPressFadesTheRippleWithoutARelease) {
    LookFixture f;
    int presses = 0, releases = 0;
    Button b = f.look.newButton(f.p.stage.sceneLayer(),
                                {.x = 160,
                                 .y = 240,
                                 .width = 100,
                                 .height = 40,
                                 .onPress = [&](const TouchEvent&) { ++presses; },
                                 .onRelease = [&](const TouchEvent&) { ++releases; }});
    auto ripple = MaterialDesignButtons::ripple(b);
    f.hb.touchBegan(160, 240);
    f.p.frame();
    f.p.runFor(500);
    const double radius = ripple.fillEffectParam("circleRadius");
    EXPECT_EQ(presses, 1);
    // Something else takes the touch over, as a scroll view does.
    auto taker = f.p.display.newRect(f.p.stage.sceneLayer(), 0, 0, 1, 1);
    // Pointer 1 is the finger pressed above; giving it to another object cancels the press instead
    // of ending it, so onRelease stays silent.
    f.p.input.takeOver(taker, 1, 160, 240);
    f.p.frame();
    EXPECT_NEAR(ripple.fillEffectParam("circleRadius"), radius, 1e-9);  // stops growing
    // Long enough for the fade after a cancel, which is shorter than the 600 ms that follow a
    // release.
    f.p.runFor(320);
    EXPECT_EQ(ripple.alpha(), 0);
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(f.p.input.focus(1), taker);  // the touch stays with the one that took it
    EXPECT_FALSE(b.isPressed());
}

}  // namespace
}  // namespace tarvenon::ui
