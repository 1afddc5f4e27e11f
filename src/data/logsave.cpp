/*
 * Keeps the saved replays as an array in one JSON file, with a copy in memory that each save
 * writes out whole. Each replay is stored as a string of JSON text, so it is parsed again when
 * read and a damaged one does not affect the others. init comes first: it loads the file and makes
 * sure the array exists.
 */
#include "data/logsave.h"

#include "game/gamedatastore.h"
#include "game/replaylog.h"
#include "platform/files.h"

namespace tarvenon::data {

using nlohmann::json;

LogSave::LogSave(platform::Files& files, std::function<void(const std::string&)> print)
    : files_(files), print_(std::move(print)) {}

void LogSave::init() {
    auto file = game::loadJsonObjectFile(files_, kFile);
    data_ = std::move(file.value);
    if (file.unreadable && print_) print_("Saved replays cannot be read; " + file.keptAside);
    if (!data_.contains(kLogsKey) || !data_[kLogsKey].is_array()) {
        data_[kLogsKey] = json::array();
        if (print_) print_(std::string("Saved replays: added missing key ") + kLogsKey);
    }
    auto w = files_.saveJson(kFile, data_);
    if (w.isError && print_) print_("Saved replays not written: " + w.message);
}

bool LogSave::saveLog(json& log, const std::string& name) {
    // The title is set in the caller's own log and stays there even if the write fails.
    log[game::replaykeys::kTitle] = name;
    data_[kLogsKey].push_back(log.dump());
    auto w = files_.saveJson(kFile, data_);
    if (w.isError) {
        // Takes back the entry just added, so that memory matches the file and a later save does
        // not write a replay reported as lost.
        data_[kLogsKey].erase(data_[kLogsKey].size() - 1);
        if (print_) print_("Replay not saved: " + w.message);
        return false;
    }
    return true;
}

std::size_t LogSave::count() const {
    auto it = data_.find(kLogsKey);
    return it == data_.end() ? 0 : it->size();
}

std::vector<std::string> LogSave::getAllLogs() const {
    std::vector<std::string> titles;
    for (std::size_t i = 1; i <= count(); ++i) {
        const json& text = data_[kLogsKey][i - 1];
        if (text.is_null()) break;
        auto log = getLogSnapshot(static_cast<int>(i));
        std::string title;
        if (log && log->is_object() && log->contains(game::replaykeys::kTitle)) {
            const json& t = (*log)[game::replaykeys::kTitle];
            title = t.is_string() ? t.get<std::string>() : t.dump();
        }
        // An unreadable replay still adds an empty title, so the title at position i - 1 keeps
        // belonging to getLogSnapshot(i).
        titles.push_back(std::move(title));
    }
    return titles;
}

std::optional<json> LogSave::getLogSnapshot(int index) const {
    // Indexes count from 1. Testing for less than 1 first keeps a negative index from turning into
    // a huge unsigned number.
    if (index < 1 || static_cast<std::size_t>(index) > count()) return std::nullopt;
    const json& text = data_[kLogsKey][index - 1];
    if (!text.is_string()) return std::nullopt;
    // JSON keys are text already, so numbered entries are found under their numbers' text
    // without a second copy.
    auto log = platform::parseJson(text.get<std::string>());
    if (log.isError) {
        if (print_) print_("Saved replay cannot be read: " + log.message);
        return std::nullopt;
    }
    return std::move(*log.value);
}

}  // namespace tarvenon::data
