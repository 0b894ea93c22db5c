/*
 * Rotation, vector and 4x4 matrix arithmetic without shared state. Angles enter and leave in
 * degrees, while the trigonometry runs in radians. Matrices act on column vectors: in a product
 * the right-hand factor applies first, and translation sits in column 3. A point reaches clip
 * space through trs, then lookAt, then perspective or ortho, and both projections rely on lookAt
 * putting what is ahead at negative z.
 */
#include "engine/core/math.h"

namespace ax {

Vec3 Quat::eulerAngles() const {
  // Rotation matrix elements for q = Ry * Rx * Rz.
  Quat q = normalized();
  // For this rotation order the element equals -sin(x), so pitch comes straight from asin.
  // Rounding can push it just past 1, where asin gives NaN, hence the clamp.
  float m12 = 2 * (q.y * q.z - q.w * q.x);  // row 1, col 2
  float sx = std::clamp(-m12, -1.0f, 1.0f);
  float ex = std::asin(sx);
  float ey, ez;
  // Past 0.9999, within about 0.8 degrees of straight up or down, cos(x) nearly vanishes and both
  // atan2 calls below would work on noise.
  if (std::fabs(sx) < 0.9999f) {
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Gimbal lock: fold z into y.
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    // With z set to 0, y takes the whole remaining turn: y - z when sx is near 1, y + z when it is
    // near -1.
    ey = std::atan2(-m20, m00);
    ez = 0;
  }
  // Brings degrees into [0, 360), so a pitch of -10 reads 350. A tiny negative such as -0.00001
  // plus 360 rounds to 360 itself in float; the last test turns that into 0.
  auto wrap = [](float r) {
    float d = std::fmod(r * kRad2Deg, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 359.9999f) d = 0;
    return d;
  };
  return {wrap(ex), wrap(ey), wrap(ez)};
}

// Builds an orthonormal right, up, forward basis and converts it to a quaternion. The up argument
// is only a hint: the real up is recomputed square to forward. A forward too short to have a
// direction gives the default Quat.
Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
  Vec3 f = normalize(forward);
  if (length(f) < 1e-6f) return {};
  Vec3 r = cross(up, f);
  // When up is parallel to forward their cross product vanishes, so the world z axis stands in.
  // Forward (0,1,0) then gives right (-1,0,0) and up (0,0,1).
  if (length(r) < 1e-6f) r = cross(Vec3{0, 0, -1} * (f.y > 0 ? 1.0f : -1.0f), f) * -1.0f;
  r = normalize(r);
  Vec3 u = cross(f, r);
  // Matrix with columns r, u, f to quaternion.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float tr = m00 + m11 + m22;
  Quat q;
  // Each branch takes the root for a component that is well away from zero, since s is four times
  // that component and divides the others. A half turn about y has diagonal -1, 1, -1: the trace
  // is -1, the m11 branch gives s = 4 and y = 1.
  if (tr > 0) {
    float s = std::sqrt(tr + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.normalized();
}

// Expects unit quaternions and does not clamp t, so values outside 0..1 extrapolate. q and -q are
// the same rotation, which is why b may be negated to take the shorter arc.
Quat Quat::slerp(Quat a, Quat b, float t) {
  float d = dot(a, b);
  if (d < 0) {  // shortest way round
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // Nearly equal rotations make sin(th) approach 0, and the division below would blow up. A
  // straight blend, renormalized, is indistinguishable at this distance.
  if (d > 0.9995f) {
    return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t}
        .normalized();
  }
  float th = std::acos(std::clamp(d, -1.0f, 1.0f));
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

// Unsigned angle in degrees, 0 to 180, for vectors of any length. If either is practically zero
// there is no angle to measure and the result is 0.
float angleBetween(Vec3 a, Vec3 b) {
  float n = std::sqrt(dot(a, a) * dot(b, b));
  if (n < 1e-15f) return 0;
  // acos in double: C libraries round the float one differently (musl's, the browser build's,
  // gives a step below pi for -1, so straight behind would measure under 180 degrees), while the
  // double result rounds back to the same float everywhere.
  float c = std::clamp(dot(a, b) / n, -1.0f, 1.0f);
  return static_cast<float>(std::acos(static_cast<double>(c)) * (180.0 / 3.14159265358979323846));
}

// Returns target itself once it is within reach, so repeated calls arrive exactly and do not
// overshoot: from 0 to 10 in steps of 3 gives 3, 6, 9, 10. The tiny-length test also keeps the
// division away from zero.
Vec3 moveTowards(Vec3 current, Vec3 target, float maxDistance) {
  Vec3 d = target - current;
  float len = length(d);
  if (len <= maxDistance || len < 1e-8f) return target;
  return current + d * (maxDistance / len);
}

float angle(Quat a, Quat b) {
  // The dot product is the cosine of half the angle, hence the doubling: 0.7071 gives 90 degrees.
  // The absolute value makes q and -q count as equal, and min keeps rounding above 1 from turning
  // acos into NaN.
  float d = std::fabs(dot(a.normalized(), b.normalized()));
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  // The product is built in a separate matrix, so assigning the result back to either operand is
  // fine.
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
      r.at(row, c) = s;
    }
  return r;
}

Vec3 Mat4::transformPoint(Vec3 p) const {
  float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
  float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
  float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
  float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
  // Only projections give w other than 1. A w near 0 has no finite image, so the undivided
  // coordinates come back.
  if (std::fabs(w) > 1e-8f && w != 1.0f) return {x / w, y / w, z / w};
  return {x, y, z};
}

// Directions ignore translation and are not divided by w; scale still changes their length.
Vec3 Mat4::transformVector(Vec3 v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

// The inverse of a transpose is the transpose of the inverse, so this works on the flat array
// whichever way it is laid out.
Mat4 Mat4::inverse() const {
  // Cofactor expansion; singular matrices give the identity.
  const float* a = m;
  float inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] -
           a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] +
           a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] -
           a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] +
            a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
            a[8] * a[2] * a[5];
  // Reuses the cofactors already in inv. The limit below is absolute, so very small scales count
  // as singular too: a uniform 0.00005 has determinant 1.25e-13.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  Mat4 r;
  if (std::fabs(det) < 1e-12f) return r;
  for (int i = 0; i < 16; ++i) r.m[i] = inv[i] / det;
  return r;
}

