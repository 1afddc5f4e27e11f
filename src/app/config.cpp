/*
 * Supplies the default engine configuration and gathers the two service keys. Loading reads the
 * file first, lets the environment override each key separately, and checks the result only at the
 * end.
 */
#include "app/config.h"

#include <cstdlib>

namespace tarvenon::app {

EngineConfig engineConfig() {
    return {};
}

bool isServiceKey(std::string_view key) {
    if (key.size() != 64) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A variable that is set but empty gives an empty string, not nullopt.
std::optional<std::string> systemEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
}

platform::ResultOf<ServiceKeys> loadServiceKeys(const platform::Files& files,
                                                const EnvLookup& env) {
    using R = platform::ResultOf<ServiceKeys>;
    ServiceKeys keys;
    if (files.exists(kServiceKeysFile)) {
        auto j = files.loadJson(kServiceKeysFile);
        // A file that exists but cannot be parsed ends the load, even if the environment holds
        // both keys. Entries that are missing or not strings just leave their key empty.
        if (j.isError || !j.value->is_object())
            return R::error(std::string(kServiceKeysFile) + " cannot be read");
        if (auto it = j.value->find("appKey"); it != j.value->end() && it->is_string())
            keys.appKey = it->get<std::string>();
        if (auto it = j.value->find("secretKey"); it != j.value->end() && it->is_string())
            keys.secretKey = it->get<std::string>();
    }
    if (env) {
        // An empty variable also replaces the file's key, which then fails as not configured.
        if (auto v = env(kAppKeyVariable)) keys.appKey = *v;
        if (auto v = env(kSecretKeyVariable)) keys.secretKey = *v;
    }
    if (keys.appKey.empty()) return R::error("no application key configured");
    if (keys.secretKey.empty()) return R::error("no secret key configured");
    if (!isServiceKey(keys.appKey))
        return R::error("the application key is not 64 lower-case hexadecimal digits");
    if (!isServiceKey(keys.secretKey))
        return R::error("the secret key is not 64 lower-case hexadecimal digits");
    return R::ok(std::move(keys));
}

}  // namespace tarvenon::app
