// The engine's command line in its uci mode, run as a process of its own and spoken to through
// its standard input and output, as a chess program would.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The engine started with "uci"; killed and reaped when the test ends, however it ends.
class UciEngine {
  public:
    UciEngine() {
        // A write to an engine that has died fails instead of ending the test program.
        ::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::execl(TARVENON_ENGINE_BIN, "tarvenon-engine", "uci", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toEngine_ = in[1];
        fromEngine_ = out[0];
    }
    ~UciEngine() {
        if (toEngine_ >= 0) ::close(toEngine_);
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fromEngine_ >= 0) ::close(fromEngine_);
    }
    UciEngine(const UciEngine&) = delete;
    UciEngine& operator=(const UciEngine&) = delete;

    bool started() const { return pid_ > 0 && toEngine_ >= 0; }

    void send(const std::string& line) {
        const std::string text = line + "\n";
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(toEngine_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    // The next line that begins with `prefix`, skipping others; nothing once `seconds` have
    // passed or the engine has closed its output. Every line read is kept in `seen`.
    std::optional<std::string> waitFor(const std::string& prefix, double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                seen += line + "\n";
                if (line.rfind(prefix, 0) == 0) return line;
                continue;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd p{fromEngine_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(fromEngine_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Whether the process ends within `seconds`.
    bool exitsWithin(double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return exited_ = true;
            ::usleep(10000);
        }
        return false;
    }

    std::string seen;

  private:
    pid_t pid_ = -1;
    int toEngine_ = -1;
    int fromEngine_ = -1;
    bool exited_ = false;
    std::string buffer_;
};

// Far longer than any wait below: a search that must be stopped never ends by itself.
constexpr const char* kEndlessGo = "go movetime 3600000";
constexpr double kPatience = 20;

TEST(EngineUci, ASearchReadsItsInputAndStopsWhenAsked) {
    UciEngine e;
    ASSERT_TRUE(e.started());
    e.send("uci");
    ASSERT_TRUE(e.waitFor("uciok", kPatience));
    e.send("position startpos moves e2e4 e7e5");
    e.send(kEndlessGo);
    e.send("isready");
    EXPECT_TRUE(e.waitFor("readyok", kPatience)) << e.seen;
    e.send("stop");
    const auto best = e.waitFor("bestmove ", kPatience);
    ASSERT_TRUE(best) << e.seen;
    EXPECT_NE(*best, "bestmove 0000");
    // The engine takes the next search as usual.
    e.send("go depth 2");
    const auto next = e.waitFor("bestmove ", kPatience);
    ASSERT_TRUE(next) << e.seen;
    EXPECT_NE(*next, "bestmove 0000");

    // Quit ends a search and the program.
    e.send(kEndlessGo);
    e.send("quit");
    EXPECT_TRUE(e.exitsWithin(kPatience));
}

TEST(EngineUci, AGameTooLongToSearchIsRefusedInPlainWords) {
    // Knights out and back: every ply legal, as long as the game goes on.
    auto game = [](int plies) {
        const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
        std::string moves = "position startpos moves";
        for (int i = 0; i < plies; ++i) moves += std::string(" ") + cycle[i % 4];
        return moves;
    };
    struct Case {
        const char* name;
        std::string position;
        const char* answer;  // the start of the info line, or nothing when a move is found
    };
    const Case cases[] = {
        {"a long game", game(800), nullptr},
        {"one ply too many", game(801), "info string error: the game is longer than 800 plies"},
        {"far too long", game(1030), "info string error: the game is longer than 800 plies"},
        {"an illegal move", "position startpos moves e2e5", "info string illegal move e2e5"},
    };
    UciEngine e;
    ASSERT_TRUE(e.started());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.seen.clear();
        e.send(c.position);
        e.send("go depth 1");
        const auto best = e.waitFor("bestmove ", kPatience);
        ASSERT_TRUE(best) << e.seen;
        if (c.answer) {
            EXPECT_EQ(*best, "bestmove 0000");
            EXPECT_NE(e.seen.find(c.answer), std::string::npos) << e.seen;
        } else {
            EXPECT_NE(*best, "bestmove 0000");
            EXPECT_EQ(e.seen.find("info string"), std::string::npos) << e.seen;
        }
    }
    e.send("quit");
    EXPECT_TRUE(e.exitsWithin(kPatience));
}

}  // namespace
