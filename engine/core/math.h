/*
 * Supplies the vector, quaternion, colour and matrix arithmetic for placing, turning and tinting
 * things, mostly as small values whose operators return new results. Quat leans on Vec3:
 * angleAxis() normalizes the axis it is given, and rotating a vector goes through cross(). Default
 * values are neutral: zero vectors, identity rotation and matrix, opaque white. Normalizing and
 * inverting fall back to zero or identity for degenerate input, while the plain / operators divide
 * by whatever they get.
 */
#pragma once
// Small value types for positions, rotations and colours. Conventions: y is up,
// the track runs along +z, rotations are unit quaternions, angles in degrees at
// the API edge (euler) and radians inside.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ax {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  // Exact comparison of components, so values that differ only by rounding are unequal;
  // nearlyEqual() is the tolerant test for Vec3.
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  constexpr bool operator==(const Vec3&) const = default;
  // Index 0 is x, 1 is y and any other value lands on z, so callers must keep i within 0..2.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  static constexpr Vec3 zero() { return {0, 0, 0}; }
  static constexpr Vec3 one() { return {1, 1, 1}; }
  static constexpr Vec3 up() { return {0, 1, 0}; }
  static constexpr Vec3 forward() { return {0, 0, 1}; }
  static constexpr Vec3 right() { return {1, 0, 0}; }
};

constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
constexpr float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The order of the operands sets the sign: cross(right, up) is forward (0, 0, 1), and swapping
// them gives (0, 0, -1).
constexpr Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
constexpr Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float length(Vec3 v) { return std::sqrt(dot(v, v)); }
inline float distance(Vec3 a, Vec3 b) { return length(a - b); }
// A length of 1e-8 or less yields the zero vector instead of a division by almost nothing, so
// callers can't assume a result of length 1.
inline Vec3 normalize(Vec3 v) {
  float l = length(v);
  return l > 1e-8f ? v / l : Vec3{};
}
/// Unsigned angle in degrees between two directions (0 when either has no length).
float angleBetween(Vec3 a, Vec3 b);
/// current moved in a straight line towards target by at most maxDistance (never past it).
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance);
// t is not clamped: lerp(10, 20, 0.5) is 15 and lerp(10, 20, 1.5) runs on to 25. Use clamp01() on
// t first where overshoot matters.
constexpr float lerp(float a, float b, float t) { return a + (b - a) * t; }
constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline bool nearlyEqual(Vec3 a, Vec3 b, float eps = 1e-4f) {
  return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

// q and -q describe the same rotation, yet == compares components and tells them apart.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat identity() { return {}; }
  constexpr bool operator==(const Quat&) const = default;

  // Composes two rotations with the right operand applied first, so a * b and b * a generally
  // differ.
  constexpr Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // Rotates v with two cross products instead of building a matrix, which holds only for a unit
  // quaternion. For 90 degrees about up and v = (0, 0, 1), t is about (1.414, 0, 0); t * w adds
  // (1, 0, 0) and cross(u, t) adds (0, 0, -1), leaving (1, 0, 0).
  Vec3 operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
  }
  constexpr Quat conjugate() const { return {-x, -y, -z, w}; }
  // Divides the conjugate by the squared length, so it also inverts quaternions that aren't unit;
  // for unit ones the cheaper conjugate() is equal. All zeros give identity.
  Quat inverse() const {
    float n = x * x + y * y + z * z + w * w;
    return n > 0 ? Quat{-x / n, -y / n, -z / n, w / n} : Quat{};
  }
  Quat normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    return n > 1e-8f ? Quat{x / n, y / n, z / n, w / n} : Quat{};
  }

  static Quat angleAxis(float degrees, Vec3 axis) {
    Vec3 a = normalize(axis);
    // A quaternion stores half the angle because rotating a vector applies it twice: 90 degrees
    // about up gives y and w of about 0.707.
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  // Applied z first, then x, then y (yaw outermost), degrees.
  static Quat euler(Vec3 deg) {
    // The rightmost factor acts first, which produces the z, x, y order; reordering the product
    // changes every rotation built from angles.
    return angleAxis(deg.y, Vec3::up()) * angleAxis(deg.x, Vec3::right()) * angleAxis(deg.z, Vec3::forward());
  }
  static Quat euler(float x, float y, float z) { return euler(Vec3{x, y, z}); }
  // Inverse of euler(): angles in [0, 360).
  Vec3 eulerAngles() const;
  // Rotation whose +z looks along forward with +y as close to up as possible.
  static Quat lookRotation(Vec3 forward, Vec3 up = Vec3::up());
  static Quat slerp(Quat a, Quat b, float t);
};

// For unit quaternions an absolute value near 1 means nearly the same rotation; the sign may be
// negative because q and -q are equivalent.
inline float dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Angle in degrees between two rotations.
float angle(Quat a, Quat b);

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
  // Alpha is scaled along with the colour, so halving opaque white gives half-transparent grey.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  // From 0xRRGGBB.
  static constexpr Color hex(uint32_t rgb, float alpha = 1) {
    // Shifts each byte down and maps 0..255 to 0..1: 0xFF8000 gives r = 1, g = 128 / 255 (about
    // 0.502) and b = 0. Bits above the low 24 are ignored; opacity comes from alpha.
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, alpha};
  }
};
constexpr Color lerp(Color a, Color b, float t) {
  return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// Column-major 4x4 matrix, as OpenGL expects it.
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Columns are contiguous, so at(0, 3) is m[12] and at(3, 0) is m[3].
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  Mat4 operator*(const Mat4& o) const;
  Vec3 transformPoint(Vec3 p) const;
  Vec3 transformVector(Vec3 v) const;
  Mat4 inverse() const;
  static Mat4 identity() { return {}; }
  static Mat4 trs(Vec3 t, Quat r, Vec3 s);
  static Mat4 perspective(float fovYDeg, float aspect, float zNear, float zFar);
  static Mat4 ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  static Mat4 lookAt(Vec3 eye, Vec3 target, Vec3 up);
};

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

/// a + b, held at the int range instead of wrapping around (counters that must never turn negative).
constexpr int addSaturated(int a, int b) {
  // Adding in 64 bits keeps the sum exact before the clamp: 2147483647 + 1 becomes 2147483648 and
  // is held at 2147483647.
  int64_t sum = int64_t(a) + int64_t(b);
  return int(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace ax
