/*
 * Builds triangle meshes in pixel coordinates from outlines given in content units. Fills and
 * strokes append to the caller's mesh, so several shapes can share one, and their indices start
 * from the vertex count found on entry. Outlines are cleaned of repeated points, mapped through
 * the transform and joined into triangles. Smooth edges come from a strip one pixel wide that
 * fades to zero alpha, laid outside the shape once its own vertices exist. A finished mesh can
 * then be cut to a rectangle. No state is kept between calls.
 */
#include "platform/sdl/tessellate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvenon::platform::sdl {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kFringe = 1.0;      // anti-aliasing fringe, pixels
constexpr double kMiterLimit = 4.0;  // longest miter, in half widths

Point sub(Point a, Point b) {
    return {a.x - b.x, a.y - b.y};
}
Point add(Point a, Point b) {
    return {a.x + b.x, a.y + b.y};
}
Point mul(Point a, double s) {
    return {a.x * s, a.y * s};
}
double dot(Point a, Point b) {
    return a.x * b.x + a.y * b.y;
}
double cross(Point a, Point b) {
    return a.x * b.y - a.y * b.x;
}
double length(Point a) {
    return std::sqrt(dot(a, a));
}
Point normalized(Point a) {
    // A vector too short to have a direction becomes zero, which miterNormals() and
    // strokePolyline() test for.
    double l = length(a);
    return l > 1e-12 ? Point{a.x / l, a.y / l} : Point{0, 0};
}

Color faded(Color c) {
    // Keeps red, green and blue, so the fringe fades in its own colour and does not shift towards
    // black.
    return {c.r, c.g, c.b, 0};
}

// Drops consecutive duplicates (and a closing duplicate of the first point).
Contour cleaned(const Contour& c) {
    // Repeated points would make edges without a direction, from which no normal can be worked
    // out.
    Contour out;
    out.reserve(c.size());
    for (const auto& p : c) {
        if (!out.empty() && std::abs(p.x - out.back().x) < 1e-9 &&
            std::abs(p.y - out.back().y) < 1e-9)
            continue;
        out.push_back(p);
    }
    while (out.size() > 1 && std::abs(out.front().x - out.back().x) < 1e-9 &&
           std::abs(out.front().y - out.back().y) < 1e-9)
        out.pop_back();
    return out;
}

// The outline with long edges split so that it has about `points` vertices: per-vertex
// values (the vignette's alpha) then follow round contours instead of the outline's corners.
Contour subdivided(const Contour& c, int points) {
    size_t n = c.size();
    if (n < 3) return c;
    double perimeter = 0;
    for (size_t k = 0; k < n; ++k) perimeter += length(sub(c[(k + 1) % n], c[k]));
    if (perimeter <= 0) return c;
    // For a box of 100 by 50 and 96 points the step is 300 / 96 = 3.125, which splits the sides
    // into 32 and 16 parts. Every edge gives at least its first point, so corners survive, and
    // rounding up can pass the wanted total.
    double step = perimeter / points;
    Contour out;
    for (size_t k = 0; k < n; ++k) {
        Point a = c[k], b = c[(k + 1) % n];
        int parts = std::max(1, static_cast<int>(std::ceil(length(sub(b, a)) / step)));
        for (int i = 0; i < parts; ++i) out.push_back(add(a, mul(sub(b, a), double(i) / parts)));
    }
    return out;
}

// Outward miter offsets (unit normal times the miter factor) of a closed outline.
std::vector<Point> miterNormals(const Contour& c) {
    size_t n = c.size();
    std::vector<Point> out(n);
    // Turns the normals outward whichever way round the outline runs.
    double sign = signedArea(c) >= 0 ? 1 : -1;
    for (size_t i = 0; i < n; ++i) {
        Point prev = c[(i + n - 1) % n], cur = c[i], next = c[(i + 1) % n];
        Point e0 = normalized(sub(cur, prev)), e1 = normalized(sub(next, cur));
        Point n0{sign * e0.y, -sign * e0.x}, n1{sign * e1.y, -sign * e1.x};
        Point bis = normalized(add(n0, n1));
        // Where the outline doubles back, the two normals cancel and the one of the incoming edge
        // is used.
        if (bis.x == 0 && bis.y == 0) bis = n0;
        // Stretching by 1 / cos of the half angle keeps the offset edges at full distance: at a
        // right angle the cosine is 0.707 and the factor 1.41. Sharper corners stop at a factor of
        // 4, so that no long spikes shoot out.
        double cosHalf = dot(bis, n0);
        double miter = cosHalf > 1.0 / kMiterLimit ? 1.0 / cosHalf : kMiterLimit;
        out[i] = mul(bis, miter);
    }
    return out;
}

