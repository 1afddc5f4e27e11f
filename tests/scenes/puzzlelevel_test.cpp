/*
 * Opens the puzzle level screen through the shared mode fixture and checks that it is still a
 * placeholder: title, notice and empty lists are drawn, but of the controls tried only Back
 * answers. The first test reads the looks, then taps the covered widgets, then leaves through
 * Back; that comes last because it removes the scene the other checks read. The second opens the
 * screen on a locked level and reads its label and colours.
 */
#include "scenes/puzzlelevel.h"

#include <gtest/gtest.h>

#include "modefixture.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
namespace {

using testing::countTexts;
using testing::ModeScreenFixture;

TEST(PuzzleLevel, EverythingButBackIsCoveredAndDisabled) {
    ModeScreenFixture s(ui::kPuzzleLevelScene);
    s.open();
    auto& pz = s.screen<PuzzleLevelScene>();
    EXPECT_EQ(pz.panel().title.text(), "Puzzle Mode");
    EXPECT_EQ(countTexts(pz.view(), "Under development.\n\nPuzzle mode coming soon."), 1);
    EXPECT_EQ(countTexts(pz.lists().logs().content(), "No log data."), 1);
    EXPECT_EQ(countTexts(pz.lists().highscores().content(), "No highscore data."), 1);
    const auto& row = pz.bottomRow();
    EXPECT_EQ(row.start.label(), "Start");
    for (const auto& b : {row.start, row.scores, pz.attemptButton()}) {
        EXPECT_FALSE(b.isEnabled()) << b.label();
        EXPECT_DOUBLE_EQ(b.view().alpha(), 0.5) << b.label();
    }
    // Back lies above the cover, in the middle of the bottom row.
    EXPECT_GT(row.back.view().indexInParent(), pz.cover().indexInParent());
    EXPECT_DOUBLE_EQ(row.back.view().x(), s.f.app.screenCX);

    // Touches on Start (beside Back, which now stands over its middle), Scores and the lists
    // reach nothing.
    const auto start = row.start.face().contentBounds();
    // The tap lands 10 units inside the right edge of Start, at half its height. A tap at the
    // centre would hit Back and close the screen.
    s.f.tap(start.xMax - 10, (start.yMin + start.yMax) / 2);
    for (auto target : {row.scores.face(), pz.lists().logs().view()}) s.f.tapObject(target);
    s.f.p.runFor(450);
    EXPECT_TRUE(s.isOpen());
    EXPECT_TRUE(s.games.empty());
    EXPECT_TRUE(s.f.p.native.alertHistory().empty());

    s.pressAndWait(row.back);
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(s.f.p.composer.getScene(ui::kPuzzleLevelScene), nullptr);
}

TEST(PuzzleLevel, ALockedLevelShowsTheLockedLook) {
    ModeScreenFixture s(ui::kPuzzleLevelScene);
    s.open(8);
    auto& pz = s.screen<PuzzleLevelScene>();
    EXPECT_EQ(pz.levelChosen(), 8);
    EXPECT_EQ(pz.bottomRow().start.label(), "Locked");
    EXPECT_FLOAT_EQ(pz.panel().panel.fillColor().r, 0.025f);
    EXPECT_FLOAT_EQ(pz.panel().title.fillColor().b, 0.98f);
}

}  // namespace
}  // namespace tarvenon::scenes
