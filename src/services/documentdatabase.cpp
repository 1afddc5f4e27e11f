/*
 * Translates between plain JSON and Firestore's typed values, builds query fragments, and sends
 * requests through the functions supplied in options_. A game task runs from performGameTask to
 * callCloudFunction, which adds the token and repeats a request refused as unauthenticated; the
 * answer then passes networkErrorHandler before the caller gets a DocumentDatabaseResult.
 * callDbFunction is the plainer path and hands the raw answer to its callback. The retry count is
 * a member, shared by all cloud calls of one object.
 */
#include "services/documentdatabase.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace tarvenon::services {

using nlohmann::json;

namespace {

constexpr const char* kNotLoggedIn = "Not logged in.";

// A typed value is an object with exactly one member, whose key names the type, such as
// {"integerValue":"42"}. ok turns false only for a wrong shape or an unknown type, and the caller
// then leaves the value out; an unreadable number is a null with ok still true.
json plainValue(const json& typed, const std::function<void(const std::string&)>& print, bool& ok) {
    ok = true;
    if (!typed.is_object() || typed.size() != 1) {
        ok = false;
        return nullptr;
    }
    const auto member = typed.begin();
    const std::string type = member.key();
    const json& v = member.value();
    if (type == "stringValue" || type == "nullValue" || type == "timestampValue" ||
        type == "booleanValue")
        return v;
    if (type == "integerValue" || type == "doubleValue") {
        if (v.is_number()) return v;
        // Firestore's JSON carries 64-bit integers as text. used must reach the end of it: "42"
        // gives 42, while "42x" stops after two characters and gives null. Text without a number,
        // or out of range, throws and ends as null too.
        if (v.is_string()) {
            const std::string s = v.get<std::string>();
            try {
                size_t used = 0;
                if (type == "integerValue") {
                    long long n = std::stoll(s, &used);
                    if (used == s.size()) return n;
                } else {
                    double d = std::stod(s, &used);
                    if (used == s.size()) return d;
                }
            } catch (const std::exception&) {
            }
        }
        return nullptr;
    }
    // Recurses through getPlainFormat, which gives an empty object when a map has no fields.
    if (type == "mapValue")
        return getPlainFormat(v.is_object() ? v.value("fields", json()) : json(), print);
    if (type == "arrayValue") {
        json list = json::array();
        // An array without "values" becomes an empty list.
        const json values = v.is_object() ? v.value("values", json::array()) : json::array();
        if (values.is_array())
            for (const auto& entry : values) {
                bool entryOk = true;
                json e = plainValue(entry, print, entryOk);
                // An entry that cannot be read is dropped, so those after it move up one place.
                if (entryOk) list.push_back(std::move(e));
            }
        return list;
    }
    ok = false;
    return nullptr;
}

json typedValue(const json& v) {
    if (v.is_object()) {
        json fields = json::object();
        for (auto& [k, x] : v.items()) fields[k] = typedValue(x);
        return {{"mapValue", {{"fields", fields}}}};
    }
    if (v.is_string()) return {{"stringValue", v}};
    if (v.is_boolean()) return {{"booleanValue", v.get<bool>() ? "true" : "false"}};
    // Integers travel as text, the form plainValue reads back.
    if (v.is_number_integer()) return {{"integerValue", v.dump()}};
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // A whole number held as a float is sent as an integer: 3.0 becomes "3", while 3.5 stays a
        // double. The bound keeps the cast within long long, which ends near 9.22e18, and isfinite
        // rules out infinity, which equals its own floor.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
            return {{"integerValue", std::to_string(static_cast<long long>(d))}};
        return {{"doubleValue", v.dump()}};
    }
    return {{"nullValue", nullptr}};
}

// Parses without exceptions. Malformed text gives a discarded value that is neither object nor
// array, so the type checks of the callers reject it.
json decode(const std::string& text) {
    return json::parse(text, nullptr, false);
}

std::string errorStatus(const json& decoded) {
    if (!decoded.is_object()) return "";
    auto it = decoded.find("error");
    if (it == decoded.end() || !it->is_object()) return "";
    auto s = it->find("status");
    return s != it->end() && s->is_string() ? s->get<std::string>() : "";
}