int pushVertex(Mesh& out, Point p, Color c, Point uv = {}) {
    out.v.push_back({static_cast<float>(p.x), static_cast<float>(p.y), c, static_cast<float>(uv.x),
                     static_cast<float>(uv.y)});
    return static_cast<int>(out.v.size()) - 1;
}

void quad(Mesh& out, int a, int b, int c, int d) {
    // The corners must go round the quad in order; it is split along a to c.
    out.i.insert(out.i.end(), {a, b, c, a, c, d});
}

// A fringe outside the closed pixel outline whose vertices start at index `first`.
void closedFringe(Mesh& out, int first, size_t n) {
    // The n outline vertices have to lie in one run from `first`, as fillContour() and the last
    // ring of fillRadial() leave them. Normals come from pixel positions, so the fringe does not
    // grow with the scale.
    Contour pix(n);
    for (size_t k = 0; k < n; ++k) pix[k] = {out.v[first + k].x, out.v[first + k].y};
    auto normals = miterNormals(pix);
    int outer = static_cast<int>(out.v.size());
    for (size_t k = 0; k < n; ++k) {
        // Used up before pushVertex() grows the vector, which may move its elements; the reference
        // is therefore taken anew in each round.
        const Vertex& in = out.v[first + k];
        Point p = add(pix[k], mul(normals[k], kFringe));
        pushVertex(out, p, faded(in.color), {in.u, in.v});
    }
    for (size_t k = 0; k < n; ++k) {
        int k1 = static_cast<int>((k + 1) % n);
        quad(out, first + static_cast<int>(k), first + k1, outer + k1, outer + static_cast<int>(k));
    }
}

// Fringe along a side of a strip: vertices `side[k]`, pushed away along dirs[k].
void sideFringe(Mesh& out, const std::vector<int>& side, const std::vector<Point>& dirs,
                bool closed) {
    // An open side needs at least one vertex, as n - 1 would wrap round at zero.
    size_t n = side.size();
    std::vector<int> outer(n);
    for (size_t k = 0; k < n; ++k) {
        const Vertex in = out.v[side[k]];
        outer[k] = pushVertex(out, add(Point{in.x, in.y}, mul(dirs[k], kFringe)), faded(in.color),
                              {in.u, in.v});
    }
    size_t edges = closed ? n : n - 1;
    for (size_t k = 0; k < edges; ++k) {
        size_t k1 = (k + 1) % n;
        quad(out, side[k], side[k1], outer[k1], outer[k]);
    }
}

}  // namespace

double meanScale(const Affine& m) {
    // The square root of the area factor: a scale of 2 by 8 gives 4, and turning changes nothing.
    return std::sqrt(std::abs(m.a * m.d - m.b * m.c));
}

