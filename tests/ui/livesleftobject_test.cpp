/*
 * Builds rows of hearts and reads back their pictures and positions. Child order is heart order
 * and the row grows leftwards from x = 0, so the first picture in a list belongs to the rightmost
 * heart. A full heart is told from an empty one by its image path alone.
 */
#include "ui/livesleftobject.h"

#include <gtest/gtest.h>

#include "../support/appfixture.h"

namespace tarvenon::ui {
namespace {

using testing::AppFixture;

std::vector<std::string> images(const LivesLeft& row) {
    std::vector<std::string> out;
    auto hearts = row.hearts();
    for (int i = 0; i < hearts.numChildren(); ++i) out.push_back(hearts.child(i).node()->image);
    return out;
}

TEST(LivesLeft, HeartOneIsRightmostAndFullHeartsStandOnTheRight) {
    AppFixture f;
    LivesLeft row(f.p.display, f.p.stage.sceneLayer(),
                  {.height = 20, .spacing = 4, .totalLives = 4, .currentLives = 1});
    ASSERT_EQ(row.hearts().numChildren(), 4);
    for (int i = 0; i < 4; ++i) {
        auto heart = row.hearts().child(i);  // heart i + 1
        EXPECT_EQ(heart.width(), 20);
        // Each heart takes its height plus the spacing, 20 + 4 = 24, so the right edges stand at
        // 0, -24, -48 and -72.
        EXPECT_DOUBLE_EQ(heart.contentBounds().xMax, -i * 24.0);
    }
    EXPECT_EQ(images(row), (std::vector<std::string>{kHeartImage, kEmptyHeartImage,
                                                     kEmptyHeartImage, kEmptyHeartImage}));
    // The defaults: three hearts of 45, two of them full.
    LivesLeft plain(f.p.display, f.p.stage.sceneLayer());
    EXPECT_EQ(images(plain),
              (std::vector<std::string>{kHeartImage, kHeartImage, kEmptyHeartImage}));
    EXPECT_EQ(plain.hearts().child(0).height(), 45);
}

TEST(LivesLeft, CountsAtAndBeyondTheTotal) {
    AppFixture f;
    LivesLeft none(f.p.display, f.p.stage.sceneLayer(), {.currentLives = 0});
    EXPECT_EQ(images(none), std::vector<std::string>(3, kEmptyHeartImage));
    LivesLeft over(f.p.display, f.p.stage.sceneLayer(), {.currentLives = 5});
    EXPECT_EQ(images(over), std::vector<std::string>(3, kHeartImage));

    // set redraws into a fresh inner group and adds hearts on the left.
    auto before = over.hearts();
    // Four lives exceed the total of 3, so the row gains a fourth heart.
    over.set(4);
    // The old group may be dead or merely detached; either way it must no longer hang in the row.
    EXPECT_FALSE(before.isValid() && before.parent() == over.group());
    EXPECT_EQ(over.group().numChildren(), 1);
    EXPECT_EQ(images(over), std::vector<std::string>(4, kHeartImage));
    EXPECT_DOUBLE_EQ(over.hearts().child(3).contentBounds().xMax, -3 * 50.0);
    // The row keeps its four places when lives drop, so three empty hearts follow the full one.
    over.set(1);
    EXPECT_EQ(images(over), (std::vector<std::string>{kHeartImage, kEmptyHeartImage,
                                                      kEmptyHeartImage, kEmptyHeartImage}));
}

}  // namespace
}  // namespace tarvenon::ui
