// The back-end client when the server is missing, silent or answers nonsense: each request
// ends in exactly one failure, delivered from a pump, and never in a success.

#include "services/backendclient.h"

#include <gtest/gtest.h>

#include "net/loop.h"
#include "support/backendfixture.h"
#include "support/rawlistener.h"

namespace tarvenon::services {
namespace {

using namespace std::chrono_literals;

// The outcome of one getUser, counted.
struct Outcome {
    int successes = 0;
    int failures = 0;
    BackendError error;
};

// Sends one request and pumps until it is answered or the wait runs out, then returns the counts.
// The callbacks write to the local outcome by reference, so the answer has to arrive before the
// return.
Outcome getUser(BackendClient& client) {
    Outcome o;
    client.getUser("ana", {[&](const BackendUser&) { ++o.successes; },
                           [&](const BackendError& e) {
                               ++o.failures;
                               o.error = e;
                           }});
    // Nothing is answered during the request itself.
    EXPECT_EQ(o.failures + o.successes, 0);
    EXPECT_TRUE(
        testing::waitUntil([&] { return o.failures + o.successes > 0; }, [&] { client.pump(); }));
    // Pumping on after the first answer gives a second one the chance to show up; the callers
    // expect a count of exactly one.
    for (int i = 0; i < 3; ++i) client.pump();
    return o;
}

TEST(BackendClientFailures, AnswersThatAreNotTheServersFailOnce) {
    // The last three fields are what the error must carry. The code is present only when the body
    // is the server's own error object, and the status is 0 when no HTTP answer was read.
    struct Case {
        const char* what;
        std::optional<std::string> reply;  // none: the server takes the connection, says nothing
        std::string message;
        std::optional<int> code;
        int status;
    };
    const std::string errorBody =
        R"({"error": {"code": 2003, "message": "No session", "details": "expired"}})";
    // A 200 alone is not a success: "hello" is not JSON and {} has no user, so both fail while
    // keeping status 200. For error statuses the text comes from the body if it can be read,
    // giving "No session" with 2003, and otherwise from the number, giving "The server answered
    // 503".
    const Case cases[] = {
        {"silent", std::nullopt, BackendClient::kNetworkMessage, std::nullopt, 0},
        {"not HTTP", std::string("hello\r\n\r\n"), BackendClient::kNetworkMessage, std::nullopt, 0},
        {"200 without JSON",
         std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello"),
         "The server's answer could not be read", std::nullopt, 200},
        {"200 without the user",
         std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}"),
         "The server's answer could not be read", std::nullopt, 200},
        {"503 page",
         std::string("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 6\r\n"
                     "Connection: close\r\n\r\n<html>"),
         "The server answered 503", std::nullopt, 503},
        {"protocol error",
         "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: " +
             std::to_string(errorBody.size()) + "\r\nConnection: close\r\n\r\n" + errorBody,
         "No session", 2003, 401},
    };
    for (const auto& c : cases) {
        testing::RawListener listener(c.reply);
        BackendClient client;
        // The silent listener never answers, so this timeout is what ends that case.
        client.setTimeout(300ms);
        testing::useServer(client, listener.wsUrl());
        const Outcome o = getUser(client);
        EXPECT_EQ(o.successes, 0) << c.what;
        EXPECT_EQ(o.failures, 1) << c.what;
        EXPECT_EQ(o.error.message, c.message) << c.what;
        EXPECT_EQ(o.error.appErrorCode, c.code) << c.what;
        EXPECT_EQ(o.error.httpStatus, c.status) << c.what;
        // A failed request must also leave the list of those waiting, or it would count as pending
        // for good.
        EXPECT_EQ(client.pendingAnswers(), 0u) << c.what;
    }
}

TEST(BackendClientFailures, WithoutAServerEveryRequestFailsAsUnreachable) {
    // This client is never given a server, while the other has an address where nothing listens.
    // Both must fail with the same message.
    BackendClient noAddress;
    BackendClient refused;
    testing::useServer(refused, testing::kUnreachableServer);
    std::vector<std::string> log;
    refused.setLog([&](const std::string& l) { log.push_back(l); });
    for (BackendClient* c : {&noAddress, &refused}) {
        const Outcome o = getUser(*c);
        EXPECT_EQ(o.failures, 1);
        EXPECT_EQ(o.error.message, BackendClient::kNetworkMessage);
        EXPECT_FALSE(o.error.appErrorCode);
    }
    // Only the refused client has a log, so one failed request gives one line.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Back-end service not reached (getUser)"), std::string::npos);
    // Sent, as far as the client goes, with the headers in force.
    ASSERT_EQ(refused.sentRequests().size(), 1u);
    EXPECT_EQ(refused.sentRequests()[0].operation, "getUser");
}

TEST(BackendClientFailures, RefusalsComeAtTheNextPumpAndSendNothing) {
    // A server is listening here, so the empty list of sent requests at the end cannot be put down
    // to a missing address.
    testing::RawListener listener("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    BackendClient client;
    testing::useServer(client, listener.wsUrl());
    std::vector<std::string> heard;
    auto h =
        BackendHandler<BackendUser>{[&](const auto&) { heard.push_back("ok"); },
                                    [&](const BackendError& e) { heard.push_back(e.message); }};
    // The four calls each break one rule: an address without @, a password of one space, an empty
    // name, and a byte 0xE9 that is not followed by the continuation bytes UTF-8 demands.
    client.createUser("ana", "pw", "ana.example.com", h);
    client.createUser("ana", " ", "ana@example.com", h);
    client.authenticate("", "pw", h);
    // A name from a peer that is not UTF-8.
    client.getUser("an\xe9\x6c", h);
    // The callers hear nothing during their own calls; a single pump then delivers all four
    // refusals in the order the calls were made.
    EXPECT_TRUE(heard.empty());
    client.pump();
    EXPECT_EQ(heard,
              (std::vector<std::string>{
                  "The parameter email is not an e-mail address", "The parameter password is blank",
                  "The parameter userName is blank", "The request holds text that is not UTF-8"}));
    EXPECT_TRUE(client.sentRequests().empty());
}

TEST(BackendClientFailures, AClientGoneWithRequestsOnTheirWayCallsNothing) {
    testing::RawListener listener;
    // The test holds the loop too, so it outlives the client and can still run whatever the
    // request left behind.
    auto loop = std::make_shared<net::Loop>();
    // Declared outside the client's scope, so a late callback would still have a live counter to
    // raise.
    int calls = 0;
    {
        BackendClient client(loop);
        testing::useServer(client, listener.wsUrl());
        client.getUser("ana", {[&](const auto&) { ++calls; }, [&](const auto&) { ++calls; }});
        client.pump();
    }
    // Polls the loop directly, since the client that would pump it is gone.
    for (int i = 0; i < 20; ++i) loop->poll();
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tarvenon::services
