#include "tools/sfxgen/music.h"

#include <algorithm>
#include <vector>

namespace sfx {
namespace {

// Eight bars of 4/4 at 120 beats a minute: 16 s that loop back into their own start.
constexpr double kBeat = 0.5;
constexpr double kEighth = kBeat / 2;
constexpr int kBars = 8;
constexpr double kBar = 4 * kBeat;
constexpr double kLength = kBars * kBar;

struct Note {
  int eighth;  // start within the bar
  int midi;
  int eighths;  // how long it is held
};

// The chord of each bar (C G Am F C F Dm G, the last leading back to the first) as a bass root
// and the triad the off-beat plucks play.
struct Chord {
  int root;
  int triad[3];
};
constexpr Chord kChords[kBars] = {
    {48, {60, 64, 67}}, {43, {59, 62, 67}}, {45, {60, 64, 69}}, {41, {60, 65, 69}},
    {48, {60, 64, 67}}, {41, {60, 65, 69}}, {50, {62, 65, 69}}, {43, {59, 62, 67}},
};

// The tune, bar by bar: a bouncy line over the chords that ends on the note it starts from.
const std::vector<Note> kTune[kBars] = {
    {{0, 76, 2}, {2, 79, 1}, {3, 81, 1}, {4, 79, 2}, {6, 76, 2}},
    {{0, 74, 2}, {2, 79, 2}, {4, 71, 1}, {5, 74, 1}, {6, 79, 2}},
    {{0, 72, 2}, {2, 76, 1}, {3, 81, 1}, {4, 84, 2}, {6, 81, 2}},
    {{0, 81, 1}, {1, 79, 1}, {2, 77, 2}, {4, 81, 2}, {6, 84, 2}},
    {{0, 79, 2}, {2, 76, 1}, {3, 79, 1}, {4, 84, 3}},
    {{0, 81, 2}, {2, 77, 1}, {3, 81, 1}, {4, 84, 2}, {6, 81, 2}},
    {{0, 77, 1}, {1, 76, 1}, {2, 74, 2}, {4, 77, 1}, {5, 81, 1}, {6, 81, 2}},
    {{0, 79, 2}, {2, 83, 1}, {3, 81, 1}, {4, 79, 1}, {5, 77, 1}, {6, 74, 2}},
};

// A held tone that ends softly where its length runs out.
double gate(double t, double length, double release) {
  if (t < length) return 1.0;
  const double x = (t - length) / release;
  return x >= 1.0 ? 0.0 : 1.0 - x;
}

// The tune's voice: a round, mallet-like tone (a sine with a little of its octave and a
// glassy fourth harmonic that dies first).
Track mallet(double freq, double length) {
  const double tail = 0.25;
  Osc a, b, c;
  Track t = silence(length + tail);
  for (size_t i = 0; i < t.size(); ++i) {
    const double s = timeOf(i);
    const double body = a.sine(freq) + 0.3 * b.sine(2 * freq) * hitEnvelope(s, 0.004, 0.25);
    const double shine = 0.12 * c.sine(4 * freq) * hitEnvelope(s, 0.002, 0.06);
    t[i] = (body + shine) * hitEnvelope(s, 0.006, 0.6) * gate(s, length, tail);
  }
  return t;
}

// The off-beat plucks: a short, soft triangle through a low-pass.
Track pluck(double freq) {
  Osc o;
  Svf f;
  f.set(2200.0, 0.7);
  Track t = silence(0.3);
  for (size_t i = 0; i < t.size(); ++i) {
    f.tick(o.triangle(freq));
    t[i] = f.low() * hitEnvelope(timeOf(i), 0.003, 0.09);
  }
  return t;
}

// The bass: a warm sine with a touch of triangle, plucked and held.
Track bass(double freq, double length) {
  Osc a, b;
  Track t = silence(length + 0.08);
  for (size_t i = 0; i < t.size(); ++i) {
    const double s = timeOf(i);
    t[i] = (a.sine(freq) + 0.25 * b.triangle(freq)) * hitEnvelope(s, 0.005, 0.5) * gate(s, length, 0.08);
  }
  return t;
}

Track kick() {
  Osc o;
  Track t = silence(0.25);
  for (size_t i = 0; i < t.size(); ++i) {
    const double s = timeOf(i);
    t[i] = o.sine(48.0 + 70.0 * dexp(-s / 0.03)) * hitEnvelope(s, 0.002, 0.09);
  }
  return t;
}

Track shaker(Rng& rng, double decay) {
  Svf f;
  f.set(7500.0, 0.9);
  Track t = silence(0.12);
  for (size_t i = 0; i < t.size(); ++i) {
    f.tick(rng.noise());
    t[i] = f.band() * hitEnvelope(timeOf(i), 0.004, decay);
  }
  return t;
}

Track clap(Rng& rng) {
  Svf f;
  f.set(1800.0, 1.2);
  Track t = silence(0.2);
  for (size_t i = 0; i < t.size(); ++i) {
    const double s = timeOf(i);
    // Three quick bursts, as hands that do not meet all at once.
    const double bursts = hitEnvelope(s, 0.001, 0.004) + 0.7 * hitEnvelope(s - 0.011, 0.001, 0.004) +
                          0.8 * hitEnvelope(s - 0.022, 0.001, 0.05);
    f.tick(rng.noise());
    t[i] = f.band() * bursts;
  }
  return t;
}

}  // namespace

Clip renderMusic() {
  Rng rng(0x5EED);
  Track t = silence(kLength);
  const Track thump = kick();
  const Track hands = clap(rng);
  for (int bar = 0; bar < kBars; ++bar) {
    const double at = bar * kBar;
    const Chord& c = kChords[bar];
    // Bass: the root on the beat, again just before the third beat, the fifth on it, the root to end.
    mixInto(t, bass(note(c.root), 0.4), at, 0.42);
    mixInto(t, bass(note(c.root), 0.2), at + 3 * kEighth, 0.3);
    mixInto(t, bass(note(c.root + 7), 0.4), at + 4 * kEighth, 0.36);
    mixInto(t, bass(note(c.root + 12), 0.2), at + 6 * kEighth, 0.3);
    // Plucked chords on every off-beat.
    for (int e = 1; e < 8; e += 2)
      for (int k = 0; k < 3; ++k) mixInto(t, pluck(note(c.triad[k])), at + e * kEighth, 0.11);
    // The tune.
    for (const Note& n : kTune[bar])
      mixInto(t, mallet(note(n.midi), n.eighths * kEighth * 0.9), at + n.eighth * kEighth, 0.3);
    // A light beat: kick on one and three, hands on two and four, a shaker on every eighth.
    mixInto(t, thump, at, 0.38);
    mixInto(t, thump, at + 2 * kBeat, 0.32);
    mixInto(t, hands, at + kBeat, 0.16);
    mixInto(t, hands, at + 3 * kBeat, 0.16);
    for (int e = 0; e < 8; ++e) mixInto(t, shaker(rng, e % 2 ? 0.03 : 0.015), at + e * kEighth, e % 2 ? 0.07 : 0.04);
  }
  // What rings past the end sounds again over the start, so the loop has no seam.
  foldLoop(t, kLength);
  removeDc(t);
  normalize(t, 0.6);
  return {"Theme", std::move(t), true};
}

}  // namespace sfx
