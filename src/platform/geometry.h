#pragma once
// Small value types shared by the whole layer: points, sizes, bounds, colours.

namespace tarvenon::platform {

struct Point {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

// Axis-aligned bounds in content coordinates.
struct Bounds {
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
    bool contains(double x, double y) const {
        return x >= xMin && x <= xMax && y >= yMin && y <= yMax;
    }
};

// Components 0..1.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

// A colour from components written as plain numbers (doubles or floats alike).
constexpr Color rgb(double r, double g, double b, double a = 1) {
    return {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
            static_cast<float>(a)};
}

// Safe-area insets in content units.
struct Insets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
};

}  // namespace tarvenon::platform
