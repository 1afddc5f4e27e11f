#pragma once
// The back-end keys as one table: the same pair that start-up hands to the back-end client
// and the room client. They are settings (the environment or serviceKeys.json), never code,
// and are never logged.

#include <string>

#include "app/config.h"
#include "platform/files.h"
#include "platform/result.h"

namespace tarvenon::services {

struct BackendKeys {
    std::string apiKey;
    std::string secretKey;
};

inline platform::ResultOf<BackendKeys> backendKeys(const platform::Files& files,
                                                   const app::EnvLookup& env = app::systemEnv) {
    auto keys = app::loadServiceKeys(files, env);
    if (keys.isError) return platform::ResultOf<BackendKeys>::error(keys.message);
    return platform::ResultOf<BackendKeys>::ok({keys.value->appKey, keys.value->secretKey});
}

}  // namespace tarvenon::services
