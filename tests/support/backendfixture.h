#pragma once
// A back-end service on a documents folder of its own, at the lowest hash cost so that
// tests stay quick, with devices (settings + client + player data) that talk to it.

#include <sodium.h>

#include <memory>
#include <string>

#include "game/gamesettings.h"
#include "online/playerdata.h"
#include "services/backendclient.h"
#include "services/backendservice.h"
#include "support/documentsfixture.h"

namespace tarvenon::testing {

inline std::shared_ptr<services::BackendService> quickBackend(const platform::Files& files) {
    return std::make_shared<services::BackendService>(
        files, services::BackendServiceOptions{.opsLimit = crypto_pwhash_OPSLIMIT_MIN,
                                               .memLimit = crypto_pwhash_MEMLIMIT_MIN,
                                               .calendarSeconds = [] { return 1.8e9; }});
}

// One device: its own documents, settings, client and player data.
struct Device {
    explicit Device(std::shared_ptr<services::BackendService> service) {
        settings.init();
        client.connect(std::move(service));
        data.init();
    }
    // Runs an operation and pumps until its answer has come.
    online::PlayerDataResult run(const std::function<void(online::PlayerDataCallback)>& op) {
        online::PlayerDataResult out;
        int calls = 0;
        op([&](const online::PlayerDataResult& r) {
            out = r;
            ++calls;
        });
        for (int i = 0; i < 10 && client.pendingAnswers(); ++i) client.pump();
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
