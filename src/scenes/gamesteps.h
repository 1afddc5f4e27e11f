#pragma once
// The game scene's decisions that need no display: fitting the board to the screen, the
// start position and the player slots' controllers, the campaign clock and its autosave,
// the computer opponents' pacing, the timeline of a game's end with its banner, the choice
// of exit dialog and of the campaign's next screen.

#include <optional>
#include <string>
#include <vector>

namespace tarvenon::scenes {

// Where the board rests and how large its squares are, after fitting it between the top
// margin and the bottom margin of the screen.
struct BoardFit {
    double squareSize = 0;
    double wantedY = 0;
};

struct BoardFitInput {
    double screenCY = 240;
    double screenAH = 480;
    double screenT = 0;
    double screenB = 480;
    int squares = 8;         // the board's side
    double squareSize = 40;  // from the game configuration
    double topMargin = 80;   // 120 in the sandbox
    double bottomMargin = 40;
};

// The board starts a little above the centre; it is pushed down below the top margin, then
// its squares shrink by whole pixels until its bottom clears the bottom margin. It never
// moves up and never grows.
BoardFit fitBoard(const BoardFitInput& in);

// Where a game's pieces come from.
enum class BoardSetUp { tutorial, custom, standard, rotated };

// The lesson's board in a tutorial; else the custom level when one is given; else the
// standard start, turned for four players (a campaign game always plays the standard board).
BoardSetUp chooseBoardSetUp(bool tutorial, const std::string& mode, bool hasCustomLevel,
                            int playerNum);

// A slot's controller from its control: 0 "local", 1 to 9 a computer ("ai") of that
// difficulty, anything else "NaN" (no player).
std::string controllerType(int control);

// Whole seconds as "mm:ss" (minutes not capped); 0 or less shows "00:00".
std::string campaignClockText(int seconds);

// One second of the campaign clock: during a campaign game the position is saved first,
// under the time before this second is counted.
struct ClockTick {
    bool savePosition = false;
    int time = 0;  // the clock after this second
};
ClockTick campaignClockTick(const std::string& mode, int time);

// The campaign after a game: a win moves on a level, a loss costs a life.
struct CampaignStanding {
    int level = 1;
    int lives = 3;
};
CampaignStanding campaignStandingAfter(CampaignStanding before, bool won);

// The computer opponents' decision steps: a step runs when the frame counter has reached
// the wait the previous step asked for, so after a wait w the next runs ceil(w) + 1 frames
// later; both start at 0, so the first step runs on the first frame.
class ComputerPacing {
  public:
    // True when this frame runs a step (the counter then restarts); false counts a frame.
    bool due();
    // The wait the last step asked for, in frames.
    void setWait(double frames) { wait_ = frames; }
    int counter() const { return counter_; }
    double wait() const { return wait_; }

  private:
    int counter_ = 0;
    double wait_ = 0;
};

// Times of a game's end, from the capture of the king, in ms; cd is the cool-down in seconds.
struct EndTimeline {
    double bannerDrop;  // the capturing piece has landed: the banner drops
    double closeLog;    // the log closes; the result popup opens (standard, online)
    double nextScreen;  // campaign: the next screen (or the cover at the final win)
    static constexpr double kFinalWinDelay = 2000;  // cover to campaign-complete screen
    static EndTimeline forCoolDown(double cd);
};

// The banner's words: a campaign game completes or fails, any other is won or lost.
std::string resultTitle(bool won, bool campaign);

// Where the dropped banner's centre rests: 0.35 of the way from the screen's top to its
// centre, or higher where it would lie on the log strip (2 clear of stripTop), but never
// above the screen. halfHeight is half the banner text's height.
double bannerRestY(double screenT, double screenCY, double stripTop, double halfHeight);

enum class ExitDialog { onlineQuit, classicPause, sandboxQuit, gameQuit };

// The room connection chooses first: while it is online, Exit never pauses.
ExitDialog chooseExitDialog(bool roomOnline, const std::string& mode);

// Settings the campaign's unlock chain reads.
struct UnlockFlags {
    bool premoves = false;
    bool queueMoves = false;
    bool standardUnlocked = false;
    bool onlineUnlocked = false;
    bool sandboxUnlocked = false;
    bool otherSpeedsUnlockedInClassicMode = false;
};

struct CampaignNext {
    enum class Kind { campaignComplete, unlockCard, levelIntro };
    Kind kind = Kind::levelIntro;
    std::string unlockKey;  // for an unlock card
};

// After a campaign game: the final win completes the campaign, another win grants the first
// unlock still locked (some only from difficulty 2 or 3), anything else returns to the intro.
// level is the campaign's level after the game's bookkeeping.
CampaignNext chooseCampaignNext(bool won, int level, int diff, const UnlockFlags& flags);

// Standard levels a win at the given level unlocks: it and the next two, none above 9.
std::vector<int> standardLevelsToUnlock(int currentLevel);

// Colour this device plays online: 0 white, 1 black.
int onlineColor(int thisDevicePlayerNumber, bool p1IsWhite);

}  // namespace tarvenon::scenes
