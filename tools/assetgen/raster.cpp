/*
 * A small software rasteriser on float pixels: shapes become coverage masks, masks are combined,
 * blurred or grown, and the result is painted in colour onto an image that SDL_image saves.
 * Distances are negative inside a shape, and fromSdf and grown both turn them into coverage with a
 * ramp one pixel wide across the edge. Image stores colour premultiplied by alpha, so painting,
 * drawing and averaging work on the stored values directly, while get and savePng divide the alpha
 * out again.
 */
#include "raster.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvenon::assetgen {

namespace {

float clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

// One-dimensional squared distance transform of a sampled function.
void distance1d(const std::vector<float>& f, std::vector<float>& d, std::vector<int>& v,
                std::vector<float>& z, int n) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Builds the lower envelope of the parabolas (x - p)^2 + f[p]. v holds the positions p of
    // those on the envelope, and v[k] is the lowest between z[k] and z[k + 1], which is why z
    // needs n + 1 entries.
    int k = 0;
    v[0] = 0;
    z[0] = -inf;
    z[1] = inf;
    for (int q = 1; q < n; ++q) {
        float s = 0;
        while (true) {
            int p = v[k];
            // s is where the parabolas of p and q cross. If that is not right of z[k], parabola k
            // is nowhere the lowest and is dropped. With f = {0, 4}, s = (5 - 0) / 2 = 2.5, so
            // position 0 still wins at x = 1 and gives 1.
            s = ((f[q] + float(q) * q) - (f[p] + float(p) * p)) / (2.f * q - 2.f * p);
            if (s <= z[k] && k > 0) {
                --k;
                continue;
            }
            break;
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = inf;
    }
    k = 0;
    // q only increases, so k never has to step back and this pass stays linear.
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        float dq = float(q - v[k]);
        d[q] = dq * dq + f[v[k]];
    }
}

// Squared Euclidean distance of every pixel to the nearest pixel where `seed` is true.
std::vector<float> squaredDistanceTo(const std::vector<bool>& seed, int w, int h) {
    // Finite, because two infinite values would subtract to NaN in distance1d. Without a single
    // seed the results stay near this value.
    constexpr float big = 1e12f;
    std::vector<float> g(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < g.size(); ++i) g[i] = seed[i] ? 0.f : big;
    int n = std::max(w, h);
    std::vector<float> f(n), d(n), z(n + 1);
    std::vector<int> v(n);
    // Squared distances add up per axis, so the column results can be fed in as f for the rows.
    // The scratch buffers are sized for the longer side and serve both passes.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[y] = g[static_cast<size_t>(y) * w + x];
        distance1d(f, d, v, z, h);
        for (int y = 0; y < h; ++y) g[static_cast<size_t>(y) * w + x] = d[y];
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) f[x] = g[static_cast<size_t>(y) * w + x];
        distance1d(f, d, v, z, w);
        for (int x = 0; x < w; ++x) g[static_cast<size_t>(y) * w + x] = d[x];
    }
    return g;
}

// Each step can be undone, so different inputs give different outputs; 0 stays 0.
uint32_t mixBits(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

}  // namespace

