/*
 * Checks two helpers that scenes share. settingInt reads a stored setting as an int and gives a
 * fallback when the value is missing, of another type or out of range; flyIn animates a widget
 * from a start look to its final place. Both tests run tables of cases against a started app, and
 * the last check of the first one uses an app without settings.
 */
#include "scenes/scenehelpers.h"

#include <gtest/gtest.h>

#include <optional>

#include "game/gamesettings.h"
#include "support/appfixture.h"
#include "support/headlessapp.h"

namespace tarvenon::scenes {
namespace {

using testing::AppFixture;

TEST(SceneHelpers, SettingsReadAsIntsOrTheFallbackOutsideTheirRange) {
    AppFixture f;
    f.start();
    // Fractions are cut, so 7.9 reads as 7. Text and booleans are not converted, even when they
    // look like numbers. 4294967297 is 2^32 + 1: narrowed to 32 bits it would become 1 and pass
    // the range, so the range has to be tested before narrowing.
    const struct {
        nlohmann::json stored;
        int read;
    } cases[] = {
        {5, 5},
        {1, 1},
        {9, 9},
        {7.9, 7},
        {0, 3},
        {10, 3},
        {-1e30, 3},
        {"5", 3},
        {true, 3},
        {nullptr, 3},
        {nlohmann::json(4294967297LL), 3},
    };
    for (const auto& c : cases) {
        f.app.gameSettings->setData("someNumber", c.stored);
        EXPECT_EQ(settingInt(f.app.sceneContext(), "someNumber", 3, 1, 9), c.read)
            << c.stored.dump();
    }
    EXPECT_EQ(settingInt(f.app.sceneContext(), "neverStored", 4), 4);
    // Without a range any int is kept.
    f.app.gameSettings->setData("someNumber", -40);
    EXPECT_EQ(settingInt(f.app.sceneContext(), "someNumber", 4), -40);

    testing::HeadlessApp bare;  // no settings at all
    EXPECT_EQ(settingInt(bare.sceneContext(), "someNumber", 4), 4);
}

TEST(SceneHelpers, FlyInGrowsAndFadesInFromItsStartToItsPlace) {
    AppFixture f;
    f.start();
    // start and end count only where the case sets from or to; otherwise the widget's position
    // just before the call is expected.
    const struct {
        const char* name;
        FlyIn how;
        platform::Point start, end;
        bool visible;
    } cases[] = {
        {"moves",
         {.from = platform::Point{10, 20},
          .to = platform::Point{100, 200},
          .fromScale = 0.5,
          .toScale = 2,
          .time = 500,
          .delay = 100},
         {10, 20},
         {100, 200},
         true},
        {"stays where it stands, unseen",
         {.time = 300, .visible = false},
         {30, 40},
         {30, 40},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = f.p.display.newRect(f.p.stage.sceneLayer(), 30, 40, 10, 10);
        // A transition under way is cancelled, not left to pull the widget elsewhere.
        f.p.transition.to(o, {.time = 5000, .props = {{"x", 999}, {"alpha", 0.2}}});
        f.p.frames(2);
        // Two frames of the long transition have already moved x off 30, so the position is read
        // here and not taken from the table.
        const platform::Point before{o.x(), o.y()};
        flyIn(f.app.sceneContext(), o, c.how);
        const platform::Point start = c.how.from ? c.start : before;
        EXPECT_DOUBLE_EQ(o.x(), start.x);
        EXPECT_DOUBLE_EQ(o.y(), start.y);
        EXPECT_DOUBLE_EQ(o.xScale(), c.how.fromScale);
        EXPECT_DOUBLE_EQ(o.alpha(), 0);
        EXPECT_EQ(o.isVisible(), c.visible);

        // This is 650 ms for the first case, far short of the old transition's 5000 ms. Had that
        // one survived, it would still be pulling x and alpha here.
        f.p.runFor(c.how.delay + c.how.time + 50);
        EXPECT_DOUBLE_EQ(o.x(), c.how.to ? c.end.x : before.x);
        EXPECT_DOUBLE_EQ(o.y(), c.how.to ? c.end.y : before.y);
        EXPECT_DOUBLE_EQ(o.xScale(), c.how.toScale);
        EXPECT_DOUBLE_EQ(o.yScale(), c.how.toScale);
        EXPECT_DOUBLE_EQ(o.alpha(), 1);
        // Visibility is separate from alpha: a widget flown in unseen ends at alpha 1 and stays
        // hidden.
        EXPECT_EQ(o.isVisible(), c.visible);
        o.removeSelf();
    }
}

}  // namespace
}  // namespace tarvenon::scenes
