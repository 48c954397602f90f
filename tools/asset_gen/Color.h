#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace assetgen {

// Straight (not premultiplied) colour, channels 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  Color withAlpha(float alpha) const { return {r, g, b, alpha}; }
  Color scaled(float k) const { return {r * k, g * k, b * k, a}; }
};

inline Color mix(const Color& x, const Color& y, float t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

inline Color lighten(const Color& c, float t) { return mix(c, Color{1, 1, 1, c.a}, t); }
inline Color darken(const Color& c, float t) { return mix(c, Color{0, 0, 0, c.a}, t); }

// Parses "#rgb", "#rrggbb" or "#rrggbbaa"; throws std::invalid_argument otherwise.
Color parseColor(const std::string& text);

// Rotates hue by degrees and scales saturation and value, all in HSV space.
Color adjustHsv(const Color& c, float hueDegrees, float saturation, float value);

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float smoothstep(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

}  // namespace assetgen
