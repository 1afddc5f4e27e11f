#pragma once
// The web pages that the main menu opens besides the feedback form: the developer's pages
// (from the maker line's alert) and the game's two social pages.

#include <string>

namespace tarvenon::scenes::links {

inline constexpr const char* kDeveloperTwitter = "https://twitter.com/maelwick";
inline constexpr const char* kDeveloperAndroidStore =
    "https://play.google.com/store/apps/developer?id=Maelwick";
inline constexpr const char* kDeveloperAppStore = "https://apps.apple.com/developer/maelwick";
inline constexpr const char* kDeveloperWebSite = "https://maelwick.dev";
inline constexpr const char* kGameFacebook = "https://www.facebook.com/tarvenon";
inline constexpr const char* kGameTwitter = "https://twitter.com/tarvenon";

// The developer's page in the app store of the platform of that name.
std::string developerStore(const std::string& platformName);

}  // namespace tarvenon::scenes::links