Rgba mix(Rgba x, Rgba y, float t) {
    return Rgba{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
}

// Channels clamp separately, so brightening can shift the hue: (0.8, 0.4, 0) times 2 gives (1,
// 0.8, 0).
Rgba scaled(Rgba c, float k) {
    return Rgba{clamp01(c.r * k), clamp01(c.g * k), clamp01(c.b * k), c.a};
}

Rgba withAlpha(Rgba c, float a) {
    return Rgba{c.r, c.g, c.b, a};
}

Mask::Mask(int width, int height, float fill)
    : w(width), h(height), v(static_cast<size_t>(width) * height, fill) {}

Mask fromSdf(int w, int h, const Sdf& d) {
    Mask m(w, h);
    // Samples at pixel centres. A centre right on the edge gets 0.5; half a pixel further in gives
    // 1, half a pixel further out gives 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) m.at(x, y) = clamp01(0.5f - d(x + 0.5f, y + 0.5f));
    return m;
}

float sdCircle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

float sdBox(float x, float y, float cx, float cy, float hw, float hh, float radius) {
    // hw and hh are half sizes that include the rounding: the box shrinks by radius here and grows
    // back at the return. With hw = 10 and radius = 3, a point 12 right of the centre gives qx = 5
    // and a distance of 2.
    float qx = std::abs(x - cx) - hw + radius;
    float qy = std::abs(y - cy) - hh + radius;
    float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
    return outside + std::min(std::max(qx, qy), 0.f) - radius;
}

float sdSegment(float x, float y, Pt a, Pt b, float halfWidth) {
    float px = x - a.x, py = y - a.y, bx = b.x - a.x, by = b.y - a.y;
    float len2 = bx * bx + by * by;
    // Clamping t to the end points gives round caps. A segment of zero length becomes a circle
    // around a.
    float t = len2 > 0 ? std::clamp((px * bx + py * by) / len2, 0.f, 1.f) : 0.f;
    return std::hypot(px - bx * t, py - by * t) - halfWidth;
}

float sdPolygon(float x, float y, const std::vector<Pt>& poly) {
    float best = std::numeric_limits<float>::max();
    bool inside = false;
    // j trails i and starts at the last point, so the outline closes by itself. An empty list
    // skips the loop and returns the largest float, which counts as outside.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        Pt a = poly[j], b = poly[i];
        best = std::min(best, sdSegment(x, y, a, b, 0));
        // Even-odd test along a ray to the right. Comparing with > on both ends counts a vertex at
        // height y once and skips level edges, so a.y - b.y is never zero in the division.
        if ((b.y > y) != (a.y > y) && x < (a.x - b.x) * (y - b.y) / (a.y - b.y) + b.x)
            inside = !inside;
    }
    return inside ? -best : best;
}

float sdRing(float x, float y, float cx, float cy, float r, float halfWidth) {
    // abs folds the disc's distance around its outline, leaving a band 2 * halfWidth wide.
    return std::abs(sdCircle(x, y, cx, cy, r)) - halfWidth;
}

// Both masks must have the same size: the loop follows a and reads b at the same index. The same
// holds for intersect and subtract.
Mask unite(const Mask& a, const Mask& b) {
    Mask m = a;
    for (size_t i = 0; i < m.v.size(); ++i) m.v[i] = std::max(a.v[i], b.v[i]);
    return m;
}

Mask intersect(const Mask& a, const Mask& b) {
    Mask m = a;
    for (size_t i = 0; i < m.v.size(); ++i) m.v[i] = std::min(a.v[i], b.v[i]);
    return m;
}

Mask subtract(const Mask& a, const Mask& b) {
    Mask m = a;
    // A product, so soft edges thin out gradually: 0.5 less 0.5 leaves 0.25.
    for (size_t i = 0; i < m.v.size(); ++i) m.v[i] = a.v[i] * (1.f - b.v[i]);
    return m;
}

Mask shifted(const Mask& m, int dx, int dy) {
    Mask r(m.w, m.h);
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) r.at(x, y) = m.get(x - dx, y - dy);
    return r;
}

Mask scaledMask(const Mask& m, float k) {
    Mask r = m;
    for (float& v : r.v) v = clamp01(v * k);
    return r;
}

Mask blurred(const Mask& m, float sigma) {
    if (sigma <= 0) return m;
    // The kernel reaches three sigma each way, so sigma 2.5 gives radius 8 and 17 weights.
    // Dividing by their sum keeps the overall level unchanged.
    int radius = static_cast<int>(std::ceil(sigma * 3));
    std::vector<float> k(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += k[i + radius] = std::exp(-0.5f * i * i / (sigma * sigma));
    for (float& v : k) v /= sum;
    Mask tmp(m.w, m.h), out(m.w, m.h);
    // A Gaussian splits into a horizontal and a vertical pass, which for radius 8 costs 34 reads a
    // pixel instead of 289.
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float s = 0;
            for (int i = -radius; i <= radius; ++i) s += k[i + radius] * m.get(x + i, y);
            tmp.at(x, y) = s;
        }
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float s = 0;
            for (int i = -radius; i <= radius; ++i) s += k[i + radius] * tmp.get(x, y + i);
            out.at(x, y) = s;
        }
    return out;
}

std::vector<float> signedDistance(const Mask& m) {
    size_t n = m.v.size();
    std::vector<bool> in(n), out(n);
    for (size_t i = 0; i < n; ++i) {
        in[i] = m.v[i] >= 0.5f;
        out[i] = !in[i];
    }
    auto toIn = squaredDistanceTo(in, m.w, m.h);
    auto toOut = squaredDistanceTo(out, m.w, m.h);
    std::vector<float> sd(n);
    // Distances run between pixel centres, so the half pixel puts zero on the border between them:
    // the last pixel inside gets -0.5, the first outside 0.5.
    for (size_t i = 0; i < n; ++i)
        sd[i] = in[i] ? -(std::sqrt(toOut[i]) - 0.5f) : std::sqrt(toIn[i]) - 0.5f;
    return sd;
}

