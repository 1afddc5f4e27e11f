#include "scenes/gamesteps.h"

#include <cmath>
#include <cstdio>

namespace tarvenon::scenes {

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
        s += std::floor(d / n);
        h = n * s;
        // The top edge stays where it is (on the margin when the first step moved it).
        wantedY = top + h / 2;
    }
    return {s, wantedY};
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

bool ComputerPacing::due() {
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

ExitDialog chooseExitDialog(const std::string& roomState, const std::string& mode) {
    if (roomState != "offline") {
        return ExitDialog::onlineQuit;
    }
    if (mode == "classic") {
        return ExitDialog::classicPause;
    }
    if (mode == "sandbox") {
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
    if (!f.premoves) return {K::unlockCard, "premoves"};
    if (!f.queueMoves) return {K::unlockCard, "queueMoves"};
    if (!f.standardUnlocked) return {K::unlockCard, "standardMode"};
    if (!f.onlineUnlocked && diff >= 2) return {K::unlockCard, "onlineMode"};
    if (!f.sandboxUnlocked && diff >= 2) return {K::unlockCard, "sandboxUnlocked"};
    if (!f.otherSpeedsUnlockedInClassicMode && diff >= 3) {
        return {K::unlockCard, "moreClassicModes"};
    }
    return {K::levelIntro, {}};
}

std::vector<int> standardLevelsToUnlock(int currentLevel) {
    std::vector<int> out;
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
