#pragma once
// The names the scenes and overlays are registered and entered under, and the menu's pages.
// Here, below the scenes, so that whatever enters a scene names it without the scene's header.

namespace tarvenon::ui {

inline constexpr const char* kLoadingScene = "loading";
inline constexpr const char* kMenuScene = "menu";
inline constexpr const char* kGameScene = "game";
inline constexpr const char* kRestartScene = "restart";
inline constexpr const char* kPopupScene = "popup";
inline constexpr const char* kPopupListButtonsScene = "popuplistbuttons";
inline constexpr const char* kStandInScene = "standin";
inline constexpr const char* kUnlockScene = "unlock";
inline constexpr const char* kClassicModeSetupScene = "classicmodesetup";
inline constexpr const char* kClassicLevelScene = "classiclevel";
inline constexpr const char* kWinClassicScene = "winclassic";
inline constexpr const char* kStandardLevelScene = "standardlevel";
inline constexpr const char* kPuzzleLevelScene = "puzzlelevel";
inline constexpr const char* kSurvivalLevelScene = "survivallevel";
inline constexpr const char* kReplayScene = "replay";
inline constexpr const char* kReplaysScreenScene = "replaysscreen";
inline constexpr const char* kCreditsScene = "credits";
// The ready screen that a found opponent leads to.
inline constexpr const char* kReadyScreenScene = "onlinetransitionscreen";
inline constexpr const char* kFriendsListScene = "friendslist";
inline constexpr const char* kAddFriendScene = "addfriend";
inline constexpr const char* kProfileScene = "profilescreen";
inline constexpr const char* kLobbyScene = "lobbyscreen";
inline constexpr const char* kLoginScene = "login";
inline constexpr const char* kRoomTestScene = "multiplayer";

// The menu's pages. The page on show outlives the menu scene (`App::currentScreen`): a menu
// built again comes back to it. Nothing enters `standard`, which has no widgets.
enum class MenuPage { main, start, online, more, store, standard };

}  // namespace tarvenon::ui
