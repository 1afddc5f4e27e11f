#pragma once
// A tiny software rasteriser for the asset generator: coverage masks built from signed
// distance functions, a premultiplied RGBA image with source-over painting, blur, distance
// based grow/shrink, deterministic noise and PNG/JPEG output through SDL2_image.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarvenon::assetgen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

constexpr Rgba rgb(float r, float g, float b, float a = 1) {
    return Rgba{r, g, b, a};
}
constexpr Rgba grey(float v, float a = 1) {
    return Rgba{v, v, v, a};
}
Rgba mix(Rgba x, Rgba y, float t);
Rgba scaled(Rgba c, float k);  // brightness times k, alpha kept
Rgba withAlpha(Rgba c, float a);

struct Pt {
    float x = 0, y = 0;
};

// Coverage per pixel, 0..1.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;

    Mask() = default;
    Mask(int width, int height, float fill = 0);
    float& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
    float at(int x, int y) const { return v[static_cast<size_t>(y) * w + x]; }
    float get(int x, int y) const { return (x < 0 || y < 0 || x >= w || y >= h) ? 0.f : at(x, y); }
};

using Sdf = std::function<float(float x, float y)>;

// Coverage of the region where the distance is negative, anti-aliased over one pixel.
Mask fromSdf(int w, int h, const Sdf& d);

float sdCircle(float x, float y, float cx, float cy, float r);
float sdBox(float x, float y, float cx, float cy, float hw, float hh, float radius = 0);
float sdSegment(float x, float y, Pt a, Pt b, float halfWidth);
float sdPolygon(float x, float y, const std::vector<Pt>& poly);
float sdRing(float x, float y, float cx, float cy, float r, float halfWidth);

Mask unite(const Mask& a, const Mask& b);
Mask intersect(const Mask& a, const Mask& b);
Mask subtract(const Mask& a, const Mask& b);
Mask shifted(const Mask& m, int dx, int dy);
Mask scaledMask(const Mask& m, float k);  // coverage times k
Mask blurred(const Mask& m, float sigma);
// Signed distance (pixels, negative inside) of the mask's 0.5 level, exact Euclidean.
std::vector<float> signedDistance(const Mask& m);
Mask grown(const Mask& m, float radius);  // radius < 0 shrinks
Mask downsampled(const Mask& m, int factor);

// Deterministic value noise in 0..1 and its fractal sum.
float hashNoise(int x, int y, uint32_t seed);
float valueNoise(float x, float y, uint32_t seed);
float fbm(float x, float y, uint32_t seed, int octaves = 4);

// Premultiplied RGBA.
class Image {
  public:
    Image() = default;
    Image(int width, int height, Rgba fill = Rgba{0, 0, 0, 0});

    int width() const { return w_; }
    int height() const { return h_; }
    Rgba get(int x, int y) const;  // straight (not premultiplied) colour
    void set(int x, int y, Rgba straight);

    // Source-over of a colour through a mask placed at (dx, dy).
    void paint(const Mask& m, Rgba c, int dx = 0, int dy = 0);
    // Source-over with a colour computed per pixel (pixel centre coordinates).
    void paint(const Mask& m, const std::function<Rgba(float x, float y)>& shade);
    void fill(const std::function<Rgba(float x, float y)>& shade);
    void draw(const Image& src, int dx, int dy, float opacity = 1);
    Image downsampled(int factor) const;
    Image cropped(int x, int y, int w, int h) const;

    bool savePng(const std::string& path) const;
    bool saveJpg(const std::string& path, int quality) const;

  private:
    int w_ = 0, h_ = 0;
    std::vector<float> px_;  // r, g, b, a premultiplied
};

}  // namespace tarvenon::assetgen
