// The engine's command line: perft counts, a fixed-depth search, and a minimal UCI loop.
//   tarvenon-engine perft FEN DEPTH
//   tarvenon-engine search FEN DEPTH
//   tarvenon-engine uci
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <deque>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/movetext.h"
#include "engine/perft.h"
#include "engine/position.h"

using namespace tarvenon::engine;

namespace {

constexpr const char* kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The legal move whose text is given, or 0.
Move parseMove(Engine& e, const std::string& text) {
    MoveList list;
    e.GenerateCaptureMoves(list);
    e.GenerateAllMoves(list);
    for (int i = 0; i < list.count; ++i) {
        const Move m = list.moves[i];
        if (FormatMove(m) != text) continue;
        if (!e.MakeMove(m)) return 0;
        e.UnmakeMove(m);
        return m;
    }
    return 0;
}

bool load(Engine& e, const std::string& fen) {
    e.ResetGame();
    const LoadResult r = e.InitializeFromFen(fen);
    if (r.isError) std::cerr << "error: " << r.message << "\n";
    return !r.isError;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int runPerft(const std::string& fen, int depth) {
    Engine e;
    if (!load(e, fen)) return 1;
    const auto t0 = std::chrono::steady_clock::now();
    MoveList list;
    e.GenerateCaptureMoves(list);
    e.GenerateAllMoves(list);
    std::uint64_t total = depth == 0 ? 1 : 0;
    for (int i = 0; i < list.count && depth > 0; ++i) {
        const Move m = list.moves[i];
        if (!e.MakeMove(m)) continue;
        const std::uint64_t n = depth <= 1 ? 1 : Perft(e, depth - 1);
        e.UnmakeMove(m);
        std::cout << FormatMove(m) << ": " << n << "\n";
        total += n;
    }
    const double t = seconds(t0);
    std::cout << "time " << t << " s, " << static_cast<std::uint64_t>(total / (t > 0 ? t : 1e-9))
              << " nodes/s\n"
              << total << "\n";
    return 0;
}

int runSearch(const std::string& fen, int depth) {
    Engine e;
    if (!load(e, fen)) return 1;
    e.g_timeout = std::numeric_limits<double>::infinity();
    e.g_maxfinCnt = std::numeric_limits<int>::max();
    const auto t0 = std::chrono::steady_clock::now();
    e.RunSearch(depth);
    const double t = seconds(t0);
    std::cout << "bestmove " << (e.g_foundmove ? FormatMove(e.g_foundmove) : "none") << "\n"
              << "nodes " << e.nodeCount << "\n"
              << "time " << t << " s ("
              << static_cast<std::int64_t>(e.nodeCount / (t > 0 ? t : 1e-9)) << " nodes/s)\n";
    return 0;
}

// Standard input as lines, read without blocking while a search runs so that the search can
// hear "stop" between its slices; the engine itself stays on this one thread.
class InputLines {
  public:
    // The next line, without its line break. Waits for one when `wait` is set; otherwise
    // only a line that has already arrived. Nothing at the end of the input.
    std::optional<std::string> next(bool wait) {
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            if (ended_) {
                if (buffer_.empty()) return std::nullopt;
                return std::exchange(buffer_, std::string());
            }
            pollfd p{0, POLLIN, 0};
            const int ready = ::poll(&p, 1, wait ? -1 : 0);
            if (ready < 0 && errno == EINTR) continue;
            if (ready == 0) return std::nullopt;
            char chunk[4096];
            const ssize_t n = ready < 0 ? -1 : ::read(0, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ended_ = true;
                continue;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    bool ended() const { return ended_ && buffer_.empty(); }

  private:
    std::string buffer_;
    bool ended_ = false;
};

// The longest game the uci mode plays out before a search: the rest of the engine's move
// stack is for the deepest line a search makes (main search, then quiescence).
constexpr int kMaxGamePlies = kMaxMoveStack - kMaxPly - kMaxQuiescencePly;

int runUci() {
    Engine e;
    const double gameTimeout = e.g_timeout;
    const int gameMadeMoves = e.g_maxfinCnt;
    std::string fen = kStartFen;
    std::vector<std::string> moves;
    InputLines input;
    // Lines that came in during a search and wait for it to end.
    std::deque<std::string> waiting;
    bool quit = false;
    auto setUp = [&]() -> bool {
        if (moves.size() > static_cast<size_t>(kMaxGamePlies)) {
            std::cout << "info string error: the game is longer than " << kMaxGamePlies
                      << " plies (" << moves.size() << "); this engine cannot search it"
                      << std::endl;
            return false;
        }
        if (!load(e, fen)) return false;
        for (const auto& text : moves) {
            const Move m = parseMove(e, text);
            if (!m) {
                std::cout << "info string illegal move " << text << std::endl;
                return false;
            }
            e.MakeMove(m);
            // Keep the moves played as the position's history, but load afresh from here on.
        }
        return true;
    };
    // Runs the search in its slices; between two of them reads what has come in: "stop" (or
    // "quit", or the end of the input) ends the search as its own limits do, with the best
    // move of the last depth it completed; "isready" is answered at once.
    auto search = [&](int depth) {
        ResumableTask task(e.Search(depth));
        bool stopped = false;
        while (task.resume()) {
            if (stopped) continue;
            while (auto line = input.next(false)) {
                std::istringstream in(*line);
                std::string word;
                in >> word;
                if (word == "stop") {
                    stopped = true;
                } else if (word == "quit") {
                    stopped = quit = true;
                } else if (word == "isready") {
                    std::cout << "readyok" << std::endl;
                } else {
                    waiting.push_back(*line);
                }
            }
            if (input.ended()) stopped = quit = true;
            if (stopped) e.g_searchValid = false;
        }
    };
    while (!quit) {
        std::string line;
        if (!waiting.empty()) {
            line = std::move(waiting.front());
            waiting.pop_front();
        } else if (auto next = input.next(true)) {
            line = std::move(*next);
        } else {
            break;
        }
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        if (cmd == "uci") {
            std::cout << "id name tarvenon\nid author tarvenon\nuciok" << std::endl;
        } else if (cmd == "isready") {
            std::cout << "readyok" << std::endl;
        } else if (cmd == "ucinewgame") {
            fen = kStartFen;
            moves.clear();
        } else if (cmd == "position") {
            std::string word;
            in >> word;
            moves.clear();
            if (word == "startpos") {
                fen = kStartFen;
                in >> word;
            } else if (word == "fen") {
                fen.clear();
                while (in >> word && word != "moves") fen += (fen.empty() ? "" : " ") + word;
            }
            if (word == "moves")
                while (in >> word) moves.push_back(word);
        } else if (cmd == "go") {
            int depth = 0;
            double movetime = 0;
            std::string word;
            while (in >> word) {
                if (word == "depth" && !(in >> depth)) depth = 0;
                if (word == "movetime" && !(in >> movetime)) movetime = 0;
            }
            if (!setUp()) {
                std::cout << "bestmove 0000" << std::endl;
                continue;
            }
            // Only the limits asked for; with neither depth nor move time, the engine's own
            // limits (as in a game), so that a search always ends.
            e.g_timeout = movetime > 0 ? movetime / 1000
                          : depth > 0  ? std::numeric_limits<double>::infinity()
                                       : gameTimeout;
            e.g_maxfinCnt =
                depth > 0 || movetime > 0 ? std::numeric_limits<int>::max() : gameMadeMoves;
            if (depth <= 0) depth = kMaxSearchDepth;
            const auto t0 = std::chrono::steady_clock::now();
            search(depth);
            const double t = seconds(t0);
            std::cout << "info nodes " << e.nodeCount << " time "
                      << static_cast<std::int64_t>(t * 1000) << std::endl;
            std::cout << "bestmove " << (e.g_foundmove ? FormatMove(e.g_foundmove) : "0000")
                      << std::endl;
        } else if (cmd == "quit") {
            break;
        }
    }
    return 0;
}

// A depth from the command line: a whole number from 0 (perft) or 1 (search) up.
std::optional<int> depthArgument(const std::string& text, int least) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < least)
        return std::nullopt;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "perft") {
        if (auto depth = depthArgument(args[2], 0)) return runPerft(args[1], *depth);
    } else if (args.size() == 3 && args[0] == "search") {
        if (auto depth = depthArgument(args[2], 1)) return runSearch(args[1], *depth);
    } else if (args.size() == 1 && args[0] == "uci") {
        return runUci();
    }
    std::cerr << "usage: tarvenon-engine perft FEN DEPTH | search FEN DEPTH | uci\n";
    return 2;
}
