// Both clients over https and wss to a server with a certificate of its own making: trusted
// through the CA file, refused without it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "net/loop.h"
#include "services/roomclient.h"
#include "support/appfixture.h"
#include "support/backendfixture.h"

namespace tarvenon::services {
namespace {

// Makes a throwaway key and self-signed certificate with the openssl command, then starts a server
// process on them. When openssl is absent or fails, the constructor returns early and server stays
// null; the tests read that as a reason to skip, not to fail.
struct TlsServer {
    TlsServer() {
        if (std::system("openssl version >/dev/null 2>&1") != 0) return;
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " +
            key + " -out " + cert + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return;
        server = std::make_unique<testing::ServerProcess>(
            testing::ServerProcess::Options{{"--tls-cert", cert, "--tls-key", key}});
    }
    // Order matters here: cert and key build their paths from dir, so dir is declared first.
    // Destruction runs backwards, so the server process goes before the folder holding its files
    // is removed.
    testing::TempFolder dir;
    std::string cert = (dir.path() / "cert.pem").string();
    std::string key = (dir.path() / "key.pem").string();
    std::unique_ptr<testing::ServerProcess> server;
};

TEST(SecureServer, HttpsAndWssWithTheServersCaFile) {
    TlsServer tls;
    if (!tls.server) GTEST_SKIP() << "no openssl command to make a certificate";
    ASSERT_TRUE(tls.server->tls());
    const std::string url = tls.server->wsUrl();
    ASSERT_EQ(url.rfind("wss://", 0), 0u);

    // Without the CA file the certificate is not trusted: unreachable, as for no server.
    {
        // This client is made without the loop that gets the CA file further down, so that setting
        // cannot reach it.
        BackendClient client;
        testing::useServer(client, url);
        std::optional<BackendError> error;
        client.createUser("ann", "pw", "ann@example.com",
                          {[](const auto&) {}, [&](const BackendError& e) { error = e; }});
        ASSERT_TRUE(testing::drain(client));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message, BackendClient::kNetworkMessage);
    }

    auto loop = std::make_shared<net::Loop>();
    // The CA file is set on the loop that both clients below share, so one setting covers https
    // and wss alike.
    ASSERT_EQ(loop->setCaFile(tls.cert), "");
    BackendClient backend(loop);
    testing::useServer(backend, url);
    bool made = false;
    backend.createUser("ann", "pw", "ann@example.com", {[&](const auto&) { made = true; }, {}});
    ASSERT_TRUE(testing::drain(backend));
    ASSERT_TRUE(made);

    RoomClient room(loop);
    room.useServer(*ServerAddress::parse(url).value);
    // The token is fetched through a callback that refers to backend, so backend is declared
    // before room and outlives it.
    room.useTokenSource([&] { return backend.sessionId; });
    std::vector<std::string> heard;
    // The listeners drive the rest of the exchange: creation triggers the join, the join triggers
    // the send, and the text comes back to its own sender.
    RoomListeners l;
    l.onConnect = [&](services::LinkCode c) {
        heard.push_back("connect " + std::to_string(static_cast<int>(c)));
    };
    l.onRoomCreated = [&](protocol::RoomCode c, const std::string& id, const std::string&) {
        heard.push_back("created " + std::to_string(protocol::wireValue(c)));
        room.joinAndSubscribe(id);
    };
    l.onJoinedAndSubscribed = [&](protocol::RoomCode c, const std::string&) {
        heard.push_back("joined " + std::to_string(protocol::wireValue(c)));
        room.sendToRoom("over tls");
    };
    l.onPeerUpdate = [&](const std::string& from, const std::string& text) {
        heard.push_back(from + ": " + text);
    };
    room.setListeners(std::move(l));
    room.connect("ann");
    // The room is requested only after the connection's answer has arrived and is known to be a
    // success.
    ASSERT_TRUE(testing::waitUntil([&] { return !heard.empty(); }, [&] { room.pump(); }));
    ASSERT_EQ(heard.front(), "connect 0");
    room.createRoom("secure", 2, {{"tls", true}}, 15);
    // Four entries make up the full exchange: connect, created, joined, and the echoed text.
    ASSERT_TRUE(testing::waitUntil([&] { return heard.size() >= 4; }, [&] { room.pump(); }));
    EXPECT_EQ(heard,
              (std::vector<std::string>{"connect 0", "created 0", "joined 0", "ann: over tls"}));
}

TEST(SecureServer, StartUpTrustsTheCaFileFromTheEnvironment) {
    TlsServer tls;
    if (!tls.server) GTEST_SKIP() << "no openssl command to make a certificate";
    testing::AppFixture f;
    f.server = tls.server->wsUrl();
    // Every name but this one reads as unset, so variables of the machine running the test have no
    // influence.
    f.start(2, [&](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "TARVENON_SERVER_CA") return tls.cert;
        return std::nullopt;
    });
    std::optional<online::PlayerDataResult> r;
    f.app.playerData->signUpPlayer("ann", "pw", "ann@example.com",
                                   [&](const online::PlayerDataResult& x) { r = x; });
    ASSERT_TRUE(testing::waitUntil([&] { return r.has_value(); }, [&] { f.p.frame(); }));
    EXPECT_FALSE(r->isError) << r->message.value_or("");
    EXPECT_EQ(f.app.gameSettings->getUserName(), "ann");
}

}  // namespace
}  // namespace tarvenon::services
