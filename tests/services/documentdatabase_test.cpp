/*
 * Checks the conversion between plain JSON and the typed document form, the building of queries
 * and update masks, and the handling of failed answers. The converters and query builders return
 * pieces of JSON text, which the tests wrap in braces and parse before looking inside. The
 * database object gets its token, refresh and transport as callbacks, so the tests script the
 * answers and count the calls without a network.
 */
#include "services/documentdatabase.h"

#include <gtest/gtest.h>

namespace tarvenon::services {
namespace {

using nlohmann::json;

// The converter returns a bare member, "fields": {...}, without outer braces. Parsing it also
// proves that quotes and braces inside values were escaped.
json fieldsOf(const std::string& member) {
    return json::parse("{" + member + "}")["fields"];
}

TEST(DocumentDatabase, DocumentsConvertBetweenTypedAndPlainForms) {
    const json plain = {{"n", 3},
                        {"x", 2.5},
                        {"whole", 4.0},
                        {"ok", true},
                        {"s", "a \"quoted\" } text"},
                        {"m", {{"k", 1}}},
                        {"none", nullptr}};
    const json typed = fieldsOf(getFirestoreFormat(plain));
    EXPECT_EQ(typed["n"], (json{{"integerValue", "3"}}));
    EXPECT_EQ(typed["x"], (json{{"doubleValue", "2.5"}}));
    // A double with no fraction is typed as an integer, so 4.0 becomes "4" while 2.5 stays a
    // double. The scalar values checked here are written as strings, the boolean included.
    EXPECT_EQ(typed["whole"], (json{{"integerValue", "4"}}));
    EXPECT_EQ(typed["ok"], (json{{"booleanValue", "true"}}));
    EXPECT_EQ(typed["s"], (json{{"stringValue", "a \"quoted\" } text"}}));
    EXPECT_EQ(typed["m"]["mapValue"]["fields"]["k"], (json{{"integerValue", "1"}}));
    EXPECT_TRUE(typed["none"].contains("nullValue"));

    std::vector<std::string> console;
    const json back = getPlainFormat(
        {{"i", {{"integerValue", "12"}}},
         {"list", {{"arrayValue", {{"values", {{{"stringValue", "a"}}, {{"doubleValue", 1.5}}}}}}}},
         {"map", {{"mapValue", {{"fields", {{"b", {{"booleanValue", false}}}}}}}}},
         {"odd", {{"geoPointValue", 1}}}},
        [&](const std::string& l) { console.push_back(l); });
    // The integer comes back as a number although it was stored as the string "12". The entry of
    // unknown type is left out of the result and leaves one console line instead of failing the
    // whole conversion.
    EXPECT_EQ(back, (json{{"i", 12}, {"list", {"a", 1.5}}, {"map", {{"b", false}}}}));
    EXPECT_EQ(console, std::vector<std::string>{">>>>SHOULDN'T HAPPEN<<<"});
    EXPECT_EQ(getPlainFormat(nullptr), json::object());
}

TEST(DocumentDatabase, FiltersAndMasksKeepUserTextAsData) {
    // Only the field name goes into the mask, percent-encoded: unescaped, the & and = in it would
    // split the URL parameter.
    EXPECT_EQ(getFirestoreFormatForParamsToUpdate({{"a b&c=d", 1}}),
              "&updateMask.fieldPaths=a%20b%26c%3Dd");
    DocumentDatabaseResult failure;
    EXPECT_FALSE(queryKeyEqualsValue("name", std::nullopt, &failure));
    EXPECT_EQ(failure.message, "Could not find games with blank values");
    // This value would close its string and add a second operator if it were pasted in unescaped.
    // After parsing, the operator must still be EQUAL and the whole text must be the value.
    auto f = queryKeyEqualsValue("name", "x\"},\"op\":\"LESS_THAN");
    ASSERT_TRUE(f);
    const json both = json::parse("{" + combineQuery({*f, *f}) + "}");
    const json& one = both["compositeFilter"]["filters"][1]["fieldFilter"];
    EXPECT_EQ(both["compositeFilter"]["op"], "AND");
    EXPECT_EQ(one["op"], "EQUAL");
    EXPECT_EQ(one["value"]["stringValue"], "x\"},\"op\":\"LESS_THAN");
}

TEST(DocumentDatabase, ErrorCheckTakesTheFirstCaseThatApplies) {
    int refreshes = 0;
    DocumentDatabase fb({.getToken = [] { return std::optional<std::string>("t"); },
                 .refreshIdToken = [&] { ++refreshes; }});
    struct Case {
        ResponseEvent event;
        std::optional<std::string> message;  // none: not handled
    };
    // The same status can lead to different results: NOT_FOUND with 404 hands back the whole body
    // as the message, while NOT_FOUND with 200 and no message is not handled at all. An error
    // object inside an array is found too, and an HTML error page becomes a fixed text.
    const std::vector<Case> cases = {
        {{R"({"error":{"status":"NOT_FOUND","message":"gone"}})", 404, false},
         R"({"error":{"status":"NOT_FOUND","message":"gone"}})"},
        {{"oops", 200, true}, "oops"},
        {{R"({"isError":true,"message":"bad move"})", 200, false}, "bad move"},
        {{R"({"error":{"message":"denied"}})", 200, false}, "denied"},
        {{R"({"error":{"status":"NOT_FOUND"}})", 200, false}, std::nullopt},
        {{R"([{"error":{"message":"first"}}])", 200, false}, "first"},
        {{"<html>Error</html><p>Error</p>", 200, false}, "Server error"},
        {{R"({"gameId":"g1"})", 200, false}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Stays empty unless the callback runs, so the comparison below also proves that an
        // unhandled answer calls nothing.
        std::optional<std::string> got;
        const bool handled =
            fb.networkErrorHandler(c.event, [&](const DocumentDatabaseResult& r) { got = r.message; });
        EXPECT_EQ(handled, c.message.has_value()) << c.event.response;
        EXPECT_EQ(got, c.message) << c.event.response;
    }
    // An expired log-in is handled by asking for a new token. The count of one covers the loop
    // above as well, so none of its cases asked for a refresh.
    EXPECT_TRUE(
        fb.networkErrorHandler({R"({"error":{"status":"UNAUTHENTICATED"}})", 401, false}, nullptr));
    EXPECT_EQ(refreshes, 1);
}

TEST(DocumentDatabase, CloudCallsRetryOnceAndNeedATokenWhenAuthorised) {
    std::vector<WebRequest> sent;
    std::vector<ResponseEvent> answers;
    std::optional<std::string> token;
    DocumentDatabase fb({.send =
                     [&](WebRequest r, std::function<void(const ResponseEvent&)> cb) {
                         sent.push_back(r);
                         // The answer is copied and removed before the callback runs, because a
                         // retry calls send again from inside it and must find the next answer at
                         // the front. Each expected request needs one queued answer.
                         ResponseEvent e = answers.front();
                         answers.erase(answers.begin());
                         cb(e);
                     },
                 .getToken = [&] { return token; },
                 .cloudFuncUrl = "https://functions.example",
                 .themeKey = "classic"});
    std::optional<DocumentDatabaseResult> result;
    fb.performGameTask("move", {{"to", "e4"}}, [&](const DocumentDatabaseResult& r) { result = r; });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->message, "Not logged in.");
    EXPECT_TRUE(sent.empty());

    token = "tok";
    const std::string unauth = R"({"error":{"status":"UNAUTHENTICATED"}})";
    answers = {{unauth, 401, false}, {R"({"gameId":"g7"})", 200, false}};
    result.reset();
    fb.performGameTask("move", {{"to", "e4"}}, [&](const DocumentDatabaseResult& r) { result = r; });
    // The refused request and its one retry have both gone out before performGameTask returns, and
    // the caller hears only of the final success.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].url, "https://functions.example/game/play");
    const json body = json::parse(*sent[0].body);
    EXPECT_EQ(body["gameTheme"], "classic");
    EXPECT_EQ(body["gameTask"], "move");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->isError);
    EXPECT_EQ(result->gameId, "g7");

    // Two refusals in a row stop the retries and reach the caller as a failure.
    answers = {{unauth, 401, false}, {unauth, 401, false}};
    result.reset();
    fb.performGameTask("move", {}, [&](const DocumentDatabaseResult& r) { result = r; });
    // Two requests from before plus one attempt and one retry make four; a third attempt would
    // make five.
    EXPECT_EQ(sent.size(), 4u);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isError);
    // The count is back at zero after giving up, so the next call has its own retry again.
    EXPECT_EQ(fb.retryCount(), 0);
}

}  // namespace
}  // namespace tarvenon::services