Contour rectContour(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Contour roundedRectContour(double x0, double y0, double x1, double y1, double radius,
                           int segments) {
    // The radius stops at half the shorter side: 30 on a box of 100 by 40 becomes 20.
    double r = std::min({radius, std::abs(x1 - x0) / 2, std::abs(y1 - y0) / 2});
    if (r <= 0) return rectContour(x0, y0, x1, y1);
    int perCorner = std::max(2, segments / 4);
    Contour c;
    c.reserve(4 * (perCorner + 1));
    const Point centres[4] = {
        {x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}};
    // Corners clockwise on screen (y down): top right, bottom right, bottom left, top left.
    for (int k = 0; k < 4; ++k) {
        double start = -kPi / 2 + k * kPi / 2;
        // Both ends of the arc are included, so the straight sides arise between the last point of
        // one corner and the first of the next. At the capped radius such points can coincide, and
        // fills and strokes drop the repeats through cleaned().
        for (int s = 0; s <= perCorner; ++s) {
            double a = start + (kPi / 2) * s / perCorner;
            c.push_back({centres[k].x + r * std::cos(a), centres[k].y + r * std::sin(a)});
        }
    }
    return c;
}

Contour ellipseContour(double cx, double cy, double rx, double ry, int segments) {
    // The closing point is not repeated. With positive radii the points run in the direction of
    // positive signedArea(), which clipToCircle() relies on.
    Contour c(std::max(3, segments));
    for (size_t k = 0; k < c.size(); ++k) {
        double a = 2 * kPi * static_cast<double>(k) / static_cast<double>(c.size());
        c[k] = {cx + rx * std::cos(a), cy + ry * std::sin(a)};
    }
    return c;
}

int curveSegments(double pixelRadius) {
    // Chord error r (1 - cos(pi / n)) under a quarter pixel.
    if (pixelRadius <= 1) return 8;
    // A radius of 100 gives an angle of about 0.0707 and n of about 44.4, rounded up to 48.
    // Multiples of 4 divide evenly over the corners of a rounded rectangle. Because of the cap at
    // 256, the error passes a quarter pixel beyond a radius of roughly 3300.
    double n = kPi / std::acos(std::max(-1.0, 1.0 - 0.25 / pixelRadius));
    return std::clamp(static_cast<int>(std::ceil(n / 4)) * 4, 8, 256);
}

// Positive when the points run clockwise on a screen with y pointing down: (0,0), (2,0), (2,2),
// (0,2) gives 4.
double signedArea(const Contour& c) {
    double a = 0;
    for (size_t k = 0, n = c.size(); k < n; ++k) a += cross(c[k], c[(k + 1) % n]);
    return a / 2;
}

bool isConvex(const Contour& c) {
    size_t n = c.size();
    if (n < 4) return true;
    int sign = 0;
    for (size_t k = 0; k < n; ++k) {
        // The sign tells which way the outline turns at a corner; straight corners count for
        // neither side.
        double z = cross(sub(c[(k + 1) % n], c[k]), sub(c[(k + 2) % n], c[(k + 1) % n]));
        if (std::abs(z) < 1e-12) continue;
        int s = z > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        if (s != sign) return false;
    }
    return true;
}

std::vector<int> triangulate(const Contour& c) {
    std::vector<int> tris;
    size_t n = c.size();
    if (n < 3) return tris;
    if (isConvex(c)) {
        // A fan from point 0 fills a convex outline: five points give (0,1,2), (0,2,3) and
        // (0,3,4).
        for (size_t k = 1; k + 1 < n; ++k)
            tris.insert(tris.end(), {0, static_cast<int>(k), static_cast<int>(k + 1)});
        return tris;
    }
    // Other outlines lose one ear at a time: a corner that bulges outward and whose triangle holds
    // no other remaining point is cut off, until three points are left. orient lets the corner
    // test work for both directions of travel.
    double orient = signedArea(c) >= 0 ? 1 : -1;
    std::vector<int> idx(n);
    for (size_t k = 0; k < n; ++k) idx[k] = static_cast<int>(k);
    auto inside = [](Point p, Point a, Point b, Point q) {
        double d1 = cross(sub(b, a), sub(p, a)), d2 = cross(sub(q, b), sub(p, b)),
               d3 = cross(sub(a, q), sub(p, q));
        // A point on an edge yields a zero and counts as inside, so an ear that touches another
        // point is refused.
        bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        return !(neg && pos);
    };
    size_t guard = 0;
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        for (size_t k = 0; k < idx.size(); ++k) {
            int ia = idx[(k + idx.size() - 1) % idx.size()], ib = idx[k],
                ic = idx[(k + 1) % idx.size()];
            Point a = c[ia], b = c[ib], q = c[ic];
            if (orient * cross(sub(b, a), sub(q, b)) <= 0) continue;  // reflex
            bool ear = true;
            for (int j : idx) {
                if (j == ia || j == ib || j == ic) continue;
                Point p = c[j];
                Point ta = a, tb = b, tq = q;
                if (orient < 0) std::swap(tb, tq);
                if (inside(p, ta, tb, tq)) {
                    ear = false;
                    break;
                }
            }
            if (!ear) continue;
            tris.insert(tris.end(), {ia, ib, ic});
            idx.erase(idx.begin() + static_cast<long>(k));
            clipped = true;
            break;
        }
        if (!clipped) break;  // not simple: fan the rest
    }
    // Also adds the last triangle when the loop has ended with three points.
    for (size_t k = 1; k + 1 < idx.size(); ++k)
        tris.insert(tris.end(), {idx[0], idx[k], idx[k + 1]});
    return tris;
}

