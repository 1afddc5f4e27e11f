/*
 * Loads, merges, reads and changes the settings record. Until init has run, data_ is an empty
 * object and lookups find nothing; init takes what the file held and puts the defaults under it.
 * The file may hold a value of any type, so the typed getters check before converting and answer
 * with no value, false or a fallback. Setters change data_ first and then call save, so a failed
 * write leaves the new value in force for the run.
 */
#include "game/gamesettings.h"

namespace tarvenon::game {

using nlohmann::json;

GameSettings::GameSettings(platform::Files& files, ConsoleFn print)
    : files_(files), print_(std::move(print)) {}

// Each entry is a two-element list that starts with a string, which makes the JSON library build
// an object from the outer braces, while the inner lists of booleans become arrays. Level n is at
// index n - 1, so standard levels 1 to 6 start open and 7 to 9 closed.
json GameSettings::defaults() {
    return json{
        {settingskey::standardLevelsUnlocked,
         {true, true, true, true, true, true, false, false, false}},
        {settingskey::classicLevelsUnlocked, {true, false, false}},
        {settingskey::highestDifficultyForBenchmark, 0},
        {settingskey::userName, ""},
        {settingskey::hasBeenOnlineBefore, false},
        {settingskey::hasBeenToStoreBefore, false},
        {settingskey::standardUnlocked, false},
        {settingskey::sandboxUnlocked, false},
        {settingskey::puzzleUnlocked, false},
        {settingskey::replayUnlocked, false},
        {settingskey::onlineUnlocked, false},
        {settingskey::survivalUnlocked, false},
        {settingskey::dragEasterEggUnlocked, false},
        {settingskey::tapEasterEggUnlocked, false},
        {settingskey::currentPracticeSpeed, 2},
        {settingskey::currentPracticeDifficulty, 3},
        {settingskey::currentPieceSelectedSurvival, 3},
        {settingskey::currentDifficultySelectedClassic, 1},
        {settingskey::currentSpeedSelectedClassic, 2},
        {settingskey::pendingFriendRequests, json::array()},
        {settingskey::currentSpeedQuickMatch, 2},
        {settingskey::currentIsRatedQuickMatch, true},
        {settingskey::otherSpeedsUnlockedInClassicMode, false},
        {settingskey::hasPlayedAGameBefore, false},
        {settingskey::wasToldAboutAutoSaveInClassic, false},
        {settingskey::classicAutoSaves, json::array()},
        {settingskey::hasGivenFeedbackForVersion, 0},
        {settingskey::premoves, false},
        {settingskey::queueMoves, false},
    };
}

void GameSettings::init() {
    // What the user had is kept aside before the defaults are written over it.
    auto file = loadJsonObjectFile(files_, kFile);
    data_ = std::move(file.value);
    if (file.unreadable && print_)
        print_("Settings file cannot be read (" + *file.unreadable + "); " + file.keptAside);
    // items() only refers to the object it walks, so the defaults need a named variable that
    // outlives the loop.
    const json fallback = defaults();
    for (auto& [key, value] : fallback.items()) {
        // Only absent keys are filled in. A stored value of the wrong type stays as it is.
        if (!data_.contains(key)) {
            data_[key] = value;
            if (print_) print_("Settings: added missing key " + key);
        }
    }
    save();
}

const json* GameSettings::getData(const std::string& key) const {
    auto it = data_.find(key);
    return it == data_.end() ? nullptr : &*it;
}

// A change made through this pointer reaches the file only with the next save. The pointer goes
// stale once the key is erased.
json* GameSettings::getData(const std::string& key) {
    auto it = data_.find(key);
    return it == data_.end() ? nullptr : &*it;
}

bool GameSettings::isTrue(const std::string& key) const {
    auto v = getData(key);
    return v && v->is_boolean() && v->get<bool>();
}

// A JSON null counts as nothing and erases the key too. An erased default key comes back with its
// default value at the next init.
void GameSettings::setData(const std::string& key, std::optional<json> value) {
    if (value && !value->is_null())
        data_[key] = std::move(*value);
    else
        data_.erase(key);
    save();
}

// No value means the list or the entry is unusable or the level lies outside it: with nine
// entries, level 9 reads index 8 and level 10 gives no value.
std::optional<bool> GameSettings::isThisStandardLevelUnlocked(int level) const {
    auto list = getData(settingskey::standardLevelsUnlocked);
    if (!list || !list->is_array() || level < 1 || level > static_cast<int>(list->size()))
        return std::nullopt;
    const json& v = (*list)[level - 1];
    if (!v.is_boolean()) return std::nullopt;
    return v.get<bool>();
}

void GameSettings::unlockThisStandardLevel(int level) {
    if (level < 1) return;
    // operator[] adds a null for a missing key; the array test then turns that, or any other wrong
    // type, into an empty list.
    json& list = data_[settingskey::standardLevelsUnlocked];
    if (!list.is_array()) list = json::array();
    while (static_cast<int>(list.size()) < level) list.push_back(false);
    // The gap up to the level has been filled with false: unlocking level 11 in a list of nine
    // adds two entries, and only index 10 becomes true.
    list[level - 1] = true;
    save();
}

int GameSettings::getDeviceBenchmark() const {
    return numberOr(getData(settingskey::highestDifficultyForBenchmark), 0);
}

void GameSettings::setDeviceBenchmark(int value) {
    data_[settingskey::highestDifficultyForBenchmark] = value;
    save();
}

std::optional<std::string> GameSettings::getUserName() const {
    auto v = getData(settingskey::userName);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

void GameSettings::setUserName(std::optional<std::string> name) {
    if (name)
        data_[settingskey::userName] = *name;
    else
        data_.erase(settingskey::userName);
    save();
    if (print_) print_("UserName set to " + name.value_or("") + ". Settings data saved.");
}

// Each call writes the file, so a logout saves twice, the emptied requests first.
void GameSettings::logout() {
    setData(settingskey::pendingFriendRequests, json::array());
    setData(settingskey::userName, std::nullopt);
}

void GameSettings::save() {
    auto r = files_.saveJson(kFile, data_);
    if (r.isError && print_) print_("Settings not saved: " + r.message);
}

}  // namespace tarvenon::game