Mask grown(const Mask& m, float radius) {
    auto sd = signedDistance(m);
    Mask r(m.w, m.h);
    // A positive radius moves the edge outwards, a negative one inwards. Radius 0 still changes a
    // soft mask, because signedDistance cuts it at 0.5 and the edge comes back hard.
    for (size_t i = 0; i < sd.size(); ++i) r.v[i] = clamp01(0.5f - (sd[i] - radius));
    return r;
}

Mask downsampled(const Mask& m, int factor) {
    // Integer division drops leftover columns and rows at the right and bottom: width 10 with
    // factor 4 gives 2.
    Mask r(m.w / factor, m.h / factor);
    float norm = 1.f / (factor * factor);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            float s = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) s += m.at(x * factor + i, y * factor + j);
            r.at(x, y) = s * norm;
        }
    return r;
}

float hashNoise(int x, int y, uint32_t seed) {
    uint32_t h = mixBits(static_cast<uint32_t>(x) * 0x8da6b343U ^
                         mixBits(static_cast<uint32_t>(y) * 0xd8163841U ^ seed * 0xcb1ab31fU));
    // The top 24 bits fit a float exactly, so the result is at least 0 and always below 1.
    return (h >> 8) * (1.f / 16777216.f);
}

float valueNoise(float x, float y, uint32_t seed) {
    // floor rather than a plain cast, which rounds towards zero: -0.3 belongs to cell -1, not 0.
    int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    float fx = x - ix, fy = y - iy;
    // These weights have zero slope at both ends, so neighbouring cells meet without a crease.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = hashNoise(ix, iy, seed), b = hashNoise(ix + 1, iy, seed);
    float c = hashNoise(ix, iy + 1, seed), d = hashNoise(ix + 1, iy + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

float fbm(float x, float y, uint32_t seed, int octaves) {
    float sum = 0, amp = 0.5f, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // Every octave takes its own seed, so the layers do not repeat one another's pattern.
        sum += amp * valueNoise(x, y, seed + 101u * i);
        norm += amp;
        x *= 2.03f;
        y *= 2.03f;
        amp *= 0.5f;
    }
    // Dividing by the summed amplitudes keeps the result within 0 to 1; three octaves sum to
    // 0.875. octaves must be at least 1, or this is 0 / 0.
    return sum / norm;
}

Image::Image(int width, int height, Rgba fill)
    : w_(width), h_(height), px_(static_cast<size_t>(width) * height * 4) {
    // Takes straight colour and stores it premultiplied: (1, 0.5, 0) at alpha 0.5 is kept as (0.5,
    // 0.25, 0).
    for (size_t i = 0; i < px_.size(); i += 4) {
        px_[i] = fill.r * fill.a;
        px_[i + 1] = fill.g * fill.a;
        px_[i + 2] = fill.b * fill.a;
        px_[i + 3] = fill.a;
    }
}

Rgba Image::get(int x, int y) const {
    const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    // A fully transparent pixel has lost its colour, so it reads as transparent black rather than
    // dividing by zero. Coordinates are not checked here or in set.
    if (p[3] <= 0) return Rgba{0, 0, 0, 0};
    return Rgba{p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

void Image::set(int x, int y, Rgba c) {
    float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    p[0] = c.r * c.a;
    p[1] = c.g * c.a;
    p[2] = c.b * c.a;
    p[3] = c.a;
}

void Image::paint(const Mask& m, Rgba c, int dx, int dy) {
    for (int y = 0; y < m.h; ++y) {
        int ty = y + dy;
        if (ty < 0 || ty >= h_) continue;
        for (int x = 0; x < m.w; ++x) {
            int tx = x + dx;
            if (tx < 0 || tx >= w_) continue;
            float a = clamp01(m.at(x, y) * c.a);
            if (a <= 0) continue;
            float* p = &px_[(static_cast<size_t>(ty) * w_ + tx) * 4];
            // Source-over blending: c is straight, so it is multiplied by a here, while the stored
            // pixel already is. White at a = 0.5 over opaque black gives 0.5 with alpha still 1.
            p[0] = c.r * a + p[0] * (1 - a);
            p[1] = c.g * a + p[1] * (1 - a);
            p[2] = c.b * a + p[2] * (1 - a);
            p[3] = a + p[3] * (1 - a);
        }
    }
}

// The mask sits at the image's origin and only the overlap is painted. shade receives pixel
// centres and is not called where coverage is zero.
void Image::paint(const Mask& m, const std::function<Rgba(float, float)>& shade) {
    for (int y = 0; y < std::min(m.h, h_); ++y)
        for (int x = 0; x < std::min(m.w, w_); ++x) {
            float cov = m.at(x, y);
            if (cov <= 0) continue;
            Rgba c = shade(x + 0.5f, y + 0.5f);
            float a = clamp01(cov * c.a);
            float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
            p[0] = c.r * a + p[0] * (1 - a);
            p[1] = c.g * a + p[1] * (1 - a);
            p[2] = c.b * a + p[2] * (1 - a);
            p[3] = a + p[3] * (1 - a);
        }
}

void Image::fill(const std::function<Rgba(float, float)>& shade) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) set(x, y, shade(x + 0.5f, y + 0.5f));
}

void Image::draw(const Image& src, int dx, int dy, float opacity) {
    for (int y = 0; y < src.h_; ++y) {
        int ty = y + dy;
        if (ty < 0 || ty >= h_) continue;
        for (int x = 0; x < src.w_; ++x) {
            int tx = x + dx;
            if (tx < 0 || tx >= w_) continue;
            const float* s = &src.px_[(static_cast<size_t>(y) * src.w_ + x) * 4];
            float* p = &px_[(static_cast<size_t>(ty) * w_ + tx) * 4];
            float a = s[3] * opacity;
            // The source is premultiplied already, so only opacity scales it; multiplying by its
            // alpha again would darken soft edges.
            for (int i = 0; i < 3; ++i) p[i] = s[i] * opacity + p[i] * (1 - a);
            p[3] = a + p[3] * (1 - a);
        }
    }
}

Image Image::downsampled(int factor) const {
    Image r(w_ / factor, h_ / factor);
    // Averaging premultiplied values weights each colour by its alpha, so transparent neighbours
    // do not darken the edges.
    float norm = 1.f / (factor * factor);
    for (int y = 0; y < r.h_; ++y)
        for (int x = 0; x < r.w_; ++x)
            for (int c = 0; c < 4; ++c) {
                float s = 0;
                for (int j = 0; j < factor; ++j)
                    for (int i = 0; i < factor; ++i)
                        s += px_[((static_cast<size_t>(y) * factor + j) * w_ + x * factor + i) * 4 +
                                 c];
                r.px_[(static_cast<size_t>(y) * r.w_ + x) * 4 + c] = s * norm;
            }
    return r;
}

Image Image::cropped(int x0, int y0, int w, int h) const {
    // Copies without clipping, so the rectangle must lie wholly inside the image.
    Image r(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                r.px_[(static_cast<size_t>(y) * w + x) * 4 + c] =
                    px_[(static_cast<size_t>(y + y0) * w_ + x + x0) * 4 + c];
    return r;
}

namespace {

// An SDL surface holding the image as straight RGBA bytes.
SDL_Surface* toSurface(const std::vector<float>& px, int w, int h, bool opaque) {
    // The caller owns the surface and must free it; null means SDL could not create it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by pitch because SDL may pad them beyond w * 4 bytes.
        auto* row = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < w; ++x) {
            const float* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            float a = clamp01(p[3]);
            for (int c = 0; c < 3; ++c) {
                // The transparent case needs straight colour, so alpha is divided out. For the
                // opaque case the premultiplied value already is the blend with black.
                float v = a > 0 ? p[c] / a : 0.f;
                if (opaque) v = p[c] + (1 - a) * 0;  // over black
                row[x * 4 + c] = static_cast<uint8_t>(std::lround(clamp01(v) * 255));
            }
            row[x * 4 + 3] = opaque ? 255 : static_cast<uint8_t>(std::lround(a * 255));
        }
    }
    return s;
}

}  // namespace

bool Image::savePng(const std::string& path) const {
    SDL_Surface* s = toSurface(px_, w_, h_, false);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

bool Image::saveJpg(const std::string& path, int quality) const {
    SDL_Surface* s = toSurface(px_, w_, h_, true);
    if (!s) return false;
    bool ok = IMG_SaveJPG(s, path.c_str(), quality) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace tarvenon::assetgen
