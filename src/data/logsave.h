#pragma once
// The saved-replays store: "logData.json" holds {"localLogs": [JSON text of each log]}.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tarvenon::data {

class LogSave {
  public:
    static constexpr const char* kFile = "logData.json";
    static constexpr const char* kLogsKey = "localLogs";

    LogSave(platform::Files& files, std::function<void(const std::string&)> print);

    // Loads the file (a bad one is kept aside), adds a missing `localLogs`, writes it back.
    void init();
    // Titles the log with the name, appends its JSON text and writes the file. False when
    // the file could not be written (the log is then not kept in the list either).
    bool saveLog(nlohmann::json& log, const std::string& name);
    // Saved log number `index` (1-based) read back; nothing for a missing or unreadable one.
    std::optional<nlohmann::json> getLogSnapshot(int index) const;
    std::size_t count() const;
    // Titles of the saved logs in the order of saving, up to the first missing entry; an
    // entry that cannot be read has an empty title.
    std::vector<std::string> getAllLogs() const;

  private:
    platform::Files& files_;
    std::function<void(const std::string&)> print_;
    nlohmann::json data_ = nlohmann::json::object();
};

}  // namespace tarvenon::data
