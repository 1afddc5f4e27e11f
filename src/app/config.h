#pragma once
// Build configuration: the engine configuration and the two keys of the hosted services.
// The keys never live in code: they come from the environment (TARVENON_APP_KEY,
// TARVENON_SECRET_KEY) or from a file in the documents folder, and are never logged.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/result.h"

namespace tarvenon::app {

struct EngineConfig {
    std::string scale = "adaptive";  // content follows the device's screen
    int fps = 60;
    std::vector<std::string> iosNotificationTypes{"badge", "sound", "alert"};
};

EngineConfig engineConfig();

struct ServiceKeys {
    std::string appKey;
    std::string secretKey;
};

inline constexpr const char* kServiceKeysFile = "serviceKeys.json";
inline constexpr const char* kAppKeyVariable = "TARVENON_APP_KEY";
inline constexpr const char* kSecretKeyVariable = "TARVENON_SECRET_KEY";

// 64 lower-case hexadecimal digits.
bool isServiceKey(std::string_view key);

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> systemEnv(const char* name);

// The environment wins over the file {"appKey": ..., "secretKey": ...}. An error names the
// missing or malformed key, never its value.
platform::ResultOf<ServiceKeys> loadServiceKeys(const platform::Files& files,
                                                const EnvLookup& env = systemEnv);

}  // namespace tarvenon::app
