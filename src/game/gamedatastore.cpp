/*
 * Reads and writes JSON files through platform::Files, taking care that unusable content is copied
 * before anything replaces it. GameDataStore keeps a cache in front of these files: a fresh read
 * refills one entry from disk, and a write updates the entry first and the file second. The number
 * helpers let callers read fields of records without trusting their type or range.
 */
#include "game/gamedatastore.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>

namespace tarvenon::game {

std::optional<int> numberAsInt(const nlohmann::json& value) {
    if (!value.is_number()) return std::nullopt;
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Must come before the next test, because the JSON library also reports unsigned values as
    // integers, and a huge one read as signed would turn negative.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n > static_cast<std::uint64_t>(hi) ? hi : static_cast<int>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        return n < lo ? lo : n > hi ? hi : static_cast<int>(n);
    }
    // Cut off before the range check: -2.9 becomes -2, and 3e10 ends as 2147483647.
    const double d = std::trunc(value.get<double>());
    return d < lo ? lo : d > hi ? hi : static_cast<int>(d);
}

int numberOr(const nlohmann::json* value, int fallback) {
    return value ? numberAsInt(*value).value_or(fallback) : fallback;
}

int numberField(const nlohmann::json& record, const char* key, int fallback) {
    // On a value that is no object, find returns end(), so such a record takes the fallback
    // without a separate check.
    auto it = record.find(key);
    return it == record.end() ? fallback : numberAsInt(*it).value_or(fallback);
}

// Copies and never moves, so the original stays in place. An empty result means that no copy was
// made.
std::optional<std::string> keepUnreadableFileAside(platform::Files& files, const std::string& name,
                                                   platform::FileAccess access) {
    std::string base = name;
    // For "data_store_a.json" the base is "data_store_a", and the first name tried is
    // "data_store_a.unreadable.json".
    if (base.size() > 5 && base.ends_with(".json")) base.resize(base.size() - 5);
    std::string aside;
    for (int n = 1; n < 1000; ++n) {
        // Appended piece by piece: GCC 12's optimiser warns falsely on "-" + to_string(n).
        aside = base + ".unreadable";
        if (n > 1) aside.append("-").append(std::to_string(n));
        aside += ".json";
        if (!files.exists(aside)) break;
    }
    auto text = files.readText(name);
    if (!text.isError) {
        if (files.writeText(aside, *text.value, access).isError) return std::nullopt;
        return aside;
    }
    // Not even readable as bytes: let the file system copy whatever it can.
    auto from = files.pathFor(name), to = files.pathFor(aside);
    if (from.isError || to.isError) return std::nullopt;
    std::error_code ec;
    // With an error code this overload reports failure instead of throwing, and by default it
    // refuses to overwrite an existing target.
    std::filesystem::copy_file(*from.value, *to.value, ec);
    if (ec) return std::nullopt;
    return aside;
}

JsonObjectFile loadJsonObjectFile(platform::Files& files, const std::string& name) {
    JsonObjectFile out;
    files.removeLeftoverTemp(name);
    // A missing file is a normal first start: the value stays an empty object and `unreadable`
    // stays unset.
    if (!files.exists(name)) return out;
    auto r = files.loadJson(name);
    if (!r.isError && r.value->is_object()) {
        out.value = std::move(*r.value);
        return out;
    }
    // Valid JSON of another kind, such as an array, also ends here, since the callers need an
    // object.
    out.unreadable = r.isError ? r.message : std::string("not a JSON object");
    auto aside = keepUnreadableFileAside(files, name);
    out.keptAside = aside ? "kept as " + *aside : std::string("no copy could be made");
    return out;
}

GameDataStore::GameDataStore(platform::Files& files, ConsoleFn print)
    : files_(files), print_(std::move(print)) {}

const nlohmann::json* GameDataStore::getData(const std::string& key) const {
    auto it = cache_.find(key);
    return it == cache_.end() ? nullptr : &it->second;
}

const nlohmann::json* GameDataStore::getFreshData(const std::string& key, std::string* error) {
    // Dropped before the read, so that a failure leaves no stale record for getData. Pointers
    // handed out earlier for this key become invalid here.
    cache_.erase(key);
    const std::string name = fileName(key);
    files_.removeLeftoverTemp(name);
    if (!files_.exists(name)) return nullptr;
    auto r = files_.loadJson(name);
    if (r.isError) {
        auto aside = keepUnreadableFileAside(files_, name);
        if (print_)
            print_("Named record " + key + " cannot be read (" + r.message + ")" +
                   (aside ? "; kept as " + *aside : std::string()));
        if (error) *error = r.message + (aside ? "; kept as " + *aside : "; no copy could be made");
        return nullptr;
    }
    // A null in the file stands for no record, matching what setData writes when it is given
    // nothing.
    if (r.value->is_null()) return nullptr;
    return &(cache_[key] = std::move(*r.value));
}

std::optional<std::string> GameDataStore::keepAside(const std::string& key) {
    if (!files_.exists(fileName(key))) return std::nullopt;
    return keepUnreadableFileAside(files_, fileName(key));
}

// The cache changes even if saving fails; the failure is only printed, so the new record then
// lasts until the next fresh read or the end of the program.
void GameDataStore::setData(const std::string& key, std::optional<nlohmann::json> record) {
    // Treats null like nothing, so the cache never holds a null record.
    if (record && record->is_null()) record.reset();
    if (record)
        cache_[key] = *record;
    else
        cache_.erase(key);
    auto r = files_.saveJson(fileName(key), record ? *record : nlohmann::json());
    if (r.isError && print_) print_("Named record " + key + " not saved: " + r.message);
}

}  // namespace tarvenon::game
