#include "services/backendclient.h"

namespace tarvenon::services {

void BackendClient::initialize(std::string appKey, std::string secretKey) {
    appKey_ = std::move(appKey);
    secretKey_ = std::move(secretKey);
    initialized_ = !appKey_.empty() && !secretKey_.empty();
}

void BackendClient::request(const std::string& what,
                            const std::function<void(const BackendResult&)>& cb) {
    if (cb) cb({true, "The service is not reachable (" + what + ")", {}});
}

}  // namespace tarvenon::services
