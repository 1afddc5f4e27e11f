#pragma once
// Names of the fill effects that backends draw, and of their numeric parameters (set with
// setFillEffectParam, tweened as "fill.effect.<name>").

namespace tarvenon::platform::effects {

// Keeps the fill near the centre and fades it out toward the edge. Distances are measured in
// texture space from the shape's middle (0.5 reaches the middle of an edge): full strength at
// innerRadius, nothing at outerRadius. With innerRadius above outerRadius the fade runs the
// other way (clear middle, a ring toward the edge).
inline constexpr const char* kVignetteMask = "filter.vignetteMask";
inline constexpr const char* kInnerRadius = "innerRadius";
inline constexpr const char* kOuterRadius = "outerRadius";

// The button ripple: the shape keeps its fill only inside a circle centred at minus (xY.x,
// xY.y) content units from the middle of the shape, of radius 0.5 x circleRadius x
// min(widthHeight.x, widthHeight.y). circleRadius 0 draws nothing.
inline constexpr const char* kRippleMask = "filter.materialDesignButtons.button";
inline constexpr const char* kRippleWidth = "widthHeight.x";
inline constexpr const char* kRippleHeight = "widthHeight.y";
inline constexpr const char* kRippleX = "xY.x";
inline constexpr const char* kRippleY = "xY.y";
inline constexpr const char* kRippleRadius = "circleRadius";

}  // namespace tarvenon::platform::effects
