// The server as a process: its command line, its log, a clean stop on SIGTERM, TLS, and what
// survives a kill -9 in the middle of writes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "support/serverprocess.h"
#include "testclient.h"

namespace tarvenon::testing {
namespace {

namespace fs = std::filesystem;

struct CommandResult {
    int status = -1;  // exit status, -1 when killed
    std::string output;
};

// Runs a command to its end (killed after ten seconds), with stdout and stderr together.
CommandResult runCommand(const std::vector<std::string>& args) {
    // The child writes to fds[1] and the parent reads from fds[0]. The parent closes its own copy
    // of fds[1] after the fork, because read() reports the end of the output only when no write
    // end is left open.
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        // The pointers lead into args, which the child has as its own copy, and execvp needs a
        // null after the last one. If execvp returns, the command did not start and the child
        // leaves with 127, so a missing program is seen as a nonzero status.
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    CommandResult r;
    // Drains the pipe while the command runs. Without it, a command that writes more than the pipe
    // can hold would block in write() and never reach its end. Only this thread touches r.output
    // until the join.
    std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0) r.output.append(buf, n);
    });
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // With WNOHANG, waitpid gives 0 while the child still runs. Past the deadline the child is
    // killed, and the second, blocking waitpid collects it, so that no zombie is left and status
    // holds the signal.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reader.join();
    ::close(fds[0]);
    // An exit(2) gives 2 here, while a child ended by SIGKILL has no exit status and gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A folder of the test's own, removed when it goes.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("tarvenon-server-test-" + std::to_string(::getpid()) +
                                            "-" + std::to_string(std::random_device{}()));
        fs::create_directories(path);
    }
    ~TempDir() {
        // With an error_code, remove_all reports a failure without throwing a filesystem error,
        // which a destructor must not let out.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Each case adds its options after the same base options, so the refusal comes from the case
// alone. The order matters: in the second case --listen is the last argument and has nothing after
// it to take as its value.
TEST(ServerCommandLine, BadOptionsExitWithStatus2AndSayWhy) {
    TempDir dir;
    const std::string bin = ServerProcess::binary();
    const std::string notPem = (dir.path / "not.pem").string();
    std::ofstream(notPem) << "not a certificate\n";
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{
             {{"--bogus"}, "unknown option"},
             {{"--listen"}, "needs a value"},
             {{"--listen", "localhost"}, "ADDR:PORT"},
             {{"--listen", "127.0.0.1:70000"}, "port"},
             {{"--listen", "nowhere:80"}, "IP address"},
             {{"--argon2", "max"}, "min or interactive"},
             {{"--max-connections-per-address", "0"}, "number"},
             {{"--max-hashes", "0"}, "number"},
             {{"--max-hashes-per-address", "many"}, "number"},
             {{"--max-database-mb", "0"}, "megabytes"},
             {{"--tls-cert", notPem}, "go together"},
             {{"--tls-key", notPem}, "go together"},
             {{"--tls-cert", (dir.path / "missing.pem").string(), "--tls-key", notPem},
              "cannot read"},
             {{"--tls-cert", notPem, "--tls-key", notPem}, "certificate"},
         }) {
        std::vector<std::string> args = {bin, "--listen", "127.0.0.1:0", "--data",
                                         (dir.path / "data").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        // A server that accepted the options would run on until runCommand kills it, and would
        // then show -1 instead of 2.
        const CommandResult r = runCommand(args);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("listening on"), std::string::npos);
    }
    const CommandResult help = runCommand({bin, "--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--listen", "--data", "--tls-cert", "--tls-key", "--argon2",
                               "--max-connections-per-address", "--max-hashes-per-address",
                               "--max-hashes", "--max-database-mb"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

TEST(ServerProcessLife, SigtermClosesEveryConnectionAndExits0) {
    ServerProcess server;
    const std::string token = signUp(server.port(), "ann");
    WsClient ws(server.port(), token);
    ws.joinAndSubscribe(ws.createRoom("room", 2, {{"a", 1}}));
    HttpClient idle(server.port());
    EXPECT_EQ(idle.request("GET", "/v1/health", "").status, 200);

    EXPECT_EQ(server.stop(), 0);
    EXPECT_TRUE(ws.closedByServer());
    EXPECT_TRUE(idle.closedByServer());
    const std::string log = server.output();
    // Exactly one listening line, then the stop.
    const auto listening = log.find("tarvenon-server listening on http://127.0.0.1:");
    EXPECT_NE(listening, std::string::npos);
    // The first match has 16 characters before its own "listening on", which ends at 28, so a
    // search from 30 on finds only a second one.
    EXPECT_EQ(log.find("listening on", listening + 30), std::string::npos);
    EXPECT_NE(log.find("stopped"), std::string::npos) << log;
}

TEST(ServerProcessLife, TheLogTellsRefusalsButNoPasswordOrToken) {
    ServerProcess server;
    const std::string password = "Very-Secret-Password-41";
    const std::string token = signUp(server.port(), "ann", password);
    {
        HttpClient c(server.port());
        // The wrong password contains the right one, so a log that quoted the attempt would be
        // caught by the search for the password below.
        const auto wrong =
            c.post("users/authenticate", {{"userName", "ann"}, {"password", password + "x"}});
        EXPECT_EQ(wrong.code(), 2002);
        EXPECT_EQ(c.post("documents/insert",
                         {{"db", "d"}, {"collection", "c"}, {"content", {{"k", password}}}}, token)
                      .status,
                  200);
        c.post("users/authenticate", {{"userName", "ann"}, {"password", password}});
    }
    const std::string badToken(64, 'a');
    EXPECT_TRUE(WsClient::tryConnect(server.port(), badToken).has_value());
    {
        WsClient ws(server.port(), token);
        ws.sendRaw("{\"op\":\"nope\",\"text\":\"" + password + "\"}");
        ws.expect("error");
        // No room was made on this server, so 404 names none and the join is refused. Waiting for
        // the answer makes sure that the refusal has been handled before the stop.
        ws.send({{"op", "joinAndSubscribe"}, {"roomId", "404"}});
        ws.expect("joinedAndSubscribed");
    }
    server.stop();
    const std::string log = server.output();
    EXPECT_NE(log.find("refused POST /v1/users/authenticate 401 code 2002 from 127.0.0.1"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("refused GET /v1/rooms 401 code 2003"), std::string::npos) << log;
    EXPECT_NE(log.find("refused ws joinAndSubscribe code 2"), std::string::npos) << log;
    EXPECT_NE(log.find("refused ws message code 1 from 127.0.0.1"), std::string::npos) << log;
    for (const std::string& secret : {password, token, badToken})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(ServerTls, HttpsAndWssWithASelfSignedCertificate) {
    if (runCommand({"openssl", "version"}).status != 0) GTEST_SKIP() << "no openssl command";
    TempDir dir;
    const std::string cert = (dir.path / "cert.pem").string();
    const std::string key = (dir.path / "key.pem").string();
    // -nodes leaves the key without a passphrase, since nobody is there to type one when the
    // server starts. The subjectAltName carries the address as an IP, which is where TLS clients
    // look when they check a certificate for an address.
    const CommandResult made = runCommand(
        {"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
         "-keyout", key, "-out", cert});
    ASSERT_EQ(made.status, 0) << made.output;

    ServerProcess server(ServerProcess::Options{{"--tls-cert", cert, "--tls-key", key}});
    ASSERT_TRUE(server.tls()) << server.output();
    EXPECT_NE(server.output().find("listening on https://127.0.0.1:"), std::string::npos);
    HttpClient https(server.port(), cert);
    const auto created = https.post(
        "users/create", {{"userName", "ann"}, {"password", "pw"}, {"email", "ann@example.com"}});
    ASSERT_EQ(created.status, 200) << created.raw;
    EXPECT_EQ(https.request("GET", "/v1/health", "").status, 200);

    WsClient wss(server.port(), created.body["session"]["token"].get<std::string>(), cert);
    EXPECT_EQ(wss.user(), "ann");
    const std::string id = wss.createRoom("secure", 1, {{"tls", true}});
    wss.joinAndSubscribe(id);
    wss.send({{"op", "send"}, {"text", "over tls"}});
    // A sender gets its own text back, so one member is enough to try both directions over TLS.
    EXPECT_EQ(wss.expect("peerUpdate")["text"], "over tls");

    // A plain client gets no answer from the TLS port.
    HttpClient plain(server.port(), "", std::chrono::seconds(2));
    EXPECT_THROW(plain.request("GET", "/v1/health", ""), std::exception);
}

// Accounts and documents written while the server is killed: every write that was answered
// with success is there after a restart on the same folder.
TEST(ServerDurability, EveryAnsweredWriteSurvivesAKill9) {
    ServerProcess server;
    const int port = server.port();
    const std::string owner = signUp(port, "owner");

    std::mutex mutex;
    std::vector<std::string> users;                      // signed up, answered 200
    std::vector<std::pair<int, std::string>> documents;  // n and id, answered 200
    std::atomic<bool> stop{false};
    auto signUps = [&] {
        try {
            HttpClient c(port, "", std::chrono::seconds(3));
            for (int i = 0; i < 2000 && !stop; ++i) {
                const std::string name = "user" + std::to_string(i);
                const auto a = c.post("users/create", {{"userName", name},
                                                       {"password", "pw" + name},
                                                       {"email", name + "@example.com"}});
                // A name refused for rate is given up, not tried again: if user7 gets 429, the
                // next request is for user8. It was never recorded, so it is not expected after
                // the restart.
                if (a.status == 429) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    continue;
                }
                if (a.status != 200) break;
                // Recorded only once the 200 has arrived. A write whose answer was cut off by the
                // kill may or may not have been kept, and is not checked.
                std::lock_guard<std::mutex> lock(mutex);
                users.push_back(name);
            }
        } catch (const std::exception&) {
            // The server was killed under us.
        }
    };
    auto inserts = [&] {
        try {
            HttpClient c(port, "", std::chrono::seconds(3));
            for (int i = 0; i < 2000 && !stop; ++i) {
                // Each n is sent at most once, so a later search by n must find exactly one
                // document.
                const auto a = c.post("documents/insert",
                                      {{"db", "game"},
                                       {"collection", "moves"},
                                       {"content", {{"n", i}, {"by", "owner"}}}},
                                      owner);
                if (a.status == 429) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    continue;
                }
                if (a.status != 200) break;
                std::lock_guard<std::mutex> lock(mutex);
                documents.emplace_back(i, a.body["document"]["id"].get<std::string>());
            }
        } catch (const std::exception&) {
        }
    };
    std::thread a(signUps), b(inserts);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Enough writes on both sides, or fifteen seconds without them; in that case the two
            // size checks after the joins fail.
            if ((users.size() >= 20 && documents.size() >= 20) ||
                std::chrono::steady_clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The kill comes before stop is set, so that the writers are still sending when it strikes.
    // The other order would let them finish quietly, and the kill might no longer interrupt a
    // write.
    server.kill9();
    stop = true;
    a.join();
    b.join();
    // Both writers have ended, so the lists can be read from here on without the mutex.
    ASSERT_GE(users.size(), 20u);
    ASSERT_GE(documents.size(), 20u);

    server.start();
    HttpClient c(server.port());
    for (const std::string& name : users) {
        HttpAnswer r;
        // Only 429 is tried again, up to 20 times at 100 ms apart, so the rate limit can hold up a
        // name for about two seconds before the check fails.
        for (int attempt = 0; attempt < 20; ++attempt) {
            r = c.post("users/authenticate", {{"userName", name}, {"password", "pw" + name}});
            if (r.status != 429) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_EQ(r.status, 200) << name << ": " << r.raw;
    }
    for (const auto& [n, id] : documents) {
        HttpAnswer r;
        for (int attempt = 0; attempt < 20; ++attempt) {
            r = c.post("documents/find",
                       {{"db", "game"}, {"collection", "moves"}, {"key", "n"}, {"value", n}});
            if (r.status != 429) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // These stop the test at the first document that is missing or doubled, as the index below
        // needs an element to read.
        ASSERT_EQ(r.status, 200) << n << ": " << r.raw;
        ASSERT_EQ(r.body["documents"].size(), 1u);
        EXPECT_EQ(r.body["documents"][0]["id"], id);
    }
}

}  // namespace
}  // namespace tarvenon::testing