Contour clipToCircle(const Contour& poly, double cx, double cy, double r, int segments) {
    if (r <= 0 || poly.size() < 3) return {};
    // The circle is replaced by a polygon, and the outline is cut by each of its sides in turn,
    // keeping what lies at side >= 0.
    Contour clip = ellipseContour(cx, cy, r, r, segments);  // counter-clockwise in maths terms
    Contour cur = poly;
    for (size_t e = 0; e < clip.size() && !cur.empty(); ++e) {
        Point a = clip[e], b = clip[(e + 1) % clip.size()];
        Point edge = sub(b, a);
        auto side = [&](Point p) { return cross(edge, sub(p, a)); };
        Contour next;
        for (size_t k = 0; k < cur.size(); ++k) {
            Point p = cur[k], q = cur[(k + 1) % cur.size()];
            double sp = side(p), sq = side(q);
            if (sp >= 0) next.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                // One distance is negative and the other is not, so the divisor cannot be zero; 3
                // and -1 put the crossing at 0.75 of the way.
                double t = sp / (sp - sq);
                next.push_back(add(p, mul(sub(q, p), t)));
            }
        }
        cur = std::move(next);
    }
    // A point exactly on a side can be added twice, once as kept and once as a crossing. An
    // outline wholly outside comes back empty.
    return cleaned(cur);
}

Contour transformed(const Contour& c, const Affine& m) {
    Contour out(c.size());
    for (size_t k = 0; k < c.size(); ++k) out[k] = m.apply(c[k]);
    return out;
}

void fillContour(Mesh& out, const Contour& localIn, const Affine& m, Color color, bool aa,
                 const UvMap* uv) {
    Contour local = cleaned(localIn);
    if (local.size() < 3) return;
    Contour pix = transformed(local, m);
    if (std::abs(signedArea(pix)) < 1e-6) return;  // nothing to cover (and no fringe)
    int first = static_cast<int>(out.v.size());
    // Texture coordinates come from the point before the transform, so the picture turns and
    // scales with the shape.
    for (size_t k = 0; k < pix.size(); ++k)
        pushVertex(out, pix[k], color, uv ? uv->at(local[k]) : Point{});
    // pix has one vertex per point from `first` on, so adding `first` turns outline indices into
    // mesh indices.
    for (int t : triangulate(pix)) out.i.push_back(first + t);
    // Has to come last, because it reads the outline's vertices back from the mesh.
    if (aa) closedFringe(out, first, pix.size());
}

// Lays 24 scaled copies of the outline around the centre and samples the factor at each vertex,
// leaving the values in between to interpolation. The whole outline must be visible from the
// centre, or rings would overlap and spill outside it.
void fillRadial(Mesh& out, const Contour& localIn, const Affine& m, Color color, Point centre,
                const UvMap& norm, const UvMap* uv, RadialFactor factor, const void* ctx, bool aa) {
    Contour local = subdivided(cleaned(localIn), 96);
    if (local.size() < 3 || std::abs(signedArea(transformed(local, m))) < 1e-6) return;
    constexpr int kRings = 24;
    size_t n = local.size();
    auto vertexAt = [&](Point p) {
        Point t = norm.at(p);
        // Measured in fractions of the box, so lines of equal strength are ellipses on a box that
        // is not square, and a corner lies at 0.707.
        double d = std::hypot(t.x - 0.5, t.y - 0.5);
        Color c = color;
        c.a = static_cast<float>(c.a * std::clamp(factor(ctx, d), 0.0, 1.0));
        return pushVertex(out, m.apply(p), c, uv ? uv->at(p) : Point{});
    };
    int centreIndex = vertexAt(centre);
    // The first ring has no ring inside it and fans out from the centre; later ones are joined to
    // the ring before. The last ring is the outline itself, so the fringe starts from it.
    int prevRing = -1;
    for (int ring = 1; ring <= kRings; ++ring) {
        double s = static_cast<double>(ring) / kRings;
        int first = static_cast<int>(out.v.size());
        for (const auto& p : local) vertexAt(add(centre, mul(sub(p, centre), s)));
        for (size_t k = 0; k < n; ++k) {
            int k0 = static_cast<int>(k), k1 = static_cast<int>((k + 1) % n);
            if (prevRing < 0)
                out.i.insert(out.i.end(), {centreIndex, first + k0, first + k1});
            else
                quad(out, prevRing + k0, prevRing + k1, first + k1, first + k0);
        }
        prevRing = first;
    }
    if (aa) closedFringe(out, prevRing, n);
}

