/*
 * Supplies the maths, sound sources and track operations for building clips sample by sample. Rng,
 * Osc and Svf carry state between calls, so the number and order of calls shape the result, while
 * the track functions edit a buffer of doubles in place. Mixing can push levels past 1; normalize
 * can scale them back, and quantize clamps what remains.
 */
#include "tools/sfxgen/synth.h"

#include <algorithm>
#include <cmath>

namespace sfx {

namespace {
constexpr double kLn2 = 0.69314718055994530942;

// Taylor series on [-pi/2, pi/2]; the error stays below 1e-11 there.
double sinCore(double r) {
  // Each pass derives its term from the last: n = 1 turns r into -r^3/6, n = 2 turns that into
  // r^5/120.
  const double r2 = r * r;
  double term = r;
  double sum = r;
  for (int n = 1; n <= 9; ++n) {
    term *= -r2 / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}
}  // namespace

double dsin(double x) {
  double r = x - std::floor(x / kTwoPi + 0.5) * kTwoPi;  // [-pi, pi]
  // sin(pi - r) equals sin(r), so the outer quarters fold into sinCore's range: 2.0 becomes about
  // 1.14.
  if (r > kPi / 2) r = kPi - r;
  if (r < -kPi / 2) r = -kPi - r;
  return sinCore(r);
}

double dcos(double x) { return dsin(x + kPi / 2); }

double dtan(double x) { return dsin(x) / dcos(x); }

// Splits x into n * ln2 + r, sums the series for the small r and scales by 2^n. For x = 1, n is 1
// and r about 0.307, giving 1.359 * 2 = 2.718.
double dexp(double x) {
  if (x < -700.0) return 0.0;
  if (x > 700.0) x = 700.0;
  const double n = std::floor(x / kLn2 + 0.5);
  const double r = x - n * kLn2;  // |r| <= ln2 / 2
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k <= 16; ++k) {
    term *= r / k;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(n));
}

double softClip(double x) {
  if (x > 20.0) return 1.0;
  if (x < -20.0) return -1.0;
  const double e = dexp(2.0 * x);
  return (e - 1.0) / (e + 1.0);
}

double note(int midi) { return 440.0 * dexp(kLn2 * (midi - 69) / 12.0); }

// A zero state would stay zero, which is why the constructor replaces a zero seed.
uint64_t Rng::next() {
  s_ ^= s_ >> 12;
  s_ ^= s_ << 25;
  s_ ^= s_ >> 27;
  return s_ * 0x2545F4914F6CDD1Dull;
}

double Rng::noise() { return static_cast<double>(next() >> 11) * (2.0 / 9007199254740992.0) - 1.0; }

double Rng::range(double lo, double hi) { return lo + (hi - lo) * (noise() + 1.0) * 0.5; }

double Osc::advance(double freq) {
  // Returning the phase before the step lets the first sample use the starting phase.
  const double p = phase_;
  phase_ += freq / kRate;
  phase_ -= std::floor(phase_);
  return p;
}

double Osc::sine(double freq) { return dsin(kTwoPi * advance(freq)); }

double Osc::triangle(double freq) {
  const double p = advance(freq);
  return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
}

namespace {
// Smooths a unit step at phase 0 over one sample on either side.
double blep(double t, double dt) {
  // The correction climbs from 0 to 1 just before the wrap and from -1 to 0 just after it,
  // cancelling a jump of 2 in the raw wave.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}
}  // namespace

double Osc::saw(double freq) {
  const double dt = std::min(freq / kRate, 0.5);
  const double p = advance(freq);
  return 2.0 * p - 1.0 - blep(p, dt);
}

double Osc::square(double freq) {
  const double dt = std::min(freq / kRate, 0.5);
  const double p = advance(freq);
  double v = p < 0.5 ? 1.0 : -1.0;
  v += blep(p, dt);
  // q is the phase counted from the falling edge at 0.5, whose correction has the opposite sign.
  double q = p + 0.5;
  q -= std::floor(q);
  v -= blep(q, dt);
  return v;
}

void Svf::set(double cutoff, double q) {
  cutoff = std::clamp(cutoff, 10.0, kRate * 0.49);
  // cutoff_ starts at -1, which no clamped cutoff equals, so the first call computes the
  // coefficients. ic1_ and ic2_ are left alone, so a sweep does not restart the filter.
  if (cutoff == cutoff_ && q == q_) return;
  cutoff_ = cutoff;
  q_ = q;
  const double g = dtan(kPi * cutoff / kRate);
  k_ = 1.0 / q;
  a1_ = 1.0 / (1.0 + g * (g + k_));
  a2_ = g * a1_;
  a3_ = g * a2_;
}

void Svf::tick(double x) {
  const double v3 = x - ic2_;
  const double v1 = a1_ * ic1_ + a2_ * v3;
  const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2.0 * v1 - ic1_;
  ic2_ = 2.0 * v2 - ic2_;
  low_ = v2;
  band_ = v1;
  high_ = x - k_ * v1 - v2;
}

Track silence(double seconds) { return Track(samplesOf(seconds), 0.0); }

void mixInto(Track& dst, const Track& src, double at, double gain) {
  const size_t off = samplesOf(at);
  if (dst.size() < off + src.size()) dst.resize(off + src.size(), 0.0);
  for (size_t i = 0; i < src.size(); ++i) dst[off + i] += gain * src[i];
}

void foldLoop(Track& t, double period) {
  const size_t n = samplesOf(period);
  if (t.size() < n) t.resize(n, 0.0);
  // With n = 100, samples 110 and 210 both land on 10. The period must round to at least one
  // sample.
  for (size_t i = n; i < t.size(); ++i) t[i % n] += t[i];
  t.resize(n);
}

void normalize(Track& t, double peak) {
  double m = 0.0;
  for (double v : t) m = std::max(m, std::fabs(v));
  if (m <= 0.0) return;
  const double g = peak / m;
  for (double& v : t) v *= g;
}

void fadeEnds(Track& t, double inSeconds, double outSeconds) {
  const size_t in = std::min(t.size(), samplesOf(inSeconds));
  const size_t out = std::min(t.size(), samplesOf(outSeconds));
  // The outermost samples become exactly 0; a zero-length fade skips its loop and so never divides
  // by zero.
  for (size_t i = 0; i < in; ++i) t[i] *= static_cast<double>(i) / static_cast<double>(in);
  for (size_t i = 0; i < out; ++i) t[t.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(out);
}

void removeDc(Track& t) {
  // One-pole high-pass near 25 Hz.
  const double a = 1.0 - kTwoPi * 25.0 / kRate;
  double prevIn = 0.0;
  double prevOut = 0.0;
  for (double& v : t) {
    const double y = v - prevIn + a * prevOut;
    // The unfiltered value must be saved before v is overwritten.
    prevIn = v;
    prevOut = y;
    v = y;
  }
}

double hitEnvelope(double t, double attack, double decay) {
  if (t < 0.0) return 0.0;
  if (t < attack) return t / attack;
  // The peak is 1 at t = attack, and decay seconds later about 0.37 is left.
  return dexp(-(t - attack) / decay);
}

std::vector<int16_t> quantize(const Track& t) {
  std::vector<int16_t> out(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    // Adding 0.5 before floor rounds to nearest; full scale is symmetric, so -1.0 gives -32767.
    const double v = std::floor(std::clamp(t[i], -1.0, 1.0) * 32767.0 + 0.5);
    out[i] = static_cast<int16_t>(v);
  }
  return out;
}

}  // namespace sfx
