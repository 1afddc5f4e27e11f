// The spinner of a search: made at its size and place, turning until stopped and on from
// where it stopped; the quick-match panel's spinner is one, hidden and still until a search.

#include "online/loadingicon.h"

#include <gtest/gtest.h>

#include "support/appfixture.h"

namespace tarvenon::online {
namespace {

TEST(LoadingIcon, TurnsUntilStoppedAndGoesOnFromWhereItStopped) {
    testing::AppFixture f;
    f.start();
    auto parent = f.p.display.newGroup(f.p.stage.aboveLayer());
    LoadingIcon plain = LoadingIcon::create(f.app.ui(), parent);
    EXPECT_DOUBLE_EQ(plain.image().width(), 30);
    EXPECT_DOUBLE_EQ(plain.group().x(), f.app.screenCX);
    EXPECT_DOUBLE_EQ(plain.group().y(), f.app.screenCY);
    LoadingIcon icon = LoadingIcon::create(f.app.ui(), parent, {.size = 50, .x = 10, .y = 20});
    EXPECT_DOUBLE_EQ(icon.image().width(), 50);
    EXPECT_DOUBLE_EQ(icon.group().x(), 10);
    EXPECT_DOUBLE_EQ(icon.group().y(), 20);

    EXPECT_TRUE(icon.isTurning());
    f.p.runFor(600);
    const double turned = icon.image().rotation();
    EXPECT_NE(turned, 0);
    icon.stop();
    EXPECT_FALSE(icon.isTurning());
    f.p.runFor(600);
    EXPECT_DOUBLE_EQ(icon.image().rotation(), turned);
    icon.start();
    f.p.runFor(300);
    EXPECT_NE(icon.image().rotation(), turned);
    // Round after round, for ever.
    f.p.runFor(10000);
    const double later = plain.image().rotation();
    f.p.runFor(200);
    EXPECT_NE(plain.image().rotation(), later);

    // The panel's spinner is a loading icon: hidden and still until a search turns it.
    auto& panel = *f.app.multiplayerModule;
    EXPECT_FALSE(panel.spinner().group().isVisible());
    EXPECT_FALSE(panel.spinner().isTurning());
    panel.showQuickMatchUI();
    panel.startQuickMatchSearch();
    EXPECT_TRUE(panel.spinner().group().isVisible());
    EXPECT_TRUE(panel.spinner().isTurning());
}

}  // namespace
}  // namespace tarvenon::online
