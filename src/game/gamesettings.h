#pragma once
// The settings record: the user's progress, choices and account name, one JSON object kept in
// memory for the run and written whole to "settingsData.json" after every change.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "game/gamedatastore.h"
#include "platform/files.h"

namespace tarvenon::game {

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
