/*
 * Builds error answers: an "error" object holding code, message and details, paired with the HTTP
 * status.
 */
#include "server/backendapi.h"

namespace tarvenon::server {

ApiResponse errorResponse(int status, int code, const std::string& message,
                          const std::string& details) {
    return {status, {{"error", {{"code", code}, {"message", message}, {"details", details}}}}};
}

}  // namespace tarvenon::server
