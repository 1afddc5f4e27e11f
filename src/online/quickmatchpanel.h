#pragma once
// The quick-match panel, kept above every scene: the set-up card with its speed choice, the
// search with its spinner (full size or minimised to a bar at the bottom), and the countdown
// to the ready screen once an opponent is found.

#include <string>
#include <vector>

#include "online/loadingicon.h"
#include "online/multiplayercontext.h"
#include "platform/display.h"
#include "platform/runtime.h"
#include "platform/transition.h"
#include "platform/widget.h"

namespace tarvenon::online {

class RoomConnection;

class QuickMatchPanel {
  public:
    // The panel starts and cancels searches on the room connection.
    QuickMatchPanel(MultiplayerContext context, RoomConnection& backend);
    QuickMatchPanel(const QuickMatchPanel&) = delete;
    QuickMatchPanel& operator=(const QuickMatchPanel&) = delete;

    // Empty while no quick-match panel or search is up.
    std::string uiState;

    // The panel, built once above every scene, hidden.
    void buildUI();
    platform::DisplayObject panel() const { return panel_; }
    platform::DisplayObject card() const { return card_; }
    platform::DisplayObject title() const { return title_; }
    platform::DisplayObject countdownText() const { return countText_; }
    platform::DisplayObject opponentText() const { return nameText_; }
    // What the search is doing, on the search card.
    platform::DisplayObject statusText() const { return status_; }
    const LoadingIcon& spinner() const { return spinner_; }
    void showStatus(const std::string& text);
    double minimisedBarHeight() const { return barHeight_; }
    // The panel's states; each sets uiState.
    void showQuickMatchUI();
    void startQuickMatchSearch();
    void hideQuickMatchSearchAndShowSetup();
    void hideQuickMatchSearchAndSetup();
    void failedQuickMatch() { hideQuickMatchSearchAndSetup(); }
    void minimizeQuickMatchSearch();
    void maximizeQuickMatchSearch();
    // Records the screen metrics for the normal and the minimised search, from the whole
    // screen's; while minimised, reports the minimised heights again.
    void setupUIScreenHeightChanges();
    using Heights = ScreenHeights;
    Heights normalHeights() const { return normal_; }
    Heights minimisedHeights() const { return minimised_; }
    void resumeSpin();
    // The pairing message has come: the countdown to the ready screen.
    void foundOppenent(const std::string& name);

  private:
    void useMetrics(const Heights& h);
    void drawSpeedButtons();
    void spin(bool on);
    void placeStatus();
    // Moves the card to a size and the panel to a place over 500 ms.
    void shapeCard(double w, double h, double cardY, double panelY, bool ease);
    void growIn(platform::DisplayObject view, double from, double time);
    MultiplayerContext ctx_;
    RoomConnection& backend_;
    platform::Timer countdownTimer_;
    int countdown_ = 0;
    platform::DisplayObject panel_, backdrop_, card_, title_, countText_, nameText_, status_;
    platform::DisplayObject setupView_, searchView_;
    std::vector<platform::Button> speedButtons_;
    LoadingIcon spinner_;
    double barHeight_ = 0;
    double h_ = 20;  // one line of 18-point text
    double setupW_ = 0, setupH_ = 0, spinnerSide_ = 0;
    bool atRest_ = true;
    Heights normal_, minimised_;
};

}  // namespace tarvenon::online
