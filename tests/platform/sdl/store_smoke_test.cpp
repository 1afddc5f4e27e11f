// The store page drawn through the SDL backend: the counters' emblems and the store panel's
// cards reach the picture.

#include <gtest/gtest.h>

#include "scenes/menu.h"
#include "sdlappfixture.h"
#include "ui/scenenames.h"

namespace tarvenon {
namespace {

double brightness(platform::Color c) {
    return (c.r + c.g + c.b) / 3;
}

TEST(StoreSmoke, TheStorePageDrawsItsCountersAndCards) {
    testing::SdlApp s("tarvenon-store-shot-");
    auto& p = s.p();
    auto& app = *s.app;
    app.hideEconomy = false;
    app.currentScreen = ui::MenuPage::start;
    app.analytics->gotoSceneTracked(ui::kMenuScene);
    p.runFor(700);
    auto* menu = dynamic_cast<scenes::MenuScene*>(p.composer.getScene(ui::kMenuScene));
    ASSERT_NE(menu, nullptr);
    menu->switchPage(ui::MenuPage::store);
    // The rising pieces behind the menu fall at random places; keep them off the samples.
    menu->fallingPieces().setVisible(false);
    const auto& frame = s.capture(2500, "sdl_menu_store.png");
    auto panel = menu->storePanel();
    ASSERT_TRUE(panel);

    // The crown and the points disc are drawn where their counters stand.
    for (ui::Counter* c : {&menu->crownsCounter(), &menu->pointsCounter()}) {
        auto b = c->emblem().contentBounds();
        EXPECT_GT(brightness(s.pixelAt(frame, (b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2)), 0.1);
    }
    // A card's translucent face is lighter than the black gap between two cards.
    const auto& rows = panel->rows();
    ASSERT_GE(rows.size(), 3u);
    auto card = rows[1]->group.contentBounds();
    auto next = rows[2]->group.contentBounds();
    const double x = (card.xMin + card.xMax) / 2 + 40;
    EXPECT_GT(brightness(s.pixelAt(frame, x, card.yMax - 10)),
              brightness(s.pixelAt(frame, x, (card.yMax + next.yMin) / 2)) + 0.03);
}

}  // namespace
}  // namespace tarvenon
