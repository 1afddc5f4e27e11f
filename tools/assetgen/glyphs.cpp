/*
 * Turns text rendered by SDL_ttf into coverage masks, and cuts, places and scales such masks. A
 * render goes through alphaOf, which keeps the alpha channel and crops it to the ink; a failed
 * load or render ends as an empty mask instead of an error. SDL_ttf must be initialised before a
 * Font is made.
 */
#include "glyphs.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

namespace tarvenon::assetgen {

namespace {

// Takes ownership of the surface and frees it, also when the conversion fails.
Mask alphaOf(SDL_Surface* s) {
    if (!s) return Mask();
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return Mask();
    Mask m(c->w, c->h);
    for (int y = 0; y < c->h; ++y) {
        // Rows are pitch bytes apart, which can be more than w * 4; RGBA32 fixes the byte order,
        // so alpha is byte 3.
        auto* row = static_cast<uint8_t*>(c->pixels) + static_cast<size_t>(y) * c->pitch;
        for (int x = 0; x < c->w; ++x) m.at(x, y) = row[x * 4 + 3] / 255.f;
    }
    SDL_FreeSurface(c);
    return crop(m, inkBox(m));
}

}  // namespace

Font::Font(const std::string& path, int pointSize) {
    font_ = TTF_OpenFont(path.c_str(), pointSize);
}

Font::~Font() {
    if (font_) TTF_CloseFont(font_);
}

Mask Font::glyph(char32_t ch) const {
    if (!font_) return Mask();
    return alphaOf(
        TTF_RenderGlyph32_Blended(font_, static_cast<Uint32>(ch), SDL_Color{255, 255, 255, 255}));
}

Mask Font::text(const std::string& utf8) const {
    if (!font_) return Mask();
    return alphaOf(TTF_RenderUTF8_Blended(font_, utf8.c_str(), SDL_Color{255, 255, 255, 255}));
}

Box inkBox(const Mask& m, float threshold) {
    // Starts inside out, so the first inked pixel sets all four sides; x1 still at -1 means there
    // was none.
    Box b{m.w, m.h, -1, -1};
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.at(x, y) > threshold) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    if (b.x1 < 0) return Box{};
    return b;
}

Mask crop(const Mask& m, Box b) {
    if (b.width() <= 0 || b.height() <= 0) return Mask();
    Mask r(b.width(), b.height());
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) r.at(x, y) = m.at(x + b.x0, y + b.y0);
    return r;
}

Mask placed(const Mask& src, int w, int h, int x0, int y0) {
    Mask r(w, h);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) {
            int tx = x + x0, ty = y + y0;
            if (tx >= 0 && ty >= 0 && tx < w && ty < h) r.at(tx, ty) = src.at(x, y);
        }
    return r;
}

Mask resized(const Mask& m, int w, int h) {
    Mask r(w, h);
    if (m.w == 0 || m.h == 0) return r;
    float sx = float(m.w) / w, sy = float(m.h) / h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Maps pixel centres onto the source: shrinking 4 to 2, x = 0 lands at 0.5, halfway
            // between the first two pixels.
            float fx = (x + 0.5f) * sx - 0.5f, fy = (y + 0.5f) * sy - 0.5f;
            // floor, not a plain cast, because fx can be negative: enlarging 2 to 4 gives -0.25 at
            // x = 0, hence ix = -1 and tx = 0.75.
            int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
            float tx = fx - ix, ty = fy - iy;
            float a = m.get(ix, iy), b = m.get(ix + 1, iy), c = m.get(ix, iy + 1),
                  d = m.get(ix + 1, iy + 1);
            r.at(x, y) = (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
        }
    return r;
}

}  // namespace tarvenon::assetgen
