/*
 * Small value types for vectors and colours, with the arithmetic the engine builds on.
 */
#pragma once
#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3& operator+=(const Vec3& o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  // Compares exactly, with no tolerance, so values reached by different sums may differ.
  bool operator==(const Vec3&) const = default;
  float length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline float distance(const Vec3& a, const Vec3& b) { return (a - b).length(); }

// One step of at most `step` units from `from` straight towards `to`, landing on it exactly.
inline Vec3 moveTowards(const Vec3& from, const Vec3& to, float step) {
  Vec3 d = to - from;
  float len = d.length();
  // For a step of 0 or more, this also catches a zero distance before the division below.
  if (len <= step) return to;
  // From (0, 0) to (3, 4) with step 2, the length is 5 and the factor 0.4, giving (1.2, 1.6).
  return from + d * (step / len);
}

// Colour channels as floats 0..1. They compare exactly: 255/255 is exactly 1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  // Channels are expected in 0..255 and aren't clamped: 510 would give 2.0.
  static constexpr Color rgba8(int r, int g, int b, int a = 255) {
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
  }
  bool operator==(const Color&) const = default;
};

constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

}  // namespace engine
