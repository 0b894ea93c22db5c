#pragma once
// Small synthesis kit for the sound-effect generator. Everything is built from
// + - * / on doubles (no libm transcendental calls), so the same source writes
// the same bytes on every machine.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sfx {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double dsin(double x);
double dcos(double x);
double dtan(double x);
double dexp(double x);
/// Smooth saturation in (-1, 1); close to x for small x.
double softClip(double x);
/// Frequency of a MIDI note number (69 = A4 = 440 Hz).
double note(int midi);

/// xorshift64*: a fixed generator so noise is identical on every run.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
  uint64_t next();
  /// Uniform in [-1, 1).
  double noise();
  /// Uniform in [lo, hi).
  double range(double lo, double hi);

 private:
  uint64_t s_;
};

/// Phase-accumulating oscillator; frequency may change every sample.
class Osc {
 public:
  explicit Osc(double phase = 0.0) : phase_(phase) {}
  double sine(double freq);
  double triangle(double freq);
  /// Band-limited (polyBLEP) sawtooth.
  double saw(double freq);
  /// Band-limited (polyBLEP) square.
  double square(double freq);

 private:
  double advance(double freq);
  double phase_;
};

/// Trapezoidal state-variable filter, stable up to Nyquist; cutoff may move per sample.
class Svf {
 public:
  void set(double cutoff, double q);
  /// Feeds one sample; afterwards low(), band() and high() hold the three outputs.
  void tick(double x);
  double low() const { return low_; }
  double band() const { return band_; }
  double high() const { return high_; }

 private:
  double a1_ = 0, a2_ = 0, a3_ = 0, k_ = 1;
  double ic1_ = 0, ic2_ = 0;
  double low_ = 0, band_ = 0, high_ = 0;
  double cutoff_ = -1, q_ = -1;
};

using Track = std::vector<double>;

/// Silence of the given length.
Track silence(double seconds);
inline double timeOf(size_t i) { return static_cast<double>(i) / kRate; }
inline size_t samplesOf(double seconds) { return static_cast<size_t>(seconds * kRate + 0.5); }
/// Adds src into dst starting at `at` seconds, scaled by gain; dst grows to fit.
void mixInto(Track& dst, const Track& src, double at, double gain);
/// Adds everything past `period` seconds back onto the start, so the track repeats seamlessly.
void foldLoop(Track& t, double period);
/// Scales the track so its largest magnitude is `peak`.
void normalize(Track& t, double peak);
/// Linear fade in and fade out at the ends.
void fadeEnds(Track& t, double inSeconds, double outSeconds);
/// Removes DC drift with a gentle high-pass.
void removeDc(Track& t);
/// Attack ramp then exponential decay.
double hitEnvelope(double t, double attack, double decay);
/// 16-bit samples, rounded and clamped.
std::vector<int16_t> quantize(const Track& t);

}  // namespace sfx