// Scales first, then rotates, then translates: each of the first three columns is a rotated axis
// times its scale. q must be unit length, as it is not normalized here. A quarter turn about y
// gives a third column of (1,0,0), so +z lands on +x.
Mat4 Mat4::trs(Vec3 t, Quat q, Vec3 s) {
  Mat4 r;
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  r.at(0, 0) = (1 - 2 * (yy + zz)) * s.x;
  r.at(1, 0) = (2 * (xy + wz)) * s.x;
  r.at(2, 0) = (2 * (xz - wy)) * s.x;
  r.at(0, 1) = (2 * (xy - wz)) * s.y;
  r.at(1, 1) = (1 - 2 * (xx + zz)) * s.y;
  r.at(2, 1) = (2 * (yz + wx)) * s.y;
  r.at(0, 2) = (2 * (xz + wy)) * s.z;
  r.at(1, 2) = (2 * (yz - wx)) * s.z;
  r.at(2, 2) = (1 - 2 * (xx + yy)) * s.z;
  r.at(0, 3) = t.x;
  r.at(1, 3) = t.y;
  r.at(2, 3) = t.z;
  return r;
}

Mat4 Mat4::perspective(float fovYDeg, float aspect, float n, float f) {
  Mat4 r;
  float t = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
  // The default matrix has ones on its diagonal; the one at (3,3) would spoil the divide by depth.
  for (float& v : r.m) v = 0;
  r.at(0, 0) = t / (aspect > 0 ? aspect : 1);
  r.at(1, 1) = t;
  // Maps view z = -n to -1 and z = -f to 1 after the divide by w = -z. With n = 1 and f = 3 the
  // entries are -2 and -3: z = -3 gives 3 / 3 = 1. n and f must differ.
  r.at(2, 2) = (f + n) / (n - f);
  r.at(2, 3) = 2 * f * n / (n - f);
  r.at(3, 2) = -1;
  return r;
}

// Maps the box linearly to -1..1 on each axis, with z = -n at -1. With l = 0 and r_ = 540, x = 270
// lands on 0. The default bottom row keeps w at 1, and opposite bounds must differ.
Mat4 Mat4::ortho(float l, float r_, float b, float t, float n, float f) {
  Mat4 r;
  r.at(0, 0) = 2 / (r_ - l);
  r.at(1, 1) = 2 / (t - b);
  r.at(2, 2) = -2 / (f - n);
  r.at(0, 3) = -(r_ + l) / (r_ - l);
  r.at(1, 3) = -(t + b) / (t - b);
  r.at(2, 3) = -(f + n) / (f - n);
  return r;
}

// The game's world is left-handed (+z forward, +x right, +y up), as the track
// is laid out; the view matrix flips z so GL's right-handed clip space sees it.
Mat4 Mat4::lookAt(Vec3 eye, Vec3 target, Vec3 up) {
  // Unlike lookRotation there is no fallback here: target must differ from eye, and up must not be
  // parallel to the view direction.
  Vec3 f = normalize(target - eye);
  Vec3 r = normalize(cross(up, f));
  Vec3 u = cross(f, r);
  Mat4 m;
  m.at(0, 0) = r.x;
  m.at(0, 1) = r.y;
  m.at(0, 2) = r.z;
  // The last column moves eye to the origin; a point 5 units ahead of it ends at view z = -5.
  m.at(0, 3) = -dot(r, eye);
  m.at(1, 0) = u.x;
  m.at(1, 1) = u.y;
  m.at(1, 2) = u.z;
  m.at(1, 3) = -dot(u, eye);
  m.at(2, 0) = -f.x;
  m.at(2, 1) = -f.y;
  m.at(2, 2) = -f.z;
  m.at(2, 3) = dot(f, eye);
  return m;
}

}  // namespace ax
