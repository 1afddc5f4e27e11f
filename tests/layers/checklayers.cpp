// The include check: every file of a layer may include headers of its own layer and of the
// layers it depends on, directly or through them; nothing else. Linking alone would let a
// header-only upward include through.
//
//   checklayers LAYERS_FILE
//
// LAYERS_FILE is written by the build (tarvenon_write_layers): lines "root DIR" (where quoted
// includes are looked up, after the including file's own folder), then per layer "layer NAME",
// its "file PATH" lines and its "dep NAME" lines. Relative paths are taken from the layers
// file's folder. Each include that crosses the layering is printed as file:line; the exit
// status is 1 then, 2 when the layers file or a listed file cannot be read.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Layer {
    std::string name;
    std::vector<fs::path> files;
    std::vector<std::string> deps;
};

struct Layers {
    std::vector<fs::path> roots;
    std::vector<Layer> layers;
};

fs::path normal(const fs::path& base, const std::string& p) {
    fs::path path(p);
    return (path.is_absolute() ? path : base / path).lexically_normal();
}

bool readLayers(const fs::path& file, Layers& out) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << file.string() << ": cannot read the layers file\n";
        return false;
    }
    const fs::path base = fs::absolute(file).parent_path();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream words(line);
        std::string key, value;
        if (!(words >> key)) continue;
        std::getline(words >> std::ws, value);
        const bool needsLayer = key == "file" || key == "dep";
        if (value.empty() || (needsLayer && out.layers.empty()) ||
            (key != "root" && key != "layer" && !needsLayer)) {
            std::cerr << file.string() << ":" << number << ": cannot read \"" << line << "\"\n";
            return false;
        }
        if (key == "root") out.roots.push_back(normal(base, value));
        if (key == "layer") out.layers.push_back({value, {}, {}});
        if (key == "file") out.layers.back().files.push_back(normal(base, value));
        if (key == "dep") out.layers.back().deps.push_back(value);
    }
    if (out.layers.empty()) {
        std::cerr << file.string() << ": no layers\n";
        return false;
    }
    return true;
}

// The target of a line's #include "...", or an empty string.
std::string quotedInclude(const std::string& line) {
    const auto npos = std::string::npos;
    std::size_t i = line.find_first_not_of(" \t");
    if (i == npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == npos || line[i] != '"') return {};
    const std::size_t end = line.find('"', i + 1);
    if (end == npos) return {};
    return line.substr(i + 1, end - i - 1);
}

// Every layer index reachable from `from` through the deps that name layers (packages and
// other targets are not layers and are skipped).
std::set<std::size_t> reachable(const Layers& all, const std::map<std::string, std::size_t>& byName,
                                std::size_t from) {
    std::set<std::size_t> seen{from};
    std::vector<std::size_t> todo{from};
    while (!todo.empty()) {
        const std::size_t at = todo.back();
        todo.pop_back();
        for (const std::string& dep : all.layers[at].deps) {
            const auto it = byName.find(dep);
            if (it != byName.end() && seen.insert(it->second).second) todo.push_back(it->second);
        }
    }
    return seen;
}

std::string names(const Layers& all, const std::set<std::size_t>& which, std::size_t self) {
    std::string out;
    for (std::size_t i : which) {
        if (i == self) continue;
        out += (out.empty() ? "" : ", ") + all.layers[i].name;
    }
    return out.empty() ? "nothing" : out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: checklayers LAYERS_FILE\n";
        return 2;
    }
    Layers all;
    if (!readLayers(argv[1], all)) return 2;

    std::map<std::string, std::size_t> byName;
    std::map<fs::path, std::size_t> owner;
    for (std::size_t i = 0; i < all.layers.size(); ++i) {
        byName[all.layers[i].name] = i;
        for (const fs::path& f : all.layers[i].files) {
            const auto [it, added] = owner.emplace(f, i);
            if (!added && it->second != i) {
                std::cerr << f.string() << ": in two layers, " << all.layers[it->second].name
                          << " and " << all.layers[i].name << "\n";
                return 2;
            }
        }
    }

    int crossings = 0;
    std::size_t files = 0;
    for (std::size_t i = 0; i < all.layers.size(); ++i) {
        const Layer& layer = all.layers[i];
        const std::set<std::size_t> allowed = reachable(all, byName, i);
        for (const fs::path& f : layer.files) {
            std::ifstream in(f);
            if (!in) {
                std::cerr << f.string() << ": cannot read\n";
                return 2;
            }
            ++files;
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                const std::string target = quotedInclude(line);
                if (target.empty()) continue;
                std::vector<fs::path> candidates{(f.parent_path() / target).lexically_normal()};
                for (const fs::path& root : all.roots)
                    candidates.push_back((root / target).lexically_normal());
                for (const fs::path& c : candidates) {
                    const auto it = owner.find(c);
                    if (it == owner.end()) {
                        if (fs::exists(c)) break;  // found, but in no layer (a tool's own file)
                        continue;
                    }
                    if (!allowed.count(it->second)) {
                        std::cout << f.string() << ":" << number << ": #include \"" << target
                                  << "\": " << layer.name << " does not depend on "
                                  << all.layers[it->second].name << " (it may use "
                                  << names(all, allowed, i) << ")\n";
                        ++crossings;
                    }
                    break;
                }
            }
        }
    }
    if (crossings > 0) {
        std::cout << crossings << " include(s) cross the layering\n";
        return 1;
    }
    std::cout << files << " files in " << all.layers.size() << " layers: no include crosses\n";
    return 0;
}
