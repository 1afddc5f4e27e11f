#pragma once
// Devices (settings + back-end client + player data, each on a documents folder of its own)
// that talk to our server over loopback, and a way to run an operation to its one answer.

#include <gtest/gtest.h>

#include <string>

#include "game/gamesettings.h"
#include "online/playerdata.h"
#include "services/backendclient.h"
#include "support/documentsfixture.h"
#include "support/network.h"

namespace tarvenon::testing {

// A client of the server at that address (ws://HOST:PORT).
inline void useServer(services::BackendClient& client, const std::string& url) {
    auto address = services::ServerAddress::parse(url);
    ASSERT_FALSE(address.isError) << address.message;
    client.useServer(*address.value);
}

// Pumps the client until every answer has been delivered.
inline bool drain(services::BackendClient& client) {
    return waitUntil([&] { return client.pendingAnswers() == 0; }, [&] { client.pump(); });
}

// One device: its own documents, settings, client and player data.
struct Device {
    explicit Device(const std::string& serverUrl) {
        settings.init();
        useServer(client, serverUrl);
        client.setLog(d.print);
        data.init();
    }
    // Runs an operation and pumps until its answer has come, and whatever follows it.
    online::PlayerDataResult run(const std::function<void(online::PlayerDataCallback)>& op) {
        online::PlayerDataResult out;
        int calls = 0;
        op([&](const online::PlayerDataResult& r) {
            out = r;
            ++calls;
        });
        EXPECT_TRUE(waitUntil([&] { return calls > 0 && client.pendingAnswers() == 0; },
                              [&] { client.pump(); }))
            << "no answer in time";
        client.pump();
        EXPECT_EQ(calls, 1);
        return out;
    }
    std::string userName() const { return settings.getUserName().value_or(""); }

    DocumentsFixture d;
    game::GameSettings settings{d.files, d.print};
    services::BackendClient client;
    online::PlayerData data{d.files, client, d.print, &settings};
};

}  // namespace tarvenon::testing
