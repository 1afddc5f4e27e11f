#pragma once
// The main menu, the hub of the app: one scene whose pages (main, start, online) are sets of
// its widgets that fly in from the screen centre and back out to it. `currentScreen` names
// the page on show; the scene removes itself when hidden, so every entry builds it anew on
// that page. The start page holds the mode buttons, the benchmark and the feedback form; the
// online page the online buttons.
// The maker line, the "i" button (credits), the social links and the More page (which no
// control opens) are in menulinks.cpp; the economy's counters, store button and store page
// (hidden while the economy is) in menustore.cpp.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/composer.h"
#include "platform/runtime.h"
#include "platform/widget.h"
#include "scenes/accountform.h"
#include "scenes/store.h"
#include "ui/crownsobject.h"
#include "ui/popupparams.h"
#include "ui/scenenames.h"

namespace tarvenon::scenes {
struct SceneContext;
}

namespace tarvenon::scenes {

inline constexpr double kPageTime = 500;

// The score text of the benchmark's result popup for a highest difficulty.
std::string benchmarkScoreText(int highestDifficulty);
// The feedback form's address with its platform field filled in.
std::string feedbackFormUrl(const std::string& platformName);

class MenuScene : public platform::Scene {
  public:
    explicit MenuScene(SceneContext& ctx) : ctx_(ctx) {}
    void create(platform::SceneEvent& event) override;
    void show(platform::SceneEvent& event) override;
    void hide(platform::SceneEvent& event) override;
    void destroy(platform::SceneEvent& event) override;

    using Page = ui::MenuPage;
    // The page switch; ignored while debounced.
    void switchPage(Page to);
    // Measures the device again and shows its score; kind "practice" returns to the standard
    // selection afterwards.
    void runDeviceBenchmark(const std::string& kind = "");
    bool isDebounced() const { return debounced_; }
    int refreshTicks() const { return refreshTicks_; }

    platform::DisplayObject pageTitle() const { return pageTitle_; }
    platform::DisplayObject productTitle() const { return productTitle_; }
    platform::DisplayObject fallingPieces() const { return falling_; }
    platform::Button startButton() const { return start_; }
    platform::Button backButton() const { return back_; }
    platform::Button classicButton() const { return classic_; }
    platform::Button standardButton() const { return standard_; }
    platform::Button sandboxButton() const { return sandbox_; }
    platform::Button onlineButton() const { return online_; }
    platform::Button benchmarkButton() const { return benchmark_; }
    platform::Button feedbackButton() const { return feedback_; }
    platform::Button friendsButton() const { return friends_; }
    platform::Button profileButton() const { return profile_; }
    platform::Button lobbyButton() const { return lobby_; }
    platform::Button quickMatchButton() const { return quickMatch_; }
    platform::DisplayObject makerLine() const { return makerLine_; }
    platform::Button infoButton() const { return info_; }
    platform::Button facebookButton() const { return facebook_; }
    platform::Button twitterButton() const { return twitter_; }
    platform::Button replaysButton() const { return replays_; }
    platform::Button moreBenchmarkButton() const { return moreBenchmark_; }
    platform::Button puzzlesButton() const { return puzzles_; }
    platform::Button survivalButton() const { return survival_; }

    // The economy's face: counters, the store button with its freebie badge, the store page.
    ui::Counter& pointsCounter() const { return *pointsCounter_; }
    ui::Counter& crownsCounter() const { return *crownsCounter_; }
    platform::Button storeButton() const { return storeButton_; }
    platform::DisplayObject freebieBadge() const { return badge_; }
    platform::DisplayObject badgeFirstLine() const { return badgeFirst_; }
    platform::DisplayObject badgeSecondLine() const { return badgeSecond_; }
    platform::DisplayObject freebieText() const { return freebieText_; }
    platform::DisplayObject pointsHeading() const { return pointsHeading_; }
    platform::DisplayObject crownsHeading() const { return crownsHeading_; }
    platform::Button storeBackButton() const { return storeBack_; }
    std::shared_ptr<StorePanel> storePanel() const { return storePanel_.lock(); }

    platform::Button logoutButton() const { return logout_; }
    // The online page gives way to the account form, in log-in mode (the session has gone).
    void showLogInForm();
    // The account form, once the online page has needed it in this build.
    AccountForm* accountForm() const { return accountForm_.get(); }

