#pragma once
// Shape geometry for the SDL renderer: outlines of the display shapes, triangulation, the
// ripple clip, strokes and a one-pixel anti-aliasing fringe. Pure maths on points; the
// renderer turns the resulting meshes into SDL_RenderGeometry calls.

#include <vector>

#include "platform/display.h"
#include "platform/geometry.h"

namespace tarvenon::platform::sdl {

using platform::Affine;

// Mean linear scale of a transform (square root of its area factor).
double meanScale(const Affine& m);
// No rotation or shear: axes stay axis-aligned.
inline bool axisAligned(const Affine& m) {
    return m.b == 0 && m.c == 0;
}

struct Vertex {
    float x = 0, y = 0;
    Color color;
    float u = 0, v = 0;
};

// Triangles in pixel space; indices into v, three per triangle.
struct Mesh {
    std::vector<Vertex> v;
    std::vector<int> i;
    void clear() {
        v.clear();
        i.clear();
    }
};

using Contour = std::vector<Point>;

// Closed outlines in local coordinates. `segments` is per full turn for curves.
Contour rectContour(double x0, double y0, double x1, double y1);
Contour roundedRectContour(double x0, double y0, double x1, double y1, double radius, int segments);
Contour ellipseContour(double cx, double cy, double rx, double ry, int segments);
// Segments for a curve of `pixelRadius` so that edges stay under about a pixel off.
int curveSegments(double pixelRadius);

double signedArea(const Contour& c);
bool isConvex(const Contour& c);
// Triangle indices (ear clipping; a fan for convex outlines). Either winding.
std::vector<int> triangulate(const Contour& c);
// The part of `poly` inside the circle (cx, cy, r), drawn as a polygon of `segments` sides.
Contour clipToCircle(const Contour& poly, double cx, double cy, double r, int segments);

Contour transformed(const Contour& c, const Affine& m);

// The triangles of `mesh` cut to the rectangle [x0, x1] x [y0, y1], colours and texture
// coordinates carried along; what lies wholly outside goes.
Mesh clippedToRect(const Mesh& mesh, float x0, float y0, float x1, float y1);

// Maps a local point to texture coordinates (u, v) for image fills.
struct UvMap {
    double x0 = 0, y0 = 0, w = 1, h = 1;  // local box covered by the texture region
    double u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    Point at(Point local) const {
        double fx = w != 0 ? (local.x - x0) / w : 0, fy = h != 0 ? (local.y - y0) / h : 0;
        return {u0 + fx * (u1 - u0), v0 + fy * (v1 - v0)};
    }
};

// Fills an outline. `local` in local units, `m` to pixels; `uv` textures it. With aa, a
// one-pixel fringe fades the edge out.
void fillContour(Mesh& out, const Contour& local, const Affine& m, Color color, bool aa,
                 const UvMap* uv = nullptr);
// Fills an outline whose alpha varies with the distance from the middle (the vignette):
// concentric copies of the outline shrunk toward `centre`, each vertex's alpha scaled by
// factor(d), d its distance from (0.5, 0.5) in the 0..1 space of `norm`. `uv` (optional)
// textures it.
using RadialFactor = double (*)(const void* ctx, double distance);
void fillRadial(Mesh& out, const Contour& local, const Affine& m, Color color, Point centre,
                const UvMap& norm, const UvMap* uv, RadialFactor factor, const void* ctx, bool aa);
// A stroke of `width` centred on a closed outline.
void strokeContour(Mesh& out, const Contour& local, const Affine& m, double width, Color color,
                   bool aa);
// A stroke of `width` along an open polyline (butt ends, mitred joins).
void strokePolyline(Mesh& out, const std::vector<Point>& local, const Affine& m, double width,
                    Color color, bool aa);

}  // namespace tarvenon::platform::sdl
