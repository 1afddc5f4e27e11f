#pragma once
// Helpers for a document database reached over REST (documents in its typed-value form,
// structured-query filters, authorised requests) and for the game's cloud functions. Every
// text that goes into a request body is written as an escaped JSON string, and every key in
// an address is URL-encoded, so values are data and never syntax. Nothing in the game calls
// these yet; the web requests go through a sender that the owner supplies.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tarvenon::services {

// What a web request delivers.
struct ResponseEvent {
    std::string response;
    int status = 0;
    bool isError = false;
};

struct WebRequest {
    std::string url;
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;
};

struct DocumentDatabaseResult {
    bool isError = false;
    std::string message;
    nlohmann::json gameId;
};

// Typed values to a plain object; an absent input gives an empty object.
nlohmann::json getPlainFormat(const nlohmann::json& fields,
                              const std::function<void(const std::string&)>& print = nullptr);
// A plain object to the text of a `fields` member.
std::string getFirestoreFormat(const nlohmann::json& plain);
// The update-mask query parameters, one "&updateMask.fieldPaths=<key>" per key.
std::string getFirestoreFormatForParamsToUpdate(const nlohmann::json& plain);
// A field filter "fieldPath == value", or the failure record for a missing part.
std::optional<std::string> queryKeyEqualsValue(const std::optional<std::string>& fieldPath,
                                               const std::optional<std::string>& value,
                                               DocumentDatabaseResult* failure = nullptr);
std::string combineQuery(const std::vector<std::string>& filters);
// The response handler: decodes a JSON text (nothing for one that is not JSON).
nlohmann::json networkhandler(const std::string& text);
std::string urlEncode(const std::string& s);

struct DocumentDatabaseOptions {
    std::function<void(WebRequest, std::function<void(const ResponseEvent&)>)> send{};
    std::function<std::optional<std::string>()> getToken{};  // the identity token, or nothing
    std::function<void()> refreshIdToken{};
    std::string cloudFuncUrl{};
    std::string themeKey{};
    std::function<void(const std::string&)> print{};
};

class DocumentDatabase {
  public:
    explicit DocumentDatabase(DocumentDatabaseOptions options);

    void callDbFunction(const std::string& address, const std::string& method,
                        const std::optional<std::string>& body,
                        std::function<void(const ResponseEvent&)> callback);
    // A failure record when refused at once (no token where one is needed).
    std::optional<DocumentDatabaseResult> callCloudFunction(
        const std::string& path, const std::string& method, nlohmann::json params,
        bool needsAuthorisation, std::function<void(const ResponseEvent&)> callback);
    void performGameTask(const std::string& taskName, const nlohmann::json& taskParams,
                         std::function<void(const DocumentDatabaseResult&)> callback);
    // True when it handled (and reported) an error.
    bool networkErrorHandler(const ResponseEvent& event,
                             const std::function<void(const DocumentDatabaseResult&)>& callback);

    int retryCount() const { return retries_; }

  private:
    void say(const std::string& line) const;

    DocumentDatabaseOptions options_;
    int retries_ = 0;
};

}  // namespace tarvenon::services
