/*
 * Answers the game scene's questions from plain values, with no display involved. The caller
 * passes in measurements, mode names, levels and flags and gets back a position, a text or the
 * next step to take. ComputerPacing alone remembers something between calls: its counter moves on
 * with due() and starts over when a step runs.
 */
#include "scenes/gamesteps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/unlockables.h"
#include "game/gamemodel.h"

namespace tarvenon::scenes {

// With the default input but 12 squares, the board is 480 high and its top would lie at -12. It is
// pushed down to 80, which puts the bottom at 560, 120 past the limit of 440. Each square then
// loses 10, so the result is size 30 with the centre at 260.
BoardFit fitBoard(const BoardFitInput& in) {
    const int n = in.squares;
    double s = in.squareSize;
    double wantedY = in.screenCY - 0.025 * in.screenAH;
    const double topLimit = in.screenT + in.topMargin;
    const double bottomLimit = in.screenB - in.bottomMargin;

    double h = n * s;
    if (wantedY - h / 2 < topLimit) {
        wantedY += topLimit - (wantedY - h / 2);
    }
    if (wantedY + h / 2 > bottomLimit) {
        const double top = wantedY - h / 2;
        const double d = bottomLimit - (wantedY + h / 2);
        // d is negative here, so floor rounds the shrink up: 10 too many over 8 squares gives
        // -1.25, hence -2 a square. Rounding towards zero would leave the bottom over the margin.
        s += std::floor(d / n);
        h = n * s;
        // The top edge stays where it is (on the margin when the first step moved it).
        wantedY = top + h / 2;
    }
    return {s, wantedY};
}

BoardSetUp chooseBoardSetUp(bool tutorial, const std::string& mode, bool hasCustomLevel,
                            int playerNum) {
    if (tutorial) return BoardSetUp::tutorial;
    if (hasCustomLevel) return BoardSetUp::custom;
    if (mode == game::gamemode::classic || playerNum == 2) return BoardSetUp::standard;
    return BoardSetUp::rotated;
}

std::string controllerType(int control) {
    if (control == 0) return "local";
    if (control > 0 && control < 10) return "ai";
    return "NaN";
}

std::string campaignClockText(int seconds) {
    if (seconds <= 0) {
        return "00:00";
    }
    const int m = seconds / 60;
    const int s = seconds - 60 * m;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", m, s);
    return buf;
}

ClockTick campaignClockTick(const std::string& mode, int time) {
    return {mode == game::gamemode::classic, time + 1};
}

CampaignStanding campaignStandingAfter(CampaignStanding before, bool won) {
    if (won) {
        before.level += 1;
    } else {
        before.lives -= 1;
    }
    return before;
}

bool ComputerPacing::due() {
    // After a wait of 2.5 the frames find the counter at 0, 1, 2 and then 3, so the fourth frame
    // runs the step.
    if (counter_ >= wait_) {
        counter_ = 0;
        return true;
    }
    ++counter_;
    return false;
}

EndTimeline EndTimeline::forCoolDown(double cd) {
    const double landing = 70 * cd;
    return {landing + 50, landing + 1000, landing + 1500};
}

std::string resultTitle(bool won, bool campaign) {
    if (won) return campaign ? "Complete!" : "You Win!";
    return campaign ? "Failure!" : "You Lose!";
}

double bannerRestY(double screenT, double screenCY, double stripTop, double halfHeight) {
    // The outer max wins when the two limits conflict: the banner may then reach into the strip
    // but stays on the screen.
    return std::max(screenT + halfHeight,
                    std::min(0.35 * (screenT + screenCY), stripTop - halfHeight - 2));
}

ExitDialog chooseExitDialog(bool roomOnline, const std::string& mode) {
    // An online game is never a single-player one, whatever became of its connection.
    if (roomOnline || mode == game::gamemode::online) {
        return ExitDialog::onlineQuit;
    }
    if (mode == game::gamemode::classic) {
        return ExitDialog::classicPause;
    }
    if (mode == game::gamemode::sandbox) {
        return ExitDialog::sandboxQuit;
    }
    return ExitDialog::gameQuit;
}

CampaignNext chooseCampaignNext(bool won, int level, int diff, const UnlockFlags& f) {
    using K = CampaignNext::Kind;
    if (!won) {
        return {K::levelIntro, {}};
    }
    if (level >= 7) {
        return {K::campaignComplete, {}};
    }
    namespace key = data::unlockkey;
    // One card is granted per win, in this order. An unlock whose difficulty is too low is passed
    // over, so it does not block the ones after it.
    if (!f.premoves) return {K::unlockCard, key::premoves};
    if (!f.queueMoves) return {K::unlockCard, key::queueMoves};
    if (!f.standardUnlocked) return {K::unlockCard, key::standardMode};
    if (!f.onlineUnlocked && diff >= 2) return {K::unlockCard, key::onlineMode};
    if (!f.sandboxUnlocked && diff >= 2) return {K::unlockCard, key::sandboxMode};
    if (!f.otherSpeedsUnlockedInClassicMode && diff >= 3) {
        return {K::unlockCard, key::moreClassicModes};
    }
    return {K::levelIntro, {}};
}

std::vector<int> standardLevelsToUnlock(int currentLevel) {
    std::vector<int> out;
    // Level 8 gives 8 and 9; the 10 is dropped.
    for (int l = currentLevel; l <= currentLevel + 2; ++l) {
        if (l >= 1 && l <= 9) {
            out.push_back(l);
        }
    }
    return out;
}

int onlineColor(int thisDevicePlayerNumber, bool p1IsWhite) {
    const bool white =
        (thisDevicePlayerNumber == 1 && p1IsWhite) || (thisDevicePlayerNumber == 2 && !p1IsWhite);
    return white ? 0 : 1;
}

}  // namespace tarvenon::scenes
