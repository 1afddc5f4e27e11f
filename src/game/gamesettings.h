#pragma once
// The settings record: the user's progress, choices and account name, one JSON object kept in
// memory for the run and written whole to "settingsData.json" after every change.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "game/gamedatastore.h"
#include "platform/files.h"

namespace tarvenon::game {

// The keys of the settings record, spelled as the file stores them.
namespace settingskey {
inline constexpr const char* standardLevelsUnlocked = "standardLevelsUnlocked";
inline constexpr const char* classicLevelsUnlocked = "classicLevelsUnlocked";
inline constexpr const char* highestDifficultyForBenchmark = "highestDifficultyForBenchmark";
inline constexpr const char* userName = "userName";
inline constexpr const char* hasBeenOnlineBefore = "hasBeenOnlineBefore";
inline constexpr const char* hasBeenToStoreBefore = "hasBeenToStoreBefore";
inline constexpr const char* standardUnlocked = "standardUnlocked";
inline constexpr const char* sandboxUnlocked = "sandboxUnlocked";
inline constexpr const char* puzzleUnlocked = "puzzleUnlocked";
inline constexpr const char* replayUnlocked = "replayUnlocked";
inline constexpr const char* onlineUnlocked = "onlineUnlocked";
inline constexpr const char* survivalUnlocked = "survivalUnlocked";
inline constexpr const char* dragEasterEggUnlocked = "dragEasterEggUnlocked";
inline constexpr const char* tapEasterEggUnlocked = "tapEasterEggUnlocked";
inline constexpr const char* currentPracticeSpeed = "currentPracticeSpeed";
inline constexpr const char* currentPracticeDifficulty = "currentPracticeDifficulty";
inline constexpr const char* currentPieceSelectedSurvival = "currentPieceSelectedSurvival";
inline constexpr const char* currentDifficultySelectedClassic = "currentDifficultySelectedClassic";
inline constexpr const char* currentSpeedSelectedClassic = "currentSpeedSelectedClassic";
inline constexpr const char* pendingFriendRequests = "pendingFriendRequests";
inline constexpr const char* currentSpeedQuickMatch = "currentSpeedQuickMatch";
inline constexpr const char* currentIsRatedQuickMatch = "currentIsRatedQuickMatch";
inline constexpr const char* otherSpeedsUnlockedInClassicMode = "otherSpeedsUnlockedInClassicMode";
inline constexpr const char* hasPlayedAGameBefore = "hasPlayedAGameBefore";
inline constexpr const char* wasToldAboutAutoSaveInClassic = "wasToldAboutAutoSaveInClassic";
inline constexpr const char* classicAutoSaves = "classicAutoSaves";
inline constexpr const char* hasGivenFeedbackForVersion = "hasGivenFeedbackForVersion";
inline constexpr const char* premoves = "premoves";
inline constexpr const char* queueMoves = "queueMoves";
// Not among the defaults: written once the benchmark has measured, and once the analytics
// user id is made.
inline constexpr const char* highestDifficultyForBenchmarkMeasured =
    "highestDifficultyForBenchmarkMeasured";
inline constexpr const char* userIdForAnalytics = "userIdForAnalytics";
}  // namespace settingskey

class GameSettings {
  public:
    static constexpr const char* kFile = "settingsData.json";

    GameSettings(platform::Files& files, ConsoleFn print);

    // Loads the file, adds every missing default key (a console line each) and writes it
    // back. A file that cannot be read is copied aside first and the defaults take its place.
    void init();

    // The stored value (a list is the stored list itself), or nothing.
    const nlohmann::json* getData(const std::string& key) const;
    nlohmann::json* getData(const std::string& key);
    // True only for a stored boolean true.
    bool isTrue(const std::string& key) const;
    // Stores the value (nothing removes the key) and writes the record.
    void setData(const std::string& key, std::optional<nlohmann::json> value);

    std::optional<bool> isThisStandardLevelUnlocked(int level) const;
    void unlockThisStandardLevel(int level);
    int getDeviceBenchmark() const;
    void setDeviceBenchmark(int value);
    std::optional<std::string> getUserName() const;
    void setUserName(std::optional<std::string> name);
    void logout();

    // A new record with every default key.
    static nlohmann::json defaults();
    const nlohmann::json& record() const { return data_; }

  private:
    void save();

    platform::Files& files_;
    ConsoleFn print_;
    nlohmann::json data_ = nlohmann::json::object();
};

}  // namespace tarvenon::game