void strokeContour(Mesh& out, const Contour& localIn, const Affine& m, double width, Color color,
                   bool aa) {
    Contour local = cleaned(localIn);
    if (local.size() < 2 || width <= 0) return;
    auto normals = miterNormals(local);
    size_t n = local.size();
    std::vector<int> outer(n), inner(n);
    std::vector<Point> outDir(n), inDir(n);
    for (size_t k = 0; k < n; ++k) {
        // Offsets are made before the transform, so the stroke width scales with the shape. The
        // fringe directions are taken after it, which keeps the fringe at one pixel.
        Point po = m.apply(add(local[k], mul(normals[k], width / 2)));
        Point pi = m.apply(sub(local[k], mul(normals[k], width / 2)));
        outer[k] = pushVertex(out, po, color);
        inner[k] = pushVertex(out, pi, color);
        outDir[k] = normalized(sub(po, pi));
        inDir[k] = mul(outDir[k], -1);
    }
    for (size_t k = 0; k < n; ++k) {
        size_t k1 = (k + 1) % n;
        quad(out, outer[k], outer[k1], inner[k1], inner[k]);
    }
    if (aa) {
        sideFringe(out, outer, outDir, true);
        sideFringe(out, inner, inDir, true);
    }
}

void strokePolyline(Mesh& out, const std::vector<Point>& pointsIn, const Affine& m, double width,
                    Color color, bool aa) {
    std::vector<Point> pts;
    // A last point equal to the first stays, unlike in cleaned(), since the line is open.
    for (const auto& p : pointsIn)
        if (pts.empty() || length(sub(p, pts.back())) > 1e-9) pts.push_back(p);
    if (pts.size() < 2 || width <= 0) return;
    size_t n = pts.size();
    std::vector<int> left(n), right(n);
    std::vector<Point> leftDir(n), rightDir(n);
    for (size_t k = 0; k < n; ++k) {
        // The missing neighbour at either end is a zero vector, so dir there follows the single
        // segment.
        Point dPrev = k > 0 ? normalized(sub(pts[k], pts[k - 1])) : Point{};
        Point dNext = k + 1 < n ? normalized(sub(pts[k + 1], pts[k])) : Point{};
        Point dir = normalized(add(dPrev, dNext));
        // On a full reversal the two directions cancel and the incoming one is used.
        if (dir.x == 0 && dir.y == 0) dir = k > 0 ? dPrev : dNext;
        Point nrm{-dir.y, dir.x};
        double miter = 1;
        // The ends keep a factor of 1; a right-angle bend gets 1.41, and sharp ones stop at 4.
        if (k > 0 && k + 1 < n) {
            double c = dot(nrm, Point{-dPrev.y, dPrev.x});
            miter = c > 1.0 / kMiterLimit ? 1.0 / c : kMiterLimit;
        }
        Point off = mul(nrm, miter * width / 2);
        Point pl = m.apply(add(pts[k], off)), pr = m.apply(sub(pts[k], off));
        left[k] = pushVertex(out, pl, color);
        right[k] = pushVertex(out, pr, color);
        leftDir[k] = normalized(sub(pl, pr));
        rightDir[k] = mul(leftDir[k], -1);
    }
    for (size_t k = 0; k + 1 < n; ++k) quad(out, left[k], left[k + 1], right[k + 1], right[k]);
    if (!aa) return;
    sideFringe(out, left, leftDir, false);
    sideFringe(out, right, rightDir, false);
    // End caps: fade out past each end along the line.
    auto cap = [&](size_t k, size_t towards) {
        // The direction is taken in pixels, from the neighbouring point to the end, and both
        // corners of the end are pushed along it.
        Point a = m.apply(pts[k]), b = m.apply(pts[towards]);
        Point away = normalized(sub(a, b));
        std::vector<int> side{left[k], right[k]};
        std::vector<Point> dirs{away, away};
        sideFringe(out, side, dirs, false);
    };
    cap(0, 1);
    cap(n - 1, n - 2);
}

