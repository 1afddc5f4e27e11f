/*
 * Encodes images and sound samples as files under one root folder and collects a JSON entry for
 * each one that was written. The png, jpg and wav writers each resolve a path, write the file,
 * then append either an entry to files_ or a message to errors_. A failure does not stop later
 * writes. finish must come last, since it saves the entries collected so far and reports whether
 * errors_ stayed empty.
 */
#include "output.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace tarvenon::assetgen {

namespace fs = std::filesystem;

namespace {

// Low byte first whatever the host's byte order: v = 0x1234 with bytes = 2 puts 0x34, then 0x12.
void putLe(std::ofstream& f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xff));
}

}  // namespace

AssetWriter::AssetWriter(std::string root) : root_(std::move(root)) {}

// Creates the parent folders too, so a name may contain subfolders. If that fails the path is
// still returned, and the write that follows can add a second error for the same name.
std::string AssetWriter::pathFor(const std::string& name) {
    fs::path p = fs::path(root_) / name;
    std::error_code ec;
    fs::create_directories(p.parent_path(), ec);
    if (ec) errors_.push_back(name + ": " + ec.message());
    return p.string();
}

void AssetWriter::png(const std::string& name, const Image& img, int frames) {
    if (!img.savePng(pathFor(name))) {
        errors_.push_back(name + ": " + SDL_GetError());
        return;
    }
    nlohmann::json e = {
        {"name", name}, {"type", "image"}, {"width", img.width()}, {"height", img.height()}};
    if (frames > 1) {
        e["frames"] = frames;
        // Integer division: a sheet 100 wide with 3 frames records 33, so the width should be a
        // multiple of the frame count.
        e["frameWidth"] = img.width() / frames;
        e["frameHeight"] = img.height();
    }
    files_.push_back(e);
}

void AssetWriter::jpg(const std::string& name, const Image& img, int quality) {
    if (!img.saveJpg(pathFor(name), quality)) {
        errors_.push_back(name + ": " + SDL_GetError());
        return;
    }
    files_.push_back(
        {{"name", name}, {"type", "image"}, {"width", img.width()}, {"height", img.height()}});
}

void AssetWriter::wav(const std::string& name, const std::vector<float>& samples, int rate,
                      const std::string& requestedAs) {
    std::ofstream f(pathFor(name), std::ios::binary | std::ios::trunc);
    uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36, plus the
    // samples.
    putLe(f, 36 + dataBytes, 4);
    f.write("WAVEfmt ", 8);
    putLe(f, 16, 4);
    putLe(f, 1, 2);  // PCM
    putLe(f, 1, 2);  // mono
    putLe(f, static_cast<uint32_t>(rate), 4);
    putLe(f, static_cast<uint32_t>(rate * 2), 4);
    putLe(f, 2, 2);
    putLe(f, 16, 2);
    f.write("data", 4);
    putLe(f, dataBytes, 4);
    for (float s : samples) {
        // Clamping before scaling keeps the value within 16 bits: 1.5 becomes 32767 instead of
        // wrapping to a negative sample.
        auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.f, 1.f) * 32767));
        putLe(f, static_cast<uint16_t>(v), 2);
    }
    // Closing flushes the buffer, so the test below also sees errors from the last bytes.
    f.close();
    if (!f) {
        errors_.push_back(name + ": write failed");
        return;
    }
    files_.push_back({{"name", name},
                      {"type", "sound"},
                      {"requestedAs", requestedAs},
                      {"rate", rate},
                      {"channels", 1},
                      {"samples", samples.size()}});
}

bool AssetWriter::finish() {
    nlohmann::json doc = {{"files", files_}};
    std::string path = pathFor("manifest.json");
    // Written beside the target and renamed only if nothing failed, so after an error an existing
    // manifest stays as it was.
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::trunc);
        f << doc.dump(2) << "\n";
        if (!f) errors_.push_back("manifest.json: write failed");
    }
    std::error_code ec;
    if (errors_.empty()) fs::rename(tmp, path, ec);
    if (ec) errors_.push_back("manifest.json: " + ec.message());
    return errors_.empty();
}

}  // namespace tarvenon::assetgen