std::string messageOf(const json& o) {
    if (!o.is_object()) return "";
    auto it = o.find("message");
    return it != o.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

json getPlainFormat(const json& fields, const std::function<void(const std::string&)>& print) {
    json out = json::object();
    if (!fields.is_object()) return out;
    for (auto& [key, typed] : fields.items()) {
        bool ok = true;
        json v = plainValue(typed, print, ok);
        // One unreadable field is reported and skipped; the rest of the document still comes
        // through.
        if (ok)
            out[key] = std::move(v);
        else if (print)
            print(">>>>SHOULDN'T HAPPEN<<<");
    }
    return out;
}

// Returns a bare member without outer braces, for the caller to wrap: {"score":5} gives
// "fields":{"score":{"integerValue":"5"}}.
std::string getFirestoreFormat(const json& plain) {
    json fields = json::object();
    if (plain.is_object())
        for (auto& [k, v] : plain.items()) fields[k] = typedValue(v);
    return "\"fields\":" + fields.dump();
}

std::string urlEncode(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the closing zero. Encoding goes byte by
            // byte, so a two-byte UTF-8 letter such as é becomes %C3%A9.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// Uses only the keys. Each part begins with &, so the result has to follow an existing query
// parameter: keys a and b give &updateMask.fieldPaths=a&updateMask.fieldPaths=b.
std::string getFirestoreFormatForParamsToUpdate(const json& plain) {
    std::string out;
    if (plain.is_object())
        for (auto& [k, v] : plain.items()) out += "&updateMask.fieldPaths=" + urlEncode(k);
    return out;
}

std::optional<std::string> queryKeyEqualsValue(const std::optional<std::string>& fieldPath,
                                               const std::optional<std::string>& value,
                                               DocumentDatabaseResult* failure) {
    if (!fieldPath || !value) {
        if (failure) *failure = {true, "Could not find games with blank values", nullptr};
        return std::nullopt;
    }
    // Built as JSON and dumped, so quotes in the value are escaped. Like getFirestoreFormat, the
    // result has no outer braces; combineQuery adds them.
    json filter = {{"field", {{"fieldPath", *fieldPath}}},
                   {"op", "EQUAL"},
                   {"value", {{"stringValue", *value}}}};
    return "\"fieldFilter\":" + filter.dump();
}

std::string combineQuery(const std::vector<std::string>& filters) {
    std::string list;
    for (size_t i = 0; i < filters.size(); ++i) list += (i ? ",{" : "{") + filters[i] + "}";
    return "\"compositeFilter\":{\"op\":\"AND\",\"filters\":[" + list + "]}";
}

json networkhandler(const std::string& text) {
    return decode(text);
}

DocumentDatabase::DocumentDatabase(DocumentDatabaseOptions options) : options_(std::move(options)) {
    // Without a send function each request is answered at once with an error, so callers still
    // hear back and send can be called unchecked.
    if (!options_.send)
        options_.send = [](WebRequest, std::function<void(const ResponseEvent&)> cb) {
            if (cb) cb({"No network service", 0, true});
        };
}

void DocumentDatabase::say(const std::string& line) const {
    if (options_.print) options_.print(line);
}

void DocumentDatabase::callDbFunction(const std::string& address, const std::string& method,
                                      const std::optional<std::string>& body,
                                      std::function<void(const ResponseEvent&)> callback) {
    WebRequest r{address, method, {{"Content-Type", "application/json"}}, body};
    auto token = options_.getToken ? options_.getToken() : std::nullopt;
    if (!token) {
        // Shaped like an error body from the server, so a callback that reads the response finds
        // an error there. Nothing is sent.
        json answer = {{"error", {{"status", "No token found"}, {"message", "No token found"}}}};
        if (callback) callback({answer.dump(), 0, false});
        return;
    }
    r.headers.emplace_back("Authorization", "Bearer " + *token);
    options_.send(std::move(r), std::move(callback));
}

// A filled result means the request was refused before sending, and the callback has not been
// called. Otherwise the outcome arrives through the callback.
std::optional<DocumentDatabaseResult> DocumentDatabase::callCloudFunction(
    const std::string& path, const std::string& method, json params, bool needsAuthorisation,
    std::function<void(const ResponseEvent&)> callback) {
    auto token = options_.getToken ? options_.getToken() : std::nullopt;
    if (needsAuthorisation && !token) {
        say("No token found in callCloudFunction");
        return DocumentDatabaseResult{true, kNotLoggedIn, nullptr};
    }
    WebRequest r{
        options_.cloudFuncUrl + path, method, {{"Content-Type", "application/json"}}, std::nullopt};
    if (needsAuthorisation) r.headers.emplace_back("Authorization", "Bearer " + *token);
    if (method == "POST") {
        if (!params.is_object()) params = json::object();
        params["gameTheme"] = options_.themeKey;
    }
    r.body = params.dump();
    // The lambda holds this, so the object must outlive a request under way. The captured params
    // already contain gameTheme.
    options_.send(
        r, [this, path, method, params, needsAuthorisation, callback](const ResponseEvent& e) {
            if (errorStatus(decode(e.response)) == "UNAUTHENTICATED") {
                ++retries_;
                // The first refusal repeats the request, asking getToken afresh; a second raises
                // the count to 2, which resets it and passes the answer on.
                if (retries_ == 1) {
                    auto refused =
                        callCloudFunction(path, method, params, needsAuthorisation, callback);
                    // If the token has gone by now, the repeat was not sent and will not call
                    // back, so the first answer is delivered instead.
                    if (refused && callback) callback(e);
                    return;
                }
                retries_ = 0;
                // A second refusal in a row goes to the caller, whose error check reports it.
                if (callback) callback(e);
                return;
            }
            retries_ = 0;
            if (callback) callback(e);
        });
    return std::nullopt;
}

void DocumentDatabase::performGameTask(
    const std::string& taskName, const json& taskParams,
    std::function<void(const DocumentDatabaseResult&)> callback) {
    auto refused = callCloudFunction(
        "/game/play", "POST", {{"gameTask", taskName}, {"taskParams", taskParams}}, true,
        [this, taskName, callback](const ResponseEvent& e) {
            say("response for " + taskName);
            say(json{{"retryCount", retries_}, {"cloudFuncUrl", options_.cloudFuncUrl}}.dump(2));
            // The handler has already called the callback when it returns true; going on would
            // call it twice.
            if (networkErrorHandler(e, callback)) return;
            json answer = networkhandler(e.response);
            say("done!");
            json gameId =
                answer.is_object() && answer.contains("gameId") ? answer["gameId"] : json();
            if (callback) callback({false, "", gameId});
        });
    // The caller hears of a refusal too, rather than waiting for nothing.
    if (refused && callback) callback(*refused);
}

// Returns true once it has reported an error to the callback, and false if the caller should go on
// with the response.
bool DocumentDatabase::networkErrorHandler(
    const ResponseEvent& event,
    const std::function<void(const DocumentDatabaseResult&)>& callback) {
    auto report = [&](std::string message) {
        if (callback) callback({true, std::move(message), nullptr});
    };
    const json decoded = decode(event.response);
    const std::string status = errorStatus(decoded);
    // Comes before the status check, which would otherwise report the raw response and skip the
    // token refresh.
    if (status == "UNAUTHENTICATED" || status == "Non-Authoritative Information") {
        if (options_.refreshIdToken) options_.refreshIdToken();
        report(kNotLoggedIn);
        return true;
    }
    if (event.isError || event.status != 200) {
        report(event.response);
        return true;
    }
    auto flag = decoded.is_object() ? decoded.find("isError") : decoded.end();
    if (flag != decoded.end() && flag->is_boolean() && flag->get<bool>()) {
        report(messageOf(decoded));
        return true;
    }
    // NOT_FOUND passes as no error, so the caller has to deal with the missing document itself.
    if (decoded.is_object() && decoded.contains("error") && status != "NOT_FOUND") {
        report(messageOf(decoded["error"]));
        return true;
    }
    // Firestore can answer a query with an array, in which case the error sits in its first
    // element.
    if (decoded.is_array() && !decoded.empty() && decoded[0].is_object() &&
        decoded[0].contains("error")) {
        report(messageOf(decoded[0]["error"]));
        return true;
    }
    // Catches an HTML error page sent with status 200, for example one with <title>Error</title>;
    // it is not JSON, so the checks above miss it.
    if (event.response.find("Error<") != std::string::npos) {
        report("Server error");
        return true;
    }
    return false;
}

}  // namespace tarvenon::services
