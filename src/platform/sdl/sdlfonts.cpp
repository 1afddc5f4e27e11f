/*
 * Turns a font name into an open SDL_ttf font and measures text with it in content units. A name
 * is resolved to a path, the path and pixel size pick an open font, and measure() and lineHeight()
 * scale its pixel metrics back. Resolved paths, opened fonts and failures are cached for the life
 * of the object, so a file added later under a name already looked up goes unnoticed. Font
 * pointers handed out stay owned by the cache and die with it.
 */
#include "platform/sdl/sdlfonts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace tarvenon::platform::sdl {

namespace {

namespace fs = std::filesystem;

constexpr const char* kBodyFont = "fonts/Roboto-Regular.ttf";

// System copies of the faces the asset folder carries (the build copies them from these
// packages), for runs without a generated asset folder.
fs::path systemFace(const std::string& base) {
    const fs::path roboto = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF";
    if (base == "Roboto-Bold.ttf") return roboto / base;
    if (base == "Roboto-Regular.ttf") return roboto / base;
    if (base == "BLKCHCRY.TTF") return "/usr/share/fonts/opentype/lobster/lobster.otf";
    return roboto / "Roboto-Regular.ttf";
}

constexpr const char* kWideFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Code points of UTF-8 text; a malformed byte counts as U+FFFD.
template <typename Fn>
void forEachCodePoint(std::string_view s, Fn fn) {
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A stray continuation byte or a sequence cut off by the end of the text uses up one byte,
        // so decoding picks up again at the next one.
        if (len == 0 || i + len > s.size()) {
            fn(0xFFFDu);
            ++i;
            continue;
        }
        // The mask drops the length bits of the lead byte. For 0xC3 0xA9 it keeps 3, and the
        // second byte adds 0x29, which makes 0xE9.
        std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        fn(cp);
        i += len;
    }
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

FontCache::FontCache(fs::path assets, Log log) : assets_(std::move(assets)), log_(std::move(log)) {
    if (!TTF_WasInit() && TTF_Init() != 0) log_(std::string("SDL_ttf: ") + TTF_GetError());
}

FontCache::~FontCache() {
    for (auto& [key, f] : fonts_)
        if (f) TTF_CloseFont(f);
}

int FontCache::pixelSize(double size, double scale) {
    return std::max(1, static_cast<int>(std::lround(size * scale)));
}

fs::path FontCache::resolve(const std::string& nameIn) {
    auto it = resolved_.find(nameIn);
    if (it != resolved_.end()) return it->second;
    std::string name = nameIn.empty() ? kBodyFont : nameIn;
    fs::path found;
    // An absolute name replaces assets_ in the join, so it is tested as it stands.
    if (isFile(assets_ / name)) {
        found = assets_ / name;
    } else if (isFile(name)) {
        found = name;
    } else {
        fs::path fallback = systemFace(fs::path(name).filename().string());
        if (!isFile(fallback)) fallback = kWideFace;
        if (isFile(fallback)) found = fallback;
        log_("font " + name + " not found, using " +
             (found.empty() ? std::string("nothing") : found.string()));
    }
    resolved_[nameIn] = found;
    return found;
}

TTF_Font* FontCache::font(const std::string& name, int px) {
    fs::path path = resolve(name);
    if (path.empty()) return nullptr;
    // The resolved path is the key, so names that end up at the same file share one open font per
    // size.
    auto key = std::make_pair(path.string(), px);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(path.c_str(), px);
    if (!f && warned_.insert(path.string()).second)
        log_("cannot open font " + path.string() + ": " + TTF_GetError());
    // A failed open is stored as null too, which keeps later calls from trying the file again.
    fonts_[key] = f;
    return f;
}

TTF_Font* FontCache::fontFor(const std::string& name, int px, std::string_view text) {
    TTF_Font* primary = font(name, px);
    if (!primary) return nullptr;
    bool missing = false;
    forEachCodePoint(text, [&](std::uint32_t cp) {
        if (!missing && cp >= 0x80 && !TTF_GlyphIsProvided32(primary, cp)) missing = true;
    });
    if (!missing || !isFile(kWideFace)) return primary;
    TTF_Font* wide = font(kWideFace, px);
    if (!wide) return primary;
    // One gained character is enough to switch the whole line, since a line is drawn with a single
    // face.
    int better = 0;
    forEachCodePoint(text, [&](std::uint32_t cp) {
        if (cp >= 0x80 && !TTF_GlyphIsProvided32(primary, cp)) {
            if (TTF_GlyphIsProvided32(wide, cp)) ++better;
        }
    });
    return better > 0 ? wide : primary;
}

double FontCache::measure(const std::string& name, double size, std::string_view text,
                          double scale) {
    if (text.empty() || size <= 0) return 0;
    // Size 10 at scale 1.26 asks for 12.6 pixels and opens 13; a text 130 pixels wide then counts
    // as 130 * 12.6 / 13 / 1.26 = 100 units.
    int px = pixelSize(size, scale);
    TTF_Font* f = fontFor(name, px, text);
    std::string s(text);
    int w = 0, h = 0;
    if (!f || TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) {
        // No usable font: a rough metric per code point keeps layouts sane.
        auto glyphs =
            std::count_if(s.begin(), s.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; });
        return 0.6 * size * static_cast<double>(glyphs);
    }
    // Rounding the pixel size must not change the content width.
    return w * (size * scale / px) / scale;
}

// Uses the named font alone, so line spacing stays the same when fontFor() would pick the wide
// face for some text.
double FontCache::lineHeight(const std::string& name, double size, double scale) {
    if (size <= 0) return 0;
    int px = pixelSize(size, scale);
    TTF_Font* f = font(name, px);
    if (!f) return 1.2 * size;
    return TTF_FontLineSkip(f) * (size * scale / px) / scale;
}

}  // namespace tarvenon::platform::sdl
