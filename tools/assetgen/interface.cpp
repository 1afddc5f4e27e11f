/*
 * Draws the icons, hearts, crown, buttons and other interface pictures from geometry alone. Shapes
 * are signed distance functions, negative inside, usually given in a 128-unit square that design
 * scales to the wanted size and turns into a mask. Pictures then layer masks from the back,
 * typically a blurred shadow, a grown outline and the shape itself. A few pictures work directly
 * in pixels. makeInterface calls the drawing functions and names the output paths; they share no
 * state, so one picture does not depend on another having been written.
 */
#include <algorithm>
#include <cmath>

#include "art.h"
#include "glyphs.h"

namespace tarvenon::assetgen {

namespace {

constexpr float kPi = 3.14159265f;

// Masks drawn in a 128-unit design space onto a canvas of `size` pixels.
Mask design(int size, const std::function<float(float, float)>& d) {
    // Positions are divided by k and the distance is multiplied back, so the result is in pixels
    // and edges stay equally sharp at any size. At size 100, k = 0.78125: pixel 50 is design 64,
    // and 8 units become 6.25 pixels.
    float k = size / 128.f;
    return fromSdf(size, size, [&](float x, float y) { return d(x / k, y / k) * k; });
}

// Inside either shape means the smaller distance is negative.
float unionD(float a, float b) {
    return std::min(a, b);
}
// Negating b turns it inside out, so the larger value is negative only inside a and outside b.
float cutD(float a, float b) {
    return std::max(a, -b);
}

// Distance to the part of a ring that lies within `halfAngle` degrees of straight up.
float sdArc(float x, float y, float cx, float cy, float r, float halfWidth, float halfAngle) {
    // Zero is straight up and positive angles lie to the right; the sign of y is turned because
    // image y grows downwards.
    float ang = std::atan2(x - cx, -(y - cy)) * 180 / kPi;
    if (std::abs(ang) <= halfAngle) return sdRing(x, y, cx, cy, r, halfWidth);
    // Beyond the arc, the distance is to a round cap on the nearer end. With halfAngle 45, r 24
    // and centre (64, 100), the right-hand cap sits near (81, 83).
    float a = (ang > 0 ? halfAngle : -halfAngle) * kPi / 180;
    Pt end{cx + r * std::sin(a), cy - r * std::cos(a)};
    return std::hypot(x - end.x, y - end.y) - halfWidth;
}

std::vector<Pt> heartOutline() {
    std::vector<Pt> pts;
    for (int i = 0; i < 160; ++i) {
        float t = 2 * kPi * i / 160;
        float s = std::sin(t);
        float x = 16 * s * s * s;
        float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // The y sign is flipped because the curve points up and image y runs down. The heart spans
        // x 8 to 120; t = 0 gives the notch at y = 42.5 and t = pi the tip at 119.5.
        pts.push_back({64 + x * 3.5f, 60 - y * 3.5f});
    }
    return pts;
}

std::vector<Pt> star(float cx, float cy, float outer, float inner) {
    std::vector<Pt> pts;
    for (int i = 0; i < 10; ++i) {
        // Corners alternate every 36 degrees, starting with an outer one straight up.
        float r = i % 2 ? inner : outer;
        float a = kPi * i / 5;
        pts.push_back({cx + r * std::sin(a), cy - r * std::cos(a)});
    }
    return pts;
}

// A white icon with a soft shadow under it, so that it reads on light and dark faces.
Image iconImage(const Mask& m) {
    Image img(m.w, m.h);
    float k = m.w / 128.f;
    // The offset is cut to whole pixels: at size 110, 2 * k is 1.72 and the shadow drops by one.
    img.paint(blurred(shifted(m, 0, int(2 * k)), 2.5f * k), rgb(0, 0, 0, 0.35f));
    img.paint(m, rgb(1, 1, 1));
    return img;
}

Mask personMask(int size, float cx, float top, float scale) {
    return design(size, [=](float x, float y) {
        float head = sdCircle(x, y, cx, top + 20 * scale, 19 * scale);
        float body = sdBox(x, y, cx, top + 72 * scale, 36 * scale, 26 * scale, 24 * scale);
        // Cuts the rounded box off flat. At scale 1 it would run from top + 46 to top + 98 but
        // ends at top + 88, so the shoulders are round and the bottom is straight.
        body = std::max(body, y - (top + 88 * scale));
        return unionD(head, body);
    });
}

Image icon(const std::string& name, int size) {
    // Each name except profile and friends must set d, because design calls it for the pixels;
    // those two return earlier with their own masks.
    std::function<float(float, float)> d;
    if (name == "play") {
        // Taking a constant off the distance swells the shape by that much and rounds its corners.
        d = [](float x, float y) { return sdPolygon(x, y, {{46, 32}, {46, 96}, {98, 64}}) - 5; };
    } else if (name == "fastforward") {
        d = [](float x, float y) {
            return unionD(sdPolygon(x, y, {{22, 38}, {22, 90}, {62, 64}}) - 4,
                          sdPolygon(x, y, {{64, 38}, {64, 90}, {104, 64}}) - 4);
        };
    } else if (name == "star") {
        auto s = star(64, 68, 56, 23);
        // Captured by value: d is called after this block ends, when s no longer exists.
        d = [s](float x, float y) { return sdPolygon(x, y, s) - 3; };
    } else if (name == "assessment") {
        d = [](float x, float y) {
            // The absolute distance turns the solid box into its outline, 5 units to either side
            // of the edge.
            float frame = std::abs(sdBox(x, y, 64, 64, 44, 44, 10)) - 5;
            float bars =
                unionD(sdBox(x, y, 44, 76, 6, 16, 3),
                       unionD(sdBox(x, y, 64, 64, 6, 28, 3), sdBox(x, y, 84, 84, 6, 8, 3)));
            return unionD(frame, bars);
        };
    } else if (name == "wifi") {
        d = [](float x, float y) {
            // Three arcs round the dot's centre, each 12 units thick with 12 units between them.
            float arcs =
                unionD(sdArc(x, y, 64, 100, 24, 6, 45),
                       unionD(sdArc(x, y, 64, 100, 48, 6, 45), sdArc(x, y, 64, 100, 72, 6, 45)));
            return unionD(arcs, sdCircle(x, y, 64, 100, 9));
        };
    } else if (name == "list") {
        d = [](float x, float y) {
            float r = 1e9f;
            for (float yy : {38.f, 64.f, 90.f})
                r = unionD(r, unionD(sdCircle(x, y, 26, yy, 8), sdBox(x, y, 72, yy, 32, 6, 6)));
            return r;
        };
    } else if (name == "castle") {
        d = [](float x, float y) {
            float body = sdBox(x, y, 64, 76, 30, 34, 0);
            float base = sdBox(x, y, 64, 106, 38, 6, 2);
            float merlons = 1e9f;
            for (float mx : {40.f, 64.f, 88.f})
                merlons = unionD(merlons, sdBox(x, y, mx, 34, 8, 12, 1));
            float ledge = sdBox(x, y, 64, 46, 36, 5, 1);
            // A box with a circle centred on its top edge, y = 86, makes the arch.
            float door = unionD(sdBox(x, y, 64, 98, 11, 12, 0), sdCircle(x, y, 64, 86, 11));
            float window = sdBox(x, y, 64, 64, 4, 8, 2);
            // The cuts come last so that they go through the finished wall and base, not just one
            // part.
            return cutD(cutD(unionD(unionD(body, base), unionD(merlons, ledge)), door), window);
        };
    } else if (name == "sandbox") {
        d = [](float x, float y) {
            float bucket = sdPolygon(x, y, {{32, 58}, {96, 58}, {86, 110}, {42, 110}}) - 2;
            float rim = sdBox(x, y, 64, 56, 36, 6, 3);
            // y - 56 is negative above that line, so only the upper part of the ring is kept.
            float handle = std::max(sdRing(x, y, 64, 58, 30, 4), y - 56);
            float sand = std::max(sdCircle(x, y, 64, 60, 26), y - 52);
            float stripe = sdBox(x, y, 64, 80, 40, 3, 0);
            return cutD(unionD(unionD(bucket, rim), unionD(handle, sand)), stripe);
        };
    } else if (name == "speedometer") {
        d = [](float x, float y) {
            float arc = sdArc(x, y, 64, 80, 48, 6, 100);
            float ticks = 1e9f;
            for (int i = 0; i <= 4; ++i) {
                // Five ticks at -90, -45, 0, 45 and 90 degrees from straight up.
                float a = (-90 + 45 * i) * kPi / 180;
                Pt p{64 + 34 * std::sin(a), 80 - 34 * std::cos(a)};
                Pt q{64 + 26 * std::sin(a), 80 - 26 * std::cos(a)};
                ticks = unionD(ticks, sdSegment(x, y, p, q, 3));
            }
            float needle = sdSegment(x, y, {64, 80}, {88, 52}, 4);
            return unionD(unionD(arc, ticks), unionD(needle, sdCircle(x, y, 64, 80, 9)));
        };
    }
    if (name == "profile") return iconImage(personMask(size, 64, 18, 1.05f));
    if (name == "friends") {
        Mask back = personMask(size, 84, 14, 0.85f);
        Mask front = personMask(size, 52, 28, 1.0f);
        // Without this margin of 5 design units the two white figures would run together.
        Mask gap = grown(front, 5.f * size / 128);
        return iconImage(unite(subtract(back, gap), front));
    }
    return iconImage(design(size, d));
}

Image heart(int size, bool full) {
    auto pts = heartOutline();
    Mask shape = design(size, [&](float x, float y) { return sdPolygon(x, y, pts); });
    float k = size / 128.f;
    Image img(size, size);
    img.paint(blurred(shifted(shape, 0, int(3 * k)), 3 * k), rgb(0, 0, 0, 0.35f));
    if (full) {
        // Grown by 2 units and mostly covered by the next coat, this leaves a dark outline.
        img.paint(grown(shape, 2 * k), rgb(0.35f, 0.02f, 0.05f));
        img.paint(shape, [&](float, float y) {
            return mix(rgb(1.f, 0.36f, 0.40f), rgb(0.78f, 0.05f, 0.12f),
                       std::clamp(y / size, 0.f, 1.f));
        });
        Mask shine = design(size, [](float x, float y) { return sdBox(x, y, 42, 36, 12, 7, 7); });
        img.paint(blurred(intersect(shine, shape), 2 * k), rgb(1, 1, 1, 0.55f));
    } else {
        img.paint(shape, rgb(0.1f, 0.1f, 0.12f, 0.45f));
        // From 1 unit outside the edge to 5 inside, a rim 6 units wide.
        Mask rim = subtract(grown(shape, 1 * k), grown(shape, -5 * k));
        img.paint(rim, rgb(0.85f, 0.85f, 0.88f));
    }
    return img;
}

Image crown(int size) {
    Mask shape = design(size, [](float x, float y) {
        float body =
            sdPolygon(x, y,
                      {{18, 44}, {42, 70}, {64, 30}, {86, 70}, {110, 44}, {100, 96}, {28, 96}}) -
            2;
        float band = sdBox(x, y, 64, 102, 38, 8, 3);
        float balls = unionD(sdCircle(x, y, 18, 40, 8),
                             unionD(sdCircle(x, y, 64, 26, 9), sdCircle(x, y, 110, 40, 8)));
        return unionD(unionD(body, band), balls);
    });
    float k = size / 128.f;
    Image img(size, size);
    img.paint(blurred(shifted(shape, 0, int(3 * k)), 3 * k), rgb(0, 0, 0, 0.4f));
    img.paint(grown(shape, 2 * k), rgb(0.42f, 0.25f, 0.02f));
    img.paint(shape, [&](float x, float y) {
        float t = std::clamp(y / size, 0.f, 1.f);
        Rgba c = mix(rgb(1.f, 0.93f, 0.45f), rgb(0.85f, 0.55f, 0.08f), t);
        // A soft upright band, strongest at 38 percent of the width; a fifth of the width away it
        // has fallen to about 0.37.
        float glow = std::exp(-std::pow((x / size - 0.38f) * 5, 2.f));
        return mix(c, rgb(1, 1, 0.85f), 0.35f * glow);
    });
    Mask gems = design(size, [](float x, float y) {
        return unionD(sdCircle(x, y, 44, 102, 4.5f),
                      unionD(sdCircle(x, y, 64, 102, 5), sdCircle(x, y, 84, 102, 4.5f)));
    });
    img.paint(gems, rgb(0.75f, 0.08f, 0.15f));
    return img;
}

Image loadingIcon(int size) {
    // A ring whose stroke fades along its length: turning, it reads as a spinner.
    float k = size / 128.f;
    Mask ring = design(size, [](float x, float y) { return sdRing(x, y, 64, 64, 48, 9); });
    Image img(size, size);
    img.paint(ring, [&](float x, float y) {
        // Brightest just behind the head, fading clockwise round the ring.
        float a = std::atan2(x / k - 64, -(y / k - 64));
        // atan2 gives -pi to pi; the left half is moved up so that a runs from 0 to 2 pi clockwise
        // from the top.
        if (a < 0) a += 2 * kPi;
        float t = 1 - a / (2 * kPi);
        // Squaring t makes the tail fade early: at the bottom t = 0.5 and the opacity is 0.31.
        return rgb(1, 1, 1, 0.08f + 0.92f * t * t);
    });
    // Centred on the top of the ring's stroke, 64 - 48 = 16, it covers the seam where the
    // brightest and faintest ends meet.
    Mask head = design(size, [](float x, float y) { return sdCircle(x, y, 64, 16, 9); });
    img.paint(head, rgb(1, 1, 1));
    return img;
}

Image donot(int size) {
    float k = size / 128.f;
    Mask sign = design(size, [](float x, float y) {
        float ring = sdRing(x, y, 64, 64, 50, 9);
        float bar = sdSegment(x, y, {29, 99}, {99, 29}, 9);
        // 59 is the ring's outer radius, 50 + 9, so nothing reaches past it.
        return std::max(unionD(ring, bar), sdCircle(x, y, 64, 64, 59));
    });
    Image img(size, size);
    img.paint(blurred(grown(sign, 3 * k), 2 * k), rgb(1, 1, 1, 0.85f));
    img.paint(sign, rgb(0.86f, 0.10f, 0.10f));
    return img;
}

Mask checkbox(int size) {
    return design(size, [](float x, float y) { return sdBox(x, y, 64, 64, 50, 50, 16); });
}

Image blankCheck(int size) {
    float k = size / 128.f;
    Mask box = checkbox(size);
    Image img(size, size);
    img.paint(box, rgb(0.05f, 0.05f, 0.06f, 0.35f));
    // The box less a copy shrunk by 8 units leaves a border; at size 100 it is 6.25 pixels wide.
    img.paint(subtract(box, grown(box, -8 * k)), rgb(0.95f, 0.95f, 0.95f));
    return img;
}

Image checkedBox(int size) {
    float k = size / 128.f;
    Mask box = checkbox(size);
    Image img(size, size);
    img.paint(box, [&](float, float y) {
        return mix(rgb(0.42f, 0.86f, 0.42f), rgb(0.16f, 0.60f, 0.24f), y / size);
    });
    img.paint(subtract(box, grown(box, -8 * k)), rgb(0.95f, 0.95f, 0.95f));
    Mask tick = design(size, [](float x, float y) {
        // Both strokes use (56, 86), so their round ends make a smooth corner.
        return unionD(sdSegment(x, y, {36, 66}, {56, 86}, 8),
                      sdSegment(x, y, {56, 86}, {94, 44}, 8));
    });
    img.paint(blurred(shifted(tick, 0, int(2 * k)), 2 * k), rgb(0, 0, 0, 0.3f));
    img.paint(tick, rgb(1, 1, 1));
    return img;
}

// White, so that the button look can tint it; the face covers the middle half.
Image shadow(bool circle, float sigma) {
    constexpr int size = 256;
    // The 64 pixels left on each side give the blur room to fade out before the edge of the
    // picture.
    Mask face = fromSdf(size, size, [&](float x, float y) {
        return circle ? sdCircle(x, y, 128, 128, 64) : sdBox(x, y, 128, 128, 64, 64, 6);
    });
    Image img(size, size);
    img.paint(blurred(face, sigma), rgb(1, 1, 1));
    return img;
}

Image arrow() {
    constexpr int w = 445, h = 311;
    Mask shape = fromSdf(w, h, [](float x, float y) {
        return sdPolygon(x, y,
                         {{24, 112},
                          {250, 112},
                          {250, 36},
                          {420, 155},
                          {250, 275},
                          {250, 199},
                          {24, 199}}) -
               8;
    });
    Image img(w, h);
    img.paint(blurred(shifted(shape, 0, 8), 7), rgb(0, 0, 0, 0.4f));
    img.paint(grown(shape, 5), rgb(0.45f, 0.22f, 0.02f));
    img.paint(shape, [](float, float y) {
        return mix(rgb(1.f, 0.88f, 0.35f), rgb(0.96f, 0.55f, 0.08f), y / 311.f);
    });
    return img;
}

Image imageButton(int w, int h, Rgba top, Rgba bottom, float radius) {
    Mask face = fromSdf(w, h, [&](float x, float y) {
        return sdBox(x, y, w / 2.f, h / 2.f, w / 2.f - 3, h / 2.f - 3, radius);
    });
    Image img(w, h);
    img.paint(face, [&](float, float y) { return mix(top, bottom, y / h); });
    // Set 3 pixels further in with a radius 3 smaller, so the corners stay concentric and the
    // border keeps an even width.
    Mask inner = fromSdf(w, h, [&](float x, float y) {
        return sdBox(x, y, w / 2.f, h / 2.f, w / 2.f - 6, h / 2.f - 6, radius - 3);
    });
    img.paint(subtract(face, inner), rgb(1, 1, 1, 0.35f));
    Mask gloss = fromSdf(w, h, [&](float x, float y) {
        // Centred at 0.28 h with half height 0.16 h, the gloss covers 12 to 44 percent of the
        // height.
        return sdBox(x, y, w / 2.f, h * 0.28f, w / 2.f - 10, h * 0.16f, radius - 6);
    });
    img.paint(blurred(gloss, 2), rgb(1, 1, 1, 0.12f));
    return img;
}

Image iconButton(const std::string& iconName, Rgba top, Rgba bottom) {
    Image img = imageButton(300, 150, top, bottom, 24);
    // Centred: (300 - 110) / 2 = 95 and (150 - 110) / 2 = 20.
    img.draw(icon(iconName, 110), 95, 20);
    return img;
}

Image slider() {
    constexpr int w = 962, h = 314;
    Image img(w, h);
    // Knob: 314 x 314 at the left.
    Mask knob = fromSdf(314, 314, [](float x, float y) { return sdCircle(x, y, 157, 157, 120); });
    // Knob and track are painted in images of their own, so the knob's shadow cannot spill into
    // the track's part; 314 + 648 = 962 fills the sheet.
    Image k(314, 314);
    k.paint(blurred(shifted(knob, 0, 10), 12), rgb(0, 0, 0, 0.45f));
    k.paint(knob,
            [](float, float y) { return mix(rgb(1, 1, 1), rgb(0.80f, 0.82f, 0.86f), y / 314.f); });
    Mask dot = fromSdf(314, 314, [](float x, float y) { return sdCircle(x, y, 157, 157, 44); });
    k.paint(dot, rgb(0.25f, 0.60f, 0.95f));
    img.draw(k, 0, 0);
    // Track: 648 x 314 beside it, a bar along the middle.
    Mask bar =
        fromSdf(648, 314, [](float x, float y) { return sdBox(x, y, 324, 157, 316, 22, 22); });
    Image t(648, 314);
    t.paint(bar, rgb(0.08f, 0.08f, 0.1f, 0.55f));
    t.paint(subtract(bar, grown(bar, -4)), rgb(1, 1, 1, 0.6f));
    img.draw(t, 314, 0);
    return img;
}

}  // namespace

void makeInterface(AssetWriter& out, const std::string&) {
    out.png("images/donot.png", donot(128));
    out.png("images/blankcheck.png", blankCheck(100));
    // Two 100-pixel frames side by side, unchecked on the left and checked on the right.
    Image sw(200, 100);
    sw.draw(blankCheck(100), 0, 0);
    sw.draw(checkedBox(100), 100, 0);
    out.png("images/switch.png", sw, 2);

    out.png("plugin/materialdesignbuttons/shadow.png", shadow(false, 9));
    out.png("plugin/materialdesignbuttons/shadow_nofade.png", shadow(false, 2.5f));
    out.png("plugin/materialdesignbuttons/shadowcirc.png", shadow(true, 9));
    out.png("plugin/materialdesignbuttons/shadowcirc_nofade.png", shadow(true, 2.5f));

    out.png("images/heart.png", heart(128, true));
    out.png("images/emptyheart.png", heart(128, false));
    out.png("images/crown.png", crown(128));
    out.png("images/loadingicon.png", loadingIcon(128));
    out.png("images/arrow.png", arrow());
    out.png("images/slider.png", slider());

    const std::pair<const char*, const char*> icons[] = {
        {"images/icon_play.png", "play"},
        {"images/icon_star.png", "star"},
        {"images/icon_assessment.png", "assessment"},
        {"images/icon_wifi.png", "wifi"},
        {"images/friends.png", "friends"},
        {"images/profile.png", "profile"},
        {"images/list.png", "list"},
        {"images/fastforward.png", "fastforward"},
        {"images/castle.png", "castle"},
        {"images/sandbox.png", "sandbox"},
        {"images/speedometer.png", "speedometer"}};
    // Drawn at 128, where k is 1 and design units equal pixels.
    for (const auto& [file, name] : icons) out.png(file, icon(name, 128));

    out.png("images/button2_1.png",
            imageButton(400, 100, rgb(0.36f, 0.38f, 0.44f), rgb(0.18f, 0.19f, 0.23f), 18));
    out.png("images/friends_button.png",
            iconButton("friends", rgb(0.35f, 0.62f, 0.95f), rgb(0.15f, 0.38f, 0.75f)));
    out.png("images/list_button.png",
            iconButton("list", rgb(0.55f, 0.45f, 0.85f), rgb(0.33f, 0.24f, 0.62f)));
    out.png("images/quickmatch_button.png",
            iconButton("fastforward", rgb(0.98f, 0.62f, 0.25f), rgb(0.82f, 0.36f, 0.08f)));
}

}  // namespace tarvenon::assetgen
