// Engine speed: perft leaves per second, search nodes per second at fixed depth next to toga2
// (a UCI engine driven over a pipe for the same time on the same positions), the reset plus a
// depth-2 search the game runs before each move, and the device benchmark's search.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "engine/perft.h"
#include "engine/position.h"

using namespace tarvenon::engine;

namespace {

constexpr const char* kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* kKiwipete =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
constexpr const char* kPosition6 =
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
constexpr const char* kMiddlegame =
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R1BQ1RK1 w - - 0 9";
constexpr const char* kEndgame = "8/5pk1/6p1/3R4/5P2/6PK/r7/8 w - - 0 1";
constexpr const char* kBenchmarkPosition =
    "rnbqkbnr/pppppppp/8/4nN2/2nNnNnN/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

const char* const kSearchPositions[] = {kStart, kKiwipete, kPosition6, kMiddlegame, kEndgame};
const int kSearchDepth[] = {8, 7, 7, 7, 9};

void load(Engine& e, const char* fen) {
    e.ResetGame();
    e.InitializeFromFen(fen);
}

void BM_Perft(benchmark::State& state) {
    const char* fen = state.range(0) == 0 ? kStart : kKiwipete;
    const int depth = state.range(0) == 0 ? 5 : 4;
    Engine e;
    load(e, fen);
    std::uint64_t nodes = 0;
    for (auto _ : state) nodes += Perft(e, depth);
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Perft)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// toga2 over a pipe: position, go movetime, and the node count of its last report.
class Toga {
  public:
    Toga() {
        // Without toga2 the child exits at once; writing to it must fail, not end the bench.
        signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execl("/usr/games/toga2", "toga2", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
        send("uci");
        if (!waitFor("uciok")) return;
        send("setoption name Threads value 1");
        send("isready");
        ok_ = waitFor("readyok");
    }
    ~Toga() {
        if (to_) {
            send("quit");
            fclose(to_);
        }
        if (from_) fclose(from_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    bool ok() const { return ok_; }

    // Nodes and milliseconds toga2 reports for a search of fen for ms.
    std::optional<std::pair<double, double>> search(const char* fen, int ms) {
        send("ucinewgame");
        send(std::string("position fen ") + fen);
        send("go movetime " + std::to_string(ms));
        double nodes = 0, time = 0;
        std::string line;
        while (readLine(line)) {
            if (line.rfind("bestmove", 0) == 0) return std::make_pair(nodes, time);
            const auto n = line.find(" nodes ");
            if (n != std::string::npos) nodes = std::stod(line.substr(n + 7));
            const auto t = line.find(" time ");
            if (t != std::string::npos) time = std::stod(line.substr(t + 6));
        }
        return std::nullopt;
    }

  private:
    void send(const std::string& s) {
        fputs((s + "\n").c_str(), to_);
        fflush(to_);
    }
    bool readLine(std::string& line) {
        char buf[4096];
        if (!fgets(buf, sizeof buf, from_)) return false;
        line = buf;
        return true;
    }
    bool waitFor(const std::string& word) {
        std::string line;
        while (readLine(line))
            if (line.rfind(word, 0) == 0) return true;
        return false;
    }
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
    bool ok_ = false;
};

// Our search to a fixed depth, then toga2 on the same position for the same time.
void BM_SearchVsToga2(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    const char* fen = kSearchPositions[index];
    Engine e;
    e.g_timeout = std::numeric_limits<double>::infinity();
    e.g_maxfinCnt = std::numeric_limits<int>::max();
    double nodes = 0, seconds = 0;
    for (auto _ : state) {
        load(e, fen);
        const auto t0 = std::chrono::steady_clock::now();
        e.RunSearch(kSearchDepth[index]);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        nodes += static_cast<double>(e.nodeCount);
    }
    const double ours = nodes / seconds;
    state.counters["nodes/s"] = ours;
    state.counters["depth"] = kSearchDepth[index];
    Toga toga;
    if (!toga.ok()) {
        state.SetLabel("toga2 not available");
        return;
    }
    const int ms = std::max(200, static_cast<int>(seconds / state.iterations() * 1000));
    if (auto r = toga.search(fen, ms); r && r->second > 0) {
        const double theirs = r->first / (r->second / 1000);
        state.counters["toga2 nodes/s"] = theirs;
        state.counters["ours/toga2"] = ours / theirs;
    }
}
BENCHMARK(BM_SearchVsToga2)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the game does before every computer move at difficulty 4 and up.
void BM_ResetAndDepth2Start(benchmark::State& state) {
    Engine e;
    for (auto _ : state) {
        e.ResetGame();
        e.InitializeFromFen(kStart);
        e.RunSearch(2);
        benchmark::DoNotOptimize(e.g_foundmove);
    }
}
BENCHMARK(BM_ResetAndDepth2Start)->Unit(benchmark::kMicrosecond);

// One step of the device benchmark: a reset and a search of its position at the step's depth.
void BM_DeviceBenchmarkSearch(benchmark::State& state) {
    Engine e;
    for (auto _ : state) {
        e.ResetGame();
        e.InitializeFromFen(kBenchmarkPosition);
        e.RunSearch(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(e.g_foundmove);
    }
    state.counters["nodes"] = static_cast<double>(e.nodeCount);
}
BENCHMARK(BM_DeviceBenchmarkSearch)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The whole device benchmark: fourteen steps, depth 1 for difficulties 1 to 3 and depth 2 from
// 4 on, each a reset, a load and a search run to its end at once. A step passes while its time,
// rounded up to the hundredth, stays within its limit; the last limit is below 0.
void BM_DeviceBenchmarkRun(benchmark::State& state) {
    constexpr double kLimit[14] = {4.155, 3.5,  2.995, 2.57, 2.2,   1.86,  1.55,
                                   1.26,  0.99, 0.735, 0.49, 0.255, 0.035, -0.18};
    Engine e;
    int result = 0;
    double slowestStep = 0;
    for (auto _ : state) {
        result = 0;
        for (int d = 1; d <= 14; ++d) {
            const auto t0 = std::chrono::steady_clock::now();
            e.ResetGame();
            e.InitializeFromFen(kBenchmarkPosition);
            e.RunSearch(d < 4 ? 1 : 2);
            const double t =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            slowestStep = std::max(slowestStep, t);
            if (result == 0 && std::ceil(t * 100) * 0.01 > kLimit[d - 1]) result = d;
        }
    }
    state.counters["result"] = result;
    state.counters["slowest step ms"] = slowestStep * 1000;
}
BENCHMARK(BM_DeviceBenchmarkRun)->Unit(benchmark::kMillisecond);

// Resident memory of one engine after a long search (its table is the bulk).
void BM_EngineMemory(benchmark::State& state) {
    auto residentKb = [] {
        long pages = 0, resident = 0;
        if (FILE* f = fopen("/proc/self/statm", "r")) {
            if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
            fclose(f);
        }
        return static_cast<double>(resident * sysconf(_SC_PAGESIZE) / 1024);
    };
    double grown = 0;
    for (auto _ : state) {
        // Give back what earlier benchmarks freed, so that the engine is measured on pages it
        // touches itself and not on freed memory that is still resident.
        malloc_trim(0);
        const double before = residentKb();
        auto e = std::make_unique<Engine>();
        e->g_timeout = std::numeric_limits<double>::infinity();
        e->g_maxfinCnt = std::numeric_limits<int>::max();
        load(*e, kKiwipete);
        e->RunSearch(7);
        grown = residentKb() - before;
        state.counters["table entries"] = static_cast<double>(e->g_hashTable.size());
    }
    state.counters["engine MB"] = grown / 1024;
    // The bound when every table cell and the whole frame arena have been touched.
    state.counters["bound MB"] =
        (sizeof(Engine) + HashTable::capacityBytes() + (1 << 20)) / 1048576.0;
}
BENCHMARK(BM_EngineMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
