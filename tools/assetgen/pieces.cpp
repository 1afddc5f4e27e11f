#include "pieces.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>

#include "glyphs.h"

namespace tarvenon::assetgen {

namespace {

constexpr int kSuper = 4;  // drawn at four times the size, then averaged down

constexpr std::array<const char*, 4> kColourWords = {"white", "black", "red", "blue"};
constexpr std::array<const char*, 6> kTypeWords = {"Pawn",   "Rook",  "Knight",
                                                   "Bishop", "Queen", "King"};
// The outline glyphs run king, queen, rook, bishop, knight, pawn from U+2654.
constexpr std::array<char32_t, 6> kOutlineGlyph = {0x2659, 0x2656, 0x2658, 0x2657, 0x2655, 0x2654};
// The solid glyphs follow from U+265A; their light details are cut out of the solid.
constexpr char32_t kSolidOffset = 6;

struct Palette {
    Rgba light, dark;  // body gradient, top to bottom
    Rgba line;         // inner detail lines
    Rgba rim;          // outer edge
};

Palette paletteFor(int colour) {
    switch (colour) {
        case 1:
            return {rgb(0.34f, 0.32f, 0.32f), rgb(0.10f, 0.09f, 0.10f), rgb(0.78f, 0.76f, 0.72f),
                    rgb(0.04f, 0.04f, 0.05f)};
        case 2:
            return {rgb(0.97f, 0.42f, 0.38f), rgb(0.62f, 0.10f, 0.10f), rgb(0.22f, 0.03f, 0.03f),
                    rgb(0.18f, 0.02f, 0.02f)};
        case 3:
            return {rgb(0.42f, 0.93f, 0.93f), rgb(0.00f, 0.50f, 0.54f), rgb(0.00f, 0.16f, 0.19f),
                    rgb(0.00f, 0.12f, 0.15f)};
        default:
            return {rgb(1.00f, 0.99f, 0.95f), rgb(0.80f, 0.76f, 0.68f), rgb(0.14f, 0.12f, 0.11f),
                    rgb(0.10f, 0.09f, 0.08f)};
    }
}

// Everything not reachable from the border without crossing ink.
Mask enclosed(const Mask& ink) {
    int w = ink.w, h = ink.h;
    std::vector<uint8_t> outside(static_cast<size_t>(w) * h, 0);
    std::queue<std::pair<int, int>> q;
    auto push = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        size_t i = static_cast<size_t>(y) * w + x;
        if (outside[i] || ink.at(x, y) >= 0.5f) return;
        outside[i] = 1;
        q.emplace(x, y);
    };
    for (int x = 0; x < w; ++x) push(x, 0), push(x, h - 1);
    for (int y = 0; y < h; ++y) push(0, y), push(w - 1, y);
    while (!q.empty()) {
        auto [x, y] = q.front();
        q.pop();
        push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
    }
    Mask m(w, h);
    for (size_t i = 0; i < m.v.size(); ++i) m.v[i] = outside[i] ? ink.v[i] : 1.f;
    return m;
}

struct GlyphSet {
    std::array<Mask, 6> ink;    // outline glyphs, placed on the working canvas
    std::array<Mask, 6> solid;  // solid glyphs, placed the same way
};

GlyphSet loadGlyphs(const std::string& fontPath, int canvas) {
    GlyphSet set;
    // One scale for all six so that their sizes keep their proportions; the king fills
    // most of the square's height.
    int probeSize = 400;
    Font probe(fontPath, probeSize);
    Mask king = probe.glyph(kOutlineGlyph[5]);
    int pt = king.h > 0 ? static_cast<int>(probeSize * 0.80f * canvas / king.h) : probeSize;
    Font font(fontPath, pt);
    auto place = [&](char32_t ch, bool bigger) {
        Mask g = font.glyph(ch);
        // The pawn is a little small at phone sizes: give it a touch more.
        if (bigger) g = resized(g, g.w * 108 / 100, g.h * 108 / 100);
        int x = (canvas - g.w) / 2;
        int y = static_cast<int>(canvas * 0.915f) - g.h;
        return placed(g, canvas, canvas, x, y);
    };
    for (int t = 0; t < 6; ++t) {
        set.ink[t] = place(kOutlineGlyph[t], t == 0);
        set.solid[t] = place(kOutlineGlyph[t] + kSolidOffset, t == 0);
    }
    return set;
}

Image drawPiece(const Mask& ink, const Mask& solid, int colour, int canvas) {
    const Palette pal = paletteFor(colour);
    const float u = canvas / 128.f;  // one pixel of a 128 px piece
    Mask lines = grown(ink, 0.35f * u);
    Mask body = enclosed(lines);
    Image img(canvas, canvas);

    // Soft contact shadow, then a dark rim that keeps the shape readable on both square
    // colours.
    Mask shadow =
        blurred(shifted(body, static_cast<int>(1.2f * u), static_cast<int>(2.2f * u)), 2.2f * u);
    img.paint(shadow, rgb(0, 0, 0, 0.45f));
    img.paint(grown(body, 1.6f * u), pal.rim);

    Box box = inkBox(body, 0.5f);
    float top = float(box.y0), bottom = float(box.y1);
    float cx = (box.x0 + box.x1) * 0.5f, span = std::max(1.f, bottom - top);
    img.paint(body, [&](float x, float y) {
        float t = std::clamp((y - top) / span, 0.f, 1.f);
        Rgba c = mix(pal.light, pal.dark, t * t * 0.6f + t * 0.4f);
        // A highlight down the upper left, as from a light above the board.
        float hx = (x - (cx - 0.18f * canvas)) / (0.30f * canvas);
        float hy = (y - (top + 0.25f * span)) / (0.45f * span);
        float glow = std::exp(-(hx * hx + hy * hy) * 2.f);
        return mix(c, pal.light, 0.45f * glow);
    });

    if (colour == 1) {
        // Dark piece: the solid glyph's cut-out details in a light colour, the contour dark.
        img.paint(subtract(grown(body, -2.f * u), grown(solid, -0.3f * u)), pal.line);
    } else {
        img.paint(lines, pal.line);
    }
    return img.downsampled(kSuper);
}

}  // namespace

Image pieceImage(const std::string& glyphFontPath, int colour, int type, int size) {
    GlyphSet g = loadGlyphs(glyphFontPath, size * kSuper);
    return drawPiece(g.ink[type], g.solid[type], colour, size * kSuper);
}

void makePieces(AssetWriter& out, const std::string& glyphFontPath) {
    constexpr int size = 128;
    GlyphSet g = loadGlyphs(glyphFontPath, size * kSuper);
    for (int c = 0; c < 4; ++c)
        for (int t = 0; t < 6; ++t)
            out.png(
                std::string("images/piecesets/default/") + kColourWords[c] + kTypeWords[t] + ".png",
                drawPiece(g.ink[t], g.solid[t], c, size * kSuper));
}

}  // namespace tarvenon::assetgen