  private:
    struct Place {
        double x = 0, y = 0;
    };
    void buildBackground();
    void buildTitles();
    void buildMainPage();
    void buildStartPage();
    void buildOnlinePage();
    void followMakerLine();
    void startEconomy();
    void enterCurrentPage();
    // A debounced button of the page grid, one row high, waiting hidden at the centre.
    platform::Button newGridButton(const std::string& id, const std::string& label, double width,
                                   double fontSize, const std::string& icon,
                                   std::function<void()> onRelease);
    void debounce();
    platform::Timer after(double ms, std::function<void()> fn, int iterations = 1);
    // Debounced release handlers.
    std::function<void(const platform::TouchEvent&)> debounced(std::function<void()> fn);

    void pageIn(Page page);
    void pageOut(Page page, Page next);
    void mainIn();
    void mainOut();
    void startIn();
    void startOut(Page next);
    void onlineIn();
    void onlineOut();
    void flyIn(platform::DisplayObject o, Place to, double fromScale, double time = kPageTime,
               double delay = 0);
    void flyOut(platform::DisplayObject o, double toScale);
    void titlesForStartPage();
    void refreshLockLabels();
    void refreshStandardLabel();

    void openClassic();
    void openStandard();
    void startSandbox();
    void openOnline();
    void setUpQuickMatch();
    void openFeedback();
    void lockPopup(const std::string& name, const std::string& description);
    void openPopup(ui::PopupParams params, platform::Effect effect, double time);
    bool searchIsUp() const;
    bool loggedIn() const;
    void openStandardOverlay(platform::Effect effect, double time);
    void showAccountForm();
    void logout();

    // Links, the credits and the More page.
    void buildMakerLine();
    double makerLineRight() const;
    Place infoCorner() const;
    void buildLinks();
    void buildMorePage();
    void infoIn();
    void infoOut();
    void linksIn();
    void linksOut();
    void moreIn();
    void moreOut();
    void openMakerAlert();
    void openCredits();
    void openReplays();
    void infoPopup(const std::string& title, const std::string& body);
    // The economy (menustore.cpp).
    void buildEconomy();
    void refreshEconomy();
    void economyStartIn();
    void economyStartOut();
    void storeIn();
    void storeOut();
    void onStorePanel(const StorePanelEvent& e);

    SceneContext& ctx_;
    bool debounced_ = true;
    int refreshTicks_ = 0;
    double gridW_ = 300, gridH_ = 200, startH_ = 110;
    std::vector<platform::Timer> timers_;
    platform::Timer refresh_;

    platform::DisplayObject background_, productTitle_, pageTitle_, falling_;
    Place productPlace_, pageTitlePlace_;
    platform::Button start_, achievements_, highscores_, back_;
    platform::Button classic_, standard_, sandbox_, online_, benchmark_, feedback_;
    platform::Button friends_, profile_, lobby_, quickMatch_;
    Place backPlace_, classicPlace_, standardPlace_, sandboxPlace_, onlinePlace_, benchmarkPlace_,
        feedbackPlace_, friendsPlace_, profilePlace_, lobbyPlace_, quickMatchPlace_;
    platform::DisplayObject makerLine_;
    platform::Button info_, facebook_, twitter_, replays_, moreBenchmark_, puzzles_, survival_;
    Place infoPlace_, facebookPlace_, twitterPlace_, moreBackPlace_, replaysPlace_,
        moreBenchmarkPlace_, puzzlesPlace_, survivalPlace_;

    std::unique_ptr<ui::Counter> pointsCounter_, crownsCounter_;
    platform::Button storeButton_, storeBack_;
    platform::DisplayObject badge_, badgeFirst_, badgeSecond_, freebieText_, pointsHeading_,
        crownsHeading_;
    std::optional<platform::FrameListenerId> infoFollow_;
    double freebieWidth_ = 0;  // the freebie text's room on the store page; 0: any
    Place pointsPlace_, crownsPlace_, storeButtonPlace_;
    std::weak_ptr<StorePanel> storePanel_;

    platform::Button logout_;
    Place logoutPlace_;
    std::unique_ptr<AccountForm> accountForm_;
};

// Registers the menu and the overlays it opens (standard selection, credits, saved replays),
// each unless registered.
void registerMenuScene(SceneContext& ctx);

}  // namespace tarvenon::scenes