namespace {

Vertex between(const Vertex& a, const Vertex& b, float t) {
    // Colour and texture coordinates move by the same fraction as the position, so a cut does not
    // shift the picture.
    const auto mix = [t](float p, float q) { return p + (q - p) * t; };
    Vertex v;
    v.x = mix(a.x, b.x);
    v.y = mix(a.y, b.y);
    v.u = mix(a.u, b.u);
    v.v = mix(a.v, b.v);
    v.color = {a.color.r + (b.color.r - a.color.r) * t, a.color.g + (b.color.g - a.color.g) * t,
               a.color.b + (b.color.b - a.color.b) * t, a.color.a + (b.color.a - a.color.a) * t};
    return v;
}

// One side of the rectangle: keeps the part of the polygon where `inside` holds.
template <class Inside, class Cross>
std::vector<Vertex> clipSide(const std::vector<Vertex>& poly, Inside inside, Cross cross) {
    std::vector<Vertex> out;
    // Every edge that crosses the boundary adds a crossing point, so cutting a triangle once
    // leaves up to four vertices.
    for (std::size_t k = 0; k < poly.size(); ++k) {
        const Vertex& a = poly[k];
        const Vertex& b = poly[(k + 1) % poly.size()];
        const bool ina = inside(a), inb = inside(b);
        if (ina) out.push_back(a);
        if (ina != inb) out.push_back(between(a, b, cross(a, b)));
    }
    return out;
}

}  // namespace

Mesh clippedToRect(const Mesh& mesh, float x0, float y0, float x1, float y1) {
    Mesh out;
    // Each triangle is cut on its own, so the result shares no vertices between neighbours.
    for (std::size_t k = 0; k + 2 < mesh.i.size(); k += 3) {
        std::vector<Vertex> poly = {mesh.v[mesh.i[k]], mesh.v[mesh.i[k + 1]],
                                    mesh.v[mesh.i[k + 2]]};
        // Used for edges with one end inside and one outside, so q - p is not zero: from -2 to 6,
        // the boundary at 0 lies at 0.25.
        const auto along = [](float p, float q, float edge) { return (edge - p) / (q - p); };
        poly = clipSide(
            poly, [x0](const Vertex& v) { return v.x >= x0; },
            [&](const Vertex& a, const Vertex& b) { return along(a.x, b.x, x0); });
        poly = clipSide(
            poly, [x1](const Vertex& v) { return v.x <= x1; },
            [&](const Vertex& a, const Vertex& b) { return along(a.x, b.x, x1); });
        poly = clipSide(
            poly, [y0](const Vertex& v) { return v.y >= y0; },
            [&](const Vertex& a, const Vertex& b) { return along(a.y, b.y, y0); });
        poly = clipSide(
            poly, [y1](const Vertex& v) { return v.y <= y1; },
            [&](const Vertex& a, const Vertex& b) { return along(a.y, b.y, y1); });
        if (poly.size() < 3) continue;
        const int first = static_cast<int>(out.v.size());
        out.v.insert(out.v.end(), poly.begin(), poly.end());
        // A cut triangle stays convex, so a fan covers it. Four cuts leave at most 7 vertices,
        // which make 5 triangles.
        for (int n = 1; n + 1 < static_cast<int>(poly.size()); ++n)
            out.i.insert(out.i.end(), {first, first + n, first + n + 1});
    }
    return out;
}

}  // namespace tarvenon::platform::sdl
