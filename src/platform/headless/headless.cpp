/*
 * Stands in for a real screen, sound and input device, keeping everything in memory apart from the
 * documents folder. Callers queue input with touch, key, typeText, appEvent and quit, and
 * pollEvent hands it out in the same order. Time is virtual: setTime and waitForNextFrame move
 * now_ forward without sleeping, and it feeds the calendar and the time stamp of each played
 * sound. Output calls are counted or recorded instead of performed, though console can also echo
 * to stderr.
 */
#include "platform/headless/headless.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <random>

namespace tarvenon::platform {

namespace {

std::filesystem::path makeTempFolder() {
    auto base = std::filesystem::temp_directory_path();
    std::random_device rd;
    std::mt19937_64 rng(rd() ^ static_cast<std::uint64_t>(
                                   std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("tarvenon-docs-" + std::to_string(rng()));
        std::error_code ec;
        // False means that the name is taken or the creation failed; either way another random
        // name is tried, up to 100 times.
        if (std::filesystem::create_directory(p, ec)) return p;
    }
    throw std::runtime_error("cannot create a temporary documents folder");
}

// Counts the UTF-8 bytes that are not continuation bytes (10xxxxxx), so a two-byte letter such as
// "é" counts once.
size_t codePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

// Only a folder made here is owned and later deleted. A folder given by the caller is created if
// needed and outlives the backend.
HeadlessBackend::HeadlessBackend(HeadlessOptions options) : options_(std::move(options)) {
    if (options_.documents.empty()) {
        documents_ = makeTempFolder();
        ownsDocuments_ = true;
    } else {
        documents_ = options_.documents;
        std::filesystem::create_directories(documents_);
    }
}

HeadlessBackend::~HeadlessBackend() {
    if (ownsDocuments_) {
        // The error code overload keeps a failed clean-up from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(documents_, ec);
    }
}

void HeadlessBackend::setTime(double ms) {
    // The clock never runs backwards; an earlier time is ignored.
    if (ms > now_) now_ = ms;
}

double HeadlessBackend::calendarSeconds() {
    return options_.calendarStart + now_ / 1000 + calendarOffset_;
}

void HeadlessBackend::waitForNextFrame(double frameMs) {
    // Frame times are exact multiples of the period, so tests can name them.
    ++frameCount_;
    double t = static_cast<double>(frameCount_) * frameMs;
    if (t > now_) {
        now_ = t;
    } else {
        // The clock was moved past the frame grid: re-anchor the grid here.
        frameCount_ = static_cast<long>(std::ceil(now_ / frameMs));
        now_ = std::max(now_, static_cast<double>(frameCount_) * frameMs);
    }
}

void HeadlessBackend::touch(TouchPhase phase, double x, double y, long id) {
    // RawTouch takes the id before the coordinates, unlike this method's parameters.
    events_.push_back(RawTouch{phase, id, x, y});
}

void HeadlessBackend::key(const std::string& name, KeyPhase phase) {
    events_.push_back(RawKey{phase, name});
}

void HeadlessBackend::typeText(const std::string& text) {
    events_.push_back(RawText{text});
}

void HeadlessBackend::appEvent(AppEventType type) {
    events_.push_back(RawAppEvent{type});
}

void HeadlessBackend::quit() {
    // Queued like other input, so events added earlier are delivered first.
    events_.push_back(RawQuit{});
}

bool HeadlessBackend::pollEvent(BackendEvent& out) {
    // When the queue is empty, out keeps its old value.
    if (events_.empty()) return false;
    out = std::move(events_.front());
    events_.pop_front();
    return true;
}

void HeadlessBackend::render(const Stage&) {
    ++renders_;
}

ScreenInfo HeadlessBackend::screen() {
    // Works on a copy, so the configured status bar height returns once the bar is shown again.
    ScreenInfo s = options_.screen;
    if (statusBarHidden_) s.statusBarHeight = 0;
    return s;
}

double HeadlessBackend::measureTextWidth(const TextStyle& style, std::string_view text) {
    // Each code point is 0.6 of the font size wide, whatever the font: "abc" at size 10 measures
    // 18. Layouts therefore do not depend on installed fonts.
    return 0.6 * style.fontSize * static_cast<double>(codePoints(text));
}

double HeadlessBackend::lineHeight(const TextStyle& style) {
    return 1.2 * style.fontSize;
}

std::optional<Size> HeadlessBackend::imageSize(const std::string& file) {
    // A file marked missing wins over a size registered for it; an unregistered file counts as 100
    // x 100.
    if (missing_.count(file)) return std::nullopt;
    auto it = images_.find(file);
    if (it != images_.end()) return it->second;
    return Size{100, 100};
}

int HeadlessBackend::loadSound(const std::string& file) {
    if (missing_.count(file)) return -1;
    soundFiles_.push_back(file);
    // The id is the index in soundFiles_, so loading a file twice gives two ids. The -1 for a
    // missing file is ignored by playSound.
    return static_cast<int>(soundFiles_.size()) - 1;
}

void HeadlessBackend::playSound(int soundId, int channel, int loops) {
    if (soundId < 0 || soundId >= static_cast<int>(soundFiles_.size())) return;
    sounds_.push_back({soundFiles_[soundId], channel, loops, now_});
}

void HeadlessBackend::stopChannel(int channel) {
    busy_[channel] = false;
}

bool HeadlessBackend::channelBusy(int channel) {
    // find is used because operator[] would add an entry for each channel asked about.
    auto it = busy_.find(channel);
    return it != busy_.end() && it->second;
}

bool HeadlessBackend::openURL(const std::string& url) {
    urls_.push_back(url);
    return true;
}

void HeadlessBackend::console(std::string_view line) {
    console_.emplace_back(line);
    if (echoConsole) std::cerr << line << '\n';
}

}  // namespace tarvenon::platform
