// The crowns and points counters: their amounts, the points cross-fade and their emblems.

#include <gtest/gtest.h>

#include "../support/appfixture.h"
#include "ui/crownsobject.h"
#include "ui/pointsobject.h"

namespace tarvenon::ui {
namespace {

using testing::AppFixture;
using testing::findAllByName;

TEST(Counters, ShowTenUntilSetAndKeepTheLastAmount) {
    AppFixture f;
    f.start();
    auto parent = f.p.display.newGroup(f.p.stage.sceneLayer());
    for (const char* item : {"crowns", "points"}) {
        auto c = newCounter(f.app.ui(), parent, item);
        EXPECT_EQ(c->amountText().text(), "10") << item;
        EXPECT_DOUBLE_EQ(c->amountText().x(), 45 + 12) << item;
        c->setAndShake(11);
        EXPECT_EQ(c->amountText().text(), "11") << item;
        EXPECT_EQ(c->amountNumber(), 11) << item;
        c->set(std::string("7 crowns"));
        EXPECT_EQ(Counter::format(c->getAmount()), "7 crowns") << item;
        EXPECT_EQ(c->amountNumber(), 0) << item;
    }
}

TEST(Counters, PointsCrossFadeLeavesOnlyTheNewestText) {
    AppFixture f;
    f.start();
    auto parent = f.p.display.newGroup(f.p.stage.sceneLayer());
    PointsObject points(f.app.ui(), parent, {.amount = 5LL});
    points.set(6);
    f.p.runFor(300);
    points.set(7);
    EXPECT_EQ(findAllByName(points.group(), "amount").size(), 3u);
    f.p.runFor(1000);
    auto texts = findAllByName(points.group(), "amount");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text(), "7");
    EXPECT_NEAR(texts[0].alpha(), 1, 1e-6);
    // setAndShake steps at once, one by one.
    for (int i = 0; i < 3; ++i) points.setAndShake(points.amountNumber() + 1);
    EXPECT_EQ(points.amountText().text(), "10");
    EXPECT_EQ(findAllByName(points.group(), "amount").size(), 1u);
    EXPECT_DOUBLE_EQ(points.getWidthIfItHadThisText("123"),
                     f.p.display.measureText(f.app.readableTextGameFont, 16, "123") + 12 + 45);
}

TEST(Counters, EmblemsLoopAndPauseOnlyThemselves) {
    AppFixture f;
    f.start();
    auto parent = f.p.display.newGroup(f.p.stage.sceneLayer());
    CrownsObject a(f.app.ui(), parent), b(f.app.ui(), parent);
    PointsObject points(f.app.ui(), parent, {.height = 40});
    EXPECT_DOUBLE_EQ(a.emblem().rotation(), -5);
    f.p.runFor(700);  // half a pulse: the disc at its smallest
    EXPECT_NEAR(points.emblem().xScale(), 0.195, 0.05);
    f.p.runFor(200);  // half a rock: the crown at the far side
    EXPECT_NEAR(a.emblem().rotation(), 5, 0.5);
    a.pause();
    const double held = a.emblem().rotation();
    f.p.runFor(400);
    EXPECT_DOUBLE_EQ(a.emblem().rotation(), held);
    EXPECT_NE(b.emblem().rotation(), held);
    a.resume();
    f.p.runFor(400);
    EXPECT_NE(a.emblem().rotation(), held);
    // The disc: purple outer ring of half the height, white inner of half that.
    auto outer = points.emblem().child(0);
    EXPECT_DOUBLE_EQ(outer.radius(), 20);
    EXPECT_DOUBLE_EQ(points.emblem().child(1).radius(), 10);
}

}  // namespace
}  // namespace tarvenon::ui
