#pragma once
// Named records: any JSON record under a text key, one file "data_store_<key>.json" each,
// with a cache. A plain read returns the cache; a fresh read goes to the file.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/files.h"

namespace tarvenon::game {

using ConsoleFn = std::function<void(const std::string&)>;

// A stored number as an int: a fraction is cut off toward zero and a number beyond int's
// range reads as the nearest end of it, so a damaged record cannot overflow the conversion.
// Nothing when the value is no number.
std::optional<int> numberAsInt(const nlohmann::json& value);
// The same for a value that may be missing; `fallback` where there is no number.
int numberOr(const nlohmann::json* value, int fallback);
// The number under `key` in a record; `fallback` where the key is missing, holds no number or
// the record is no object.
int numberField(const nlohmann::json& record, const char* key, int fallback = 0);

// Copies a file that exists but cannot be read as JSON to a free name beside it
// ("<base>.unreadable.json", then "<base>.unreadable-2.json", ...), so that writing fresh
// content over it loses nothing. Returns the name of the copy.
std::optional<std::string> keepUnreadableFileAside(
    platform::Files& files, const std::string& name,
    platform::FileAccess access = platform::FileAccess::shared);

// A store's file holding one JSON object, as read at start-up.
struct JsonObjectFile {
    // The object; empty when the file is missing or unreadable.
    nlohmann::json value = nlohmann::json::object();
    // Set when the file exists but is no readable JSON object: why not.
    std::optional<std::string> unreadable;
    // Then also where it was kept aside: "kept as <name>" or "no copy could be made".
    std::string keptAside;
};
// Reads the object, after removing a temporary file that a crash left beside it. An
// unreadable file is kept aside first, so that the store may write fresh content over it.
JsonObjectFile loadJsonObjectFile(platform::Files& files, const std::string& name);

class GameDataStore {
  public:
    GameDataStore(platform::Files& files, ConsoleFn print);

    static std::string fileName(const std::string& key) { return "data_store_" + key + ".json"; }

    // The cached record, or nothing; never reads the file.
    const nlohmann::json* getData(const std::string& key) const;
    // Reads the key's file into the cache; nothing when there is no file (or no record in it).
    // A file that cannot be read is kept aside and gives nothing; `error`, when given, then
    // says why and where the copy went.
    const nlohmann::json* getFreshData(const std::string& key, std::string* error = nullptr);
    // Copies the key's file aside (see keepUnreadableFileAside) before a caller writes fresh
    // content over a record it cannot use.
    std::optional<std::string> keepAside(const std::string& key);
    // Caches the record and writes it at once; nothing empties the entry and the file.
    void setData(const std::string& key, std::optional<nlohmann::json> record);

  private:
    platform::Files& files_;
    ConsoleFn print_;
    std::map<std::string, nlohmann::json> cache_;
};

}  // namespace tarvenon::game
