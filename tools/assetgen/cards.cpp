/*
 * Draws the instruction cards, the leaderboard pictures and two large backgrounds, then hands them
 * to the writer. The pictures are built back to front: a board patch or a computed fill first,
 * then masks painted in a colour and piece images. Later layers cover earlier ones, so the order
 * of the paint and draw calls decides what shows. makeCards is the entry point, and the other
 * functions are local helpers.
 */
#include <algorithm>
#include <cmath>

#include "art.h"
#include "glyphs.h"
#include "pieces.h"

namespace tarvenon::assetgen {

namespace {

constexpr float kPi = 3.14159265f;

// The queued-move look of the game: a line from the piece and a ring on the target.
void drawQueuedMove(Image& img, Pt from, Pt to, float side, Rgba colour) {
    float len = std::hypot(to.x - from.x, to.y - from.y);
    // The line stops 0.28 of a square short of the target's centre, on the ring itself. With side
    // 170, from (255, 425) to (255, 255), it ends at y = 302.6. The two points must differ, since
    // their distance is the divisor.
    Pt end{to.x - (to.x - from.x) / len * side * 0.28f,
           to.y - (to.y - from.y) / len * side * 0.28f};
    Mask line = fromSdf(img.width(), img.height(),
                        [&](float x, float y) { return sdSegment(x, y, from, end, side * 0.05f); });
    Mask ring = fromSdf(img.width(), img.height(), [&](float x, float y) {
        return sdRing(x, y, to.x, to.y, side * 0.28f, side * 0.05f);
    });
    // Joined first, so that line and ring cast one shadow and share one coat of colour.
    Mask both = unite(line, ring);
    img.paint(blurred(shifted(both, 0, 3), 3), rgb(0, 0, 0, 0.35f));
    img.paint(both, colour);
}

// The cool-down bar: a white sheet over the lower part of the square.
void drawCoolDown(Image& img, Pt centre, float side, float fraction) {
    // The bottom edge stays fixed and the top sinks as the fraction falls. Side 170 and fraction
    // 0.45 give a bar 75.15 high, from y = 433.35 to 508.5 for a centre at 425.
    float h = (side - 3) * fraction;
    Mask bar = fromSdf(img.width(), img.height(), [&](float x, float y) {
        return sdBox(x, y, centre.x, centre.y + (side - 3) / 2 - h / 2, (side - 3) / 2, h / 2);
    });
    img.paint(bar, rgb(1, 1, 1, 0.55f));
}

Image premoveCard(const std::string& glyphFont) {
    constexpr int side = 170;
    Image img = boardPatch(3, 3, side, true);
    img = img.cropped(0, 0, 510, 510);
    Image pawn = pieceImage(glyphFont, 0, 0, side);
    Pt pawnAt{255, 425}, target{255, 255};
    drawQueuedMove(img, pawnAt, target, side, rgb(0.5f, 1, 0.5f));
    img.draw(pawn, 170, 340);
    // Painted after the pawn so that the sheet whitens the piece as well as its square.
    drawCoolDown(img, pawnAt, side, 0.45f);
    img.draw(pieceImage(glyphFont, 1, 2, side), 0, 0);
    return img;
}

Image queueCard(const std::string& glyphFont) {
    constexpr int side = 170;
    Image img = boardPatch(3, 3, side, false);
    Pt queenAt{255, 425}, target{255, 85};
    drawQueuedMove(img, queenAt, target, side, rgb(0.5f, 0.5f, 1));
    // This piece stands on the line's path and is drawn after it, so the line seems to pass
    // underneath.
    img.draw(pieceImage(glyphFont, 0, 0, side), 170, 170);
    img.draw(pieceImage(glyphFont, 0, 4, side), 170, 340);
    img.draw(pieceImage(glyphFont, 1, 1, side), 340, 0);
    return img;
}

Image leaderboard(const std::string& glyphFont, const std::string& boldFont, int type, int stars,
                  const std::string& label, Rgba accent) {
    constexpr int n = 512;
    Image img(n, n);
    img.fill([&](float x, float y) {
        float d = std::hypot(x - n / 2.f, y - n * 0.42f) / n;
        return mix(mix(accent, rgb(0.1f, 0.1f, 0.12f), 0.35f), rgb(0.05f, 0.05f, 0.07f),
                   std::clamp(d * 1.6f, 0.f, 1.f));
    });
    Mask ring = fromSdf(n, n, [](float x, float y) { return sdRing(x, y, 256, 210, 150, 7); });
    img.paint(ring, rgb(1.f, 0.84f, 0.35f, 0.9f));
    img.draw(pieceImage(glyphFont, 0, type, 240), 136, 84);
    for (int i = 0; i < stars; ++i) {
        // Centres the row on x = 256 for any count: two stars stand at 228 and 284, three at 200,
        // 256 and 312.
        float cx = 256 + (i - (stars - 1) / 2.f) * 56;
        std::vector<Pt> pts;
        for (int k = 0; k < 10; ++k) {
            // Even corners are outer, odd ones inner; k = 0 points straight up.
            float r = k % 2 ? 9.f : 22.f, a = kPi * k / 5;
            pts.push_back({cx + r * std::sin(a), 392 - r * std::cos(a)});
        }
        img.paint(fromSdf(n, n, [&](float x, float y) { return sdPolygon(x, y, pts) - 1; }),
                  rgb(1.f, 0.84f, 0.35f));
    }
    Font font(boldFont, 56);
    Mask text = font.text(label);
    Mask placedText = placed(text, n, n, (n - text.w) / 2, 430);
    img.paint(blurred(shifted(placedText, 0, 3), 2), rgb(0, 0, 0, 0.6f));
    img.paint(placedText, rgb(1, 1, 1));
    return img;
}

Image cover() {
    constexpr int w = 1100, h = 1000, side = 125;
    Image img(w, h);
    img.fill([&](float x, float y) {
        int cx = int(x / side), cy = int(y / side);
        bool dark = (cx + cy) % 2 == 1;
        float base = dark ? 0.10f : 0.16f;
        // The noise is stretched ten times more across than down, which gives horizontal streaks.
        // The seed differs for each square because cx stays below 40.
        float grain = 0.02f * (fbm(x / 90.f, y / 9.f, uint32_t(cy * 40 + cx), 3) - 0.5f);
        float dx = x / w - 0.5f, dy = y / h - 0.5f;
        float vignette = 1.f - 0.9f * (dx * dx + dy * dy);
        return rgb((base + grain) * vignette, (base + grain) * vignette * 0.97f,
                   (base + grain) * vignette * 1.05f);
    });
    return img;
}

Image woodPlanks() {
    constexpr int w = 1200, h = 1800, plank = 200;
    Image img(w, h);
    img.fill([&](float x, float y) {
        int p = int(x / plank);
        float u = x - p * plank;
        // Each plank reads the noise at its own offset, so the grain does not run on across a
        // joint.
        float shift = hashNoise(p, 3, 5) * 900;
        float warp = fbm(u / 120.f, (y + shift) / 500.f, uint32_t(p + 9), 3);
        float rings = 0.5f + 0.5f * std::sin((u / 14.f + warp * 9.f) * kPi);
        float fine = fbm(u / 6.f, (y + shift) / 90.f, uint32_t(p + 50), 3);
        float tone = 0.85f + 0.12f * hashNoise(p, 8, 5);
        float k = tone * (0.86f + 0.1f * rings + 0.1f * (fine - 0.5f));
        // Three pixels on either side of a boundary darken, so a joint is six wide.
        if (u < 3 || u > plank - 3) k *= 0.55f;  // the joint between planks
        Rgba c = scaled(rgb(0.50f, 0.32f, 0.19f), k);
        float dy = y / h - 0.5f, dx = x / w - 0.5f;
        return scaled(c, 1.f - 0.5f * (dx * dx + dy * dy));
    });
    return img;
}

}  // namespace

void makeCards(AssetWriter& out, const std::string& fontDir) {
    std::string glyphFont = fontDir + "/DejaVuSans.ttf";
    std::string boldFont = fontDir + "/DejaVuSans-Bold.ttf";
    out.jpg("imagesforgameservices/premove.jpg", premoveCard(glyphFont));
    out.jpg("imagesforgameservices/queue.jpg", queueCard(glyphFont));
    out.jpg("imagesforgameservices/lead_classic_easy.jpg",
            leaderboard(glyphFont, boldFont, 0, 1, "EASY", rgb(0.25f, 0.65f, 0.35f)));
    out.jpg("imagesforgameservices/lead_classic_medium.jpg",
            leaderboard(glyphFont, boldFont, 2, 2, "MEDIUM", rgb(0.25f, 0.45f, 0.80f)));
    out.jpg("imagesforgameservices/lead_classic_hard.jpg",
            leaderboard(glyphFont, boldFont, 5, 3, "HARD", rgb(0.80f, 0.25f, 0.25f)));
    out.png("images/covered.png", cover());
    out.jpg("images/wood.jpg", woodPlanks(), 88);
}

}  // namespace tarvenon::assetgen
