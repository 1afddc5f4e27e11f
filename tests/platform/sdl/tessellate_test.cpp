// Triangulation and the ripple clip: the triangles cover exactly the outline, for the shapes
// the game draws (arrows, stars, buttons) in either winding.

#include "platform/sdl/tessellate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tarvenon::platform::sdl {
namespace {

double triangleArea(Point a, Point b, Point c) {
    return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

Contour fromPairs(const std::vector<double>& v) {
    Contour c;
    for (size_t i = 0; i + 1 < v.size(); i += 2) c.push_back({v[i], v[i + 1]});
    return c;
}

Contour reversed(Contour c) {
    return Contour(c.rbegin(), c.rend());
}

TEST(Tessellate, TrianglesCoverTheOutlineExactly) {
    struct Case {
        const char* name;
        Contour outline;
    };
    const Case cases[] = {
        {"square", rectContour(0, 0, 10, 10)},
        {"U", fromPairs({-30, -30, -10, -30, -10, 10, 10, 10, 10, -30, 30, -30, 30, 30, -30, 30})},
        {"star", fromPairs({0, -50, 12,  -15, 48,  -15, 18,  8,   30,  45,
                            0, 22,  -30, 45,  -18, 8,   -48, -15, -12, -15})},
        {"arrow", fromPairs({0, -4, 70, -4, 70, -12, 90, 0, 70, 12, 70, 4, 0, 4})},
        {"with a collinear point", fromPairs({0, 0, 5, 0, 10, 0, 10, 10, 0, 10})},
        {"rounded rect", roundedRectContour(0, 0, 100, 40, 12, 64)},
        {"circle", ellipseContour(0, 0, 20, 20, 48)},
    };
    for (const Case& c : cases) {
        for (bool flip : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (flip ? ", reversed" : ""));
            Contour outline = flip ? reversed(c.outline) : c.outline;
            std::vector<int> tris = triangulate(outline);
            ASSERT_EQ(tris.size() % 3, 0u);
            ASSERT_FALSE(tris.empty());
            double sum = 0;
            for (size_t i = 0; i < tris.size(); i += 3) {
                for (int k = 0; k < 3; ++k) {
                    ASSERT_GE(tris[i + k], 0);
                    ASSERT_LT(tris[i + k], static_cast<int>(outline.size()));
                }
                sum += triangleArea(outline[tris[i]], outline[tris[i + 1]], outline[tris[i + 2]]);
            }
            EXPECT_NEAR(sum, std::abs(signedArea(outline)), 1e-6);
        }
    }
}

TEST(Tessellate, RippleClipKeepsThePartInsideTheCircle) {
    constexpr double kPi = std::numbers::pi;
    Contour box = rectContour(-50, -50, 50, 50);
    struct Case {
        const char* name;
        double cx, cy, r, area;
    };
    const Case cases[] = {
        {"circle inside", 0, 0, 20, kPi * 400},
        {"circle over everything", 0, 0, 1500, 100 * 100},
        {"half off the right edge", 50, 0, 20, kPi * 400 / 2},
        {"quarter at a corner", 50, 50, 20, kPi * 400 / 4},
        {"apart", 200, 0, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Contour clipped = clipToCircle(box, c.cx, c.cy, c.r, 256);
        double area = clipped.size() >= 3 ? std::abs(signedArea(clipped)) : 0;
        EXPECT_NEAR(area, c.area, c.area * 0.01 + 1e-6);
    }
}

TEST(Tessellate, CurvesStayWithinAQuarterPixel) {
    for (double r : {2.0, 10.0, 40.0, 200.0}) {
        int n = curveSegments(r);
        EXPECT_LE(r * (1 - std::cos(std::numbers::pi / n)), 0.25 + 1e-9) << r;
        EXPECT_EQ(n % 4, 0) << r;  // whole quarters for rounded corners
    }
}

// A textured triangle reaching off the target keeps only its part on it, each cut corner
// with the texture coordinate of its place; one wholly off goes.
TEST(Tessellate, TrianglesAreCutToTheTarget) {
    Mesh m;
    // u runs with x from 0 at x = -100 to 1 at x = 100; v with y likewise, 0 to 1 over 0..100.
    m.v = {{-100, 0, {}, 0, 0}, {100, 0, {}, 1, 0}, {100, 100, {}, 1, 1},
           {300, 0, {}, 0, 0},  {400, 0, {}, 1, 0}, {400, 50, {}, 1, 1}};
    m.i = {0, 1, 2, 3, 4, 5};
    const Mesh cut = clippedToRect(m, 0, 0, 200, 200);
    double area = 0;
    for (std::size_t k = 0; k + 2 < cut.i.size(); k += 3) {
        const Vertex &a = cut.v[cut.i[k]], &b = cut.v[cut.i[k + 1]], &c = cut.v[cut.i[k + 2]];
        area += triangleArea({a.x, a.y}, {b.x, b.y}, {c.x, c.y});
    }
    // The first triangle's part right of x = 0, under its edge from (-100, 0) to (100, 100);
    // the second lies wholly off the target.
    EXPECT_NEAR(area, 100 * 100 - 0.5 * 100 * 50, 1e-3);
    for (const Vertex& v : cut.v) {
        EXPECT_GE(v.x, 0);
        EXPECT_LE(v.x, 200);
        EXPECT_NEAR(v.u, (v.x + 100) / 200, 1e-5) << v.x;
    }
}

}  // namespace
}  // namespace tarvenon::platform::sdl
