#include "tools/sfxgen/clips.h"

#include <algorithm>
#include <cmath>

namespace sfx {
namespace {

template <class F>
Track render(double seconds, F&& f) {
  Track t = silence(seconds);
  for (size_t i = 0; i < t.size(); ++i) t[i] = f(timeOf(i));
  return t;
}

double smoothstep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3.0 - 2.0 * x);
}

enum class Wave { Sine, Triangle, Square };

// A short pitched blip with a soft second harmonic.
Track blip(double freq, double seconds, double decay, Wave wave, double harmonic) {
  Osc a, b;
  Svf tone;
  tone.set(6000.0, 0.7);
  return render(seconds, [&](double t) {
    double v = 0.0;
    switch (wave) {
      case Wave::Sine:
        v = a.sine(freq);
        break;
      case Wave::Triangle:
        v = a.triangle(freq);
        break;
      case Wave::Square:
        v = a.square(freq) * 0.6;
        break;
    }
    v += harmonic * b.sine(2.0 * freq);
    tone.tick(v);
    return tone.low() * hitEnvelope(t, 0.003, decay);
  });
}

// A struck bell: inharmonic partials, the high ones dying first.
Track bell(double freq, double seconds, double decay) {
  static constexpr double kRatio[] = {1.0, 2.0, 2.76, 4.07, 5.4};
  static constexpr double kGain[] = {1.0, 0.5, 0.4, 0.22, 0.12};
  static constexpr double kDecay[] = {1.0, 0.7, 0.5, 0.35, 0.25};
  Osc osc[5];
  return render(seconds, [&](double t) {
    double v = 0.0;
    for (int p = 0; p < 5; ++p) {
      const double f = freq * kRatio[p];
      if (f > 10000.0) continue;  // stay clear of the Nyquist limit
      v += kGain[p] * osc[p].sine(f) * hitEnvelope(t, 0.001, decay * kDecay[p]);
    }
    return v;
  });
}

// A resonant knock: a tiny noise impulse ringing a band-pass, plus a decaying sine body.
Track knock(Rng& rng, double freq, double q, double decay, double seconds) {
  Svf ring;
  ring.set(freq, q);
  Osc body;
  return render(seconds, [&](double t) {
    ring.tick(rng.noise() * hitEnvelope(t, 0.0003, 0.002));
    return ring.band() * (2.0 / q) + 0.5 * body.sine(freq) * hitEnvelope(t, 0.001, decay);
  });
}

// A dry piece of wood hitting something: click, a low body and an inharmonic partial.
Track woodHit(Rng& rng, double freq) {
  Svf click;
  click.set(2500.0, 1.0);
  Svf ring;
  ring.set(freq, 10.0);
  Osc body, partial;
  return render(0.16, [&](double t) {
    const double n = rng.noise();
    click.tick(n * hitEnvelope(t, 0.0003, 0.003));
    ring.tick(n * hitEnvelope(t, 0.0005, 0.006));
    return 0.6 * click.band() + 0.25 * ring.band() + 0.55 * body.sine(freq) * hitEnvelope(t, 0.001, 0.035) +
           0.25 * partial.sine(freq * 2.7) * hitEnvelope(t, 0.001, 0.018);
  });
}

// A low impact whose pitch drops quickly from `from` to `to` Hz.
Track thump(double from, double to, double decay, double seconds) {
  Osc o;
  return render(seconds, [&](double t) {
    const double f = to + (from - to) * dexp(-t / 0.035);
    return o.sine(f) * hitEnvelope(t, 0.002, decay);
  });
}

// Filtered noise with a hit envelope.
Track noiseHit(Rng& rng, double cutoff, double q, double attack, double decay, double seconds, bool lowPass) {
  Svf f;
  f.set(cutoff, q);
  return render(seconds, [&](double t) {
    f.tick(rng.noise());
    return (lowPass ? f.low() : f.band()) * hitEnvelope(t, attack, decay);
  });
}

// A brass-like note: a sawtooth whose filter opens on the attack, with late vibrato.
Track brass(double freq, double seconds, double brightness) {
  Osc o, vib;
  Svf f;
  return render(seconds, [&](double t) {
    const double open = 1.0 - dexp(-t / 0.03);
    const double vibrato = 1.0 + 0.004 * smoothstep((t - 0.12) / 0.15) * vib.sine(5.5);
    f.set(freq * (1.2 + brightness * open), 0.9);
    f.tick(o.saw(freq * vibrato));
    const double amp = smoothstep(t / 0.012) * std::min(1.0, (seconds - t) / 0.05);
    return f.low() * amp;
  });
}

// Button press: a quick rising two-note plink.
Track accept() {
  Track t = silence(0.2);
  mixInto(t, blip(note(79), 0.09, 0.035, Wave::Sine, 0.3), 0.0, 1.0);
  mixInto(t, blip(note(86), 0.145, 0.05, Wave::Sine, 0.3), 0.055, 1.0);
  normalize(t, 0.7);
  return t;
}

// Backing out: a softer falling two-note blip.
Track decline() {
  Track t = silence(0.22);
  mixInto(t, blip(note(74), 0.09, 0.04, Wave::Triangle, 0.15), 0.0, 1.0);
  mixInto(t, blip(note(67), 0.15, 0.055, Wave::Triangle, 0.15), 0.07, 1.0);
  normalize(t, 0.65);
  return t;
}

// Pickup chime: a short low note jumping to a ringing high one.
Track coin() {
  Track t = silence(0.42);
  Osc o;
  Svf tone;
  tone.set(7000.0, 0.7);
  for (size_t i = 0; i < t.size(); ++i) {
    const double s = timeOf(i);
    const bool high = s >= 0.07;
    const double env = high ? hitEnvelope(s - 0.07, 0.001, 0.12) : 0.85;
    tone.tick(o.square(high ? note(88) : note(83)) * env);
    t[i] = tone.low();
  }
  normalize(t, 0.55);
  return t;
}

// Register: a rattle of the drawer, then two bright bell strikes.
Track buy() {
  Rng rng(0xB0B);
  Track t = silence(0.6);
  mixInto(t, noiseHit(rng, 5000.0, 0.8, 0.001, 0.02, 0.08, false), 0.0, 0.7);
  mixInto(t, woodHit(rng, 900.0), 0.01, 0.3);
  mixInto(t, bell(note(91), 0.5, 0.22), 0.05, 0.8);
  mixInto(t, bell(note(96), 0.48, 0.25), 0.12, 0.8);
  normalize(t, 0.8);
  return t;
}

// Victory fanfare: an arpeggio up to a held major chord.
Track win() {
  Track t = silence(1.3);
  mixInto(t, brass(note(72), 0.11, 5.0), 0.0, 0.8);
  mixInto(t, brass(note(76), 0.11, 5.0), 0.11, 0.8);
  mixInto(t, brass(note(79), 0.11, 5.0), 0.22, 0.8);
  mixInto(t, brass(note(84), 0.95, 5.0), 0.33, 0.9);
  mixInto(t, brass(note(79), 0.95, 3.0), 0.33, 0.45);
  mixInto(t, brass(note(76), 0.95, 3.0), 0.33, 0.45);
  mixInto(t, brass(note(72), 0.95, 3.0), 0.33, 0.4);
  mixInto(t, bell(note(96), 0.6, 0.2), 0.33, 0.25);
  Track shaped = t;
  for (size_t i = 0; i < shaped.size(); ++i) {
    const double s = timeOf(i);
    shaped[i] *= 1.0 - smoothstep((s - 0.95) / 0.33);
  }
  normalize(shaped, 0.85);
  return shaped;
}

// Defeat: a "wah wah wah waaah" of falling trombone notes.
Track lose() {
  Track t = silence(1.55);
  const int notes[] = {67, 66, 65, 64};
  for (int n = 0; n < 4; ++n) {
    const double len = n < 3 ? 0.28 : 0.62;
    const double freq = note(notes[n]);
    Osc o, vib;
    Svf f;
    Track part = render(len, [&](double s) {
      const double wah = dsin(kPi * s / len);
      const double depth = n < 3 ? 0.0 : 0.018 * smoothstep((s - 0.1) / 0.25);
      f.set(freq * (1.0 + 5.0 * wah), 1.4);
      f.tick(o.saw(freq * (1.0 + depth * vib.sine(6.0))));
      const double amp = smoothstep(s / 0.03) * std::min(1.0, (len - s) / 0.06);
      return f.low() * amp;
    });
    mixInto(t, part, 0.3 * n, 1.0);
  }
  normalize(t, 0.8);
  return t;
}

// A new skin: a sparkling bell arpeggio and a shimmering chord.
Track getSkin() {
  Rng rng(0x5E1F);
  Track t = silence(0.95);
  const int notes[] = {84, 88, 91, 96};
  for (int n = 0; n < 4; ++n) mixInto(t, bell(note(notes[n]), 0.7, 0.3), 0.06 * n, 0.7);
  Osc c1, c2, c3, trem;
  Track chord = render(0.7, [&](double s) {
    const double v = c1.sine(note(84)) + c2.sine(note(88)) + c3.sine(note(91));
    return v * (0.8 + 0.2 * trem.sine(9.0)) * hitEnvelope(s, 0.02, 0.3);
  });
  mixInto(t, chord, 0.24, 0.3);
  for (int k = 0; k < 22; ++k) {
    const double at = 0.2 + 0.6 * (k / 22.0) + rng.range(0.0, 0.03);
    const double gain = 0.25 * (1.0 - k / 24.0);
    mixInto(t, blip(rng.range(3000.0, 6000.0), 0.05, 0.012, Wave::Sine, 0.0), at, gain);
  }
  normalize(t, 0.8);
  return t;
}

// Roulette step: a tiny high tick.
Track randomTick() {
  Rng rng(0x71C);
  Track t = silence(0.06);
  mixInto(t, blip(note(93), 0.06, 0.012, Wave::Sine, 0.2), 0.0, 1.0);
  mixInto(t, noiseHit(rng, 4000.0, 1.0, 0.0002, 0.0015, 0.01, false), 0.0, 0.6);
  normalize(t, 0.55);
  return t;
}

// Running into an obstacle: a heavy hit, a burst of noise and splinters flying.
Track crash() {
  Rng rng(0xC4A5);
  Track t = silence(0.75);
  mixInto(t, thump(120.0, 45.0, 0.12, 0.6), 0.0, 1.0);
  Svf burst;
  Track noise = render(0.5, [&](double s) {
    burst.set(800.0 + 7200.0 * dexp(-s / 0.06), 0.7);
    burst.tick(rng.noise());
    return burst.low() * hitEnvelope(s, 0.001, 0.09);
  });
  mixInto(t, noise, 0.0, 0.9);
  mixInto(t, noiseHit(rng, 200.0, 0.7, 0.005, 0.2, 0.7, true), 0.0, 0.6);
  for (int k = 0; k < 26; ++k) {
    const double u = rng.range(0.0, 1.0);
    const double at = 0.005 + 0.45 * u * u;
    const double f = rng.range(600.0, 2500.0);
    const double decay = rng.range(0.01, 0.025);
    mixInto(t, knock(rng, f, 4.0, decay, 0.08), at, 0.45 * (1.0 - at / 0.5));
  }
  removeDc(t);
  normalize(t, 0.95);
  return t;
}

// Planks tumbling off the runner's back.
Track disassemble() {
  Rng rng(0xD15A);
  Track t = silence(0.85);
  const double times[] = {0.0, 0.08, 0.17, 0.23, 0.34, 0.46, 0.6};
  const double gains[] = {1.0, 0.85, 0.9, 0.7, 0.6, 0.45, 0.3};
  for (int k = 0; k < 7; ++k) {
    const double f = rng.range(220.0, 420.0);
    const double at = times[k] + rng.range(0.0, 0.01);
    mixInto(t, woodHit(rng, f), at, gains[k]);
    mixInto(t, knock(rng, f * 1.9, 12.0, 0.02, 0.1), times[k] + 0.002, 0.25 * gains[k]);
  }
  removeDc(t);
  normalize(t, 0.85);
  return t;
}

// The crowd at the finish: shouting voices, clapping and a whistle.
Track finishCheer() {
  Rng rng(0xC1EE);
  Track t = silence(1.8);
  for (int v = 0; v < 14; ++v) {
    const double start = rng.range(0.0, 0.2);
    const double end = rng.range(1.0, 1.5);
    const double f0 = rng.range(190.0, 420.0);
    const double f1 = rng.range(650.0, 900.0);
    const double f2 = rng.range(1100.0, 1700.0);
    const double rate = rng.range(5.0, 7.0);
    Osc src, vib(rng.range(0.0, 1.0));
    Svf form1, form2;
    form1.set(f1, 5.0);
    form2.set(f2, 6.0);
    Track voice = render(end - start + 0.2, [&](double s) {
      const double contour = 1.0 + 0.18 * smoothstep(s / 0.25) - 0.12 * std::max(0.0, s - 0.25) / 1.2;
      const double f = f0 * contour * (1.0 + 0.02 * vib.sine(rate));
      const double x = src.saw(f);
      form1.tick(x);
      form2.tick(x);
      const double amp = smoothstep(s / 0.06) * (1.0 - smoothstep((s - (end - start)) / 0.18));
      return (form1.band() / 5.0 + 0.6 * form2.band() / 6.0) * amp;
    });
    mixInto(t, voice, start, 0.35);
  }
  for (int k = 0; k < 70; ++k) {
    const double at = rng.range(0.05, 1.45);
    const double gain = 0.5 * (1.0 - smoothstep((at - 1.0) / 0.45));
    mixInto(t, noiseHit(rng, rng.range(1000.0, 2500.0), 1.5, 0.0005, 0.006, 0.04, false), at, gain);
  }
  Osc whistle;
  Track woo = render(0.6, [&](double s) {
    const double f = 1800.0 + 800.0 * dsin(kPi * std::min(s / 0.35, 1.0)) + 400.0 * smoothstep(s / 0.35);
    return whistle.sine(f) * smoothstep(s / 0.05) * (1.0 - smoothstep((s - 0.4) / 0.2));
  });
  mixInto(t, woo, 0.3, 0.18);
  mixInto(t, noiseHit(rng, 1500.0, 0.5, 0.15, 0.7, 1.6, false), 0.0, 0.12);
  for (size_t i = 0; i < t.size(); ++i) t[i] *= 1.0 - smoothstep((timeOf(i) - 1.3) / 0.5);
  removeDc(t);
  normalize(t, 0.85);
  return t;
}

// Crossing the line: a bright double bell.
Track finishLine() {
  Track t = silence(0.9);
  mixInto(t, bell(note(88), 0.7, 0.3), 0.0, 0.8);
  mixInto(t, bell(note(88), 0.72, 0.35), 0.16, 0.8);
  mixInto(t, bell(note(91), 0.72, 0.35), 0.16, 0.5);
  mixInto(t, bell(note(76), 0.72, 0.4), 0.16, 0.35);
  normalize(t, 0.8);
  return t;
}

// A bystander joins: a rising bubbly "bloop".
Track merge() {
  Rng rng(0x3E6);
  Osc o, h;
  Track t = render(0.3, [&](double s) {
    const double f = 280.0 * dexp(1.16 * std::min(s / 0.16, 1.0));
    return (o.sine(f) + 0.25 * h.sine(2.0 * f)) * hitEnvelope(s, 0.005, 0.08);
  });
  mixInto(t, noiseHit(rng, 900.0, 0.7, 0.0005, 0.004, 0.02, true), 0.0, 0.5);
  normalize(t, 0.75);
  return t;
}

// A punch: a short low thud with a slap on top.
Track punch() {
  Rng rng(0x9C4);
  Track t = silence(0.3);
  mixInto(t, thump(160.0, 55.0, 0.07, 0.3), 0.0, 1.0);
  mixInto(t, noiseHit(rng, 1800.0, 0.7, 0.0005, 0.018, 0.12, true), 0.0, 0.7);
  mixInto(t, noiseHit(rng, 3500.0, 1.0, 0.0002, 0.002, 0.01, false), 0.0, 0.5);
  removeDc(t);
  normalize(t, 0.9);
  return t;
}

// The runner dies: a wobbling fall in pitch ending in a thud.
Track playerDie() {
  Track t = silence(1.0);
  Osc o, vib;
  Svf f;
  f.set(2500.0, 0.7);
  Track fall = render(0.85, [&](double s) {
    const double depth = 0.03 + 0.05 * smoothstep(s / 0.8);
    const double freq = 700.0 * dexp(-2.2 * s) * (1.0 + depth * vib.sine(9.0));
    f.tick(o.square(freq));
    return f.low() * smoothstep(s / 0.01) * (1.0 - smoothstep((s - 0.55) / 0.3));
  });
  mixInto(t, fall, 0.0, 0.6);
  mixInto(t, thump(100.0, 40.0, 0.08, 0.2), 0.78, 1.0);
  removeDc(t);
  normalize(t, 0.8);
  return t;
}

// The axe: a swish through the air, then a sharp chop into wood.
Track axe() {
  Rng rng(0xA7E);
  Track t = silence(0.4);
  Svf swish;
  Track whoosh = render(0.1, [&](double s) {
    swish.set(600.0 + 1900.0 * (s / 0.09), 1.2);
    swish.tick(rng.noise());
    const double amp = s < 0.09 ? (s / 0.09) * (s / 0.09) : dexp(-(s - 0.09) / 0.004);
    return swish.band() * amp;
  });
  mixInto(t, whoosh, 0.0, 0.35);
  const double hit = 0.09;
  Svf crack;
  crack.set(2000.0, 0.7);
  Track click = render(0.03, [&](double s) {
    crack.tick(rng.noise() * hitEnvelope(s, 0.0003, 0.005));
    return crack.high();
  });
  mixInto(t, click, hit, 1.0);
  mixInto(t, woodHit(rng, 180.0), hit, 0.9);
  mixInto(t, knock(rng, 420.0, 10.0, 0.035, 0.15), hit, 0.4);
  mixInto(t, thump(200.0, 90.0, 0.05, 0.2), hit, 0.6);
  for (int k = 0; k < 6; ++k) {
    const double f = rng.range(1500.0, 4000.0);
    const double at = hit + rng.range(0.005, 0.08);
    mixInto(t, knock(rng, f, 5.0, 0.006, 0.03), at, 0.15);
  }
  removeDc(t);
  normalize(t, 0.9);
  return t;
}

// Building a house: three hammer blows, a few saw strokes and a last tap.
// The tails wrap around, so the clip repeats without a seam.
Track construction() {
  Rng rng(0xC0175);
  const double period = 2.0;
  Track t = silence(period);
  auto hammer = [&](double at, double gain) {
    mixInto(t, knock(rng, 1900.0, 25.0, 0.03, 0.2), at, 0.5 * gain);
    mixInto(t, woodHit(rng, 260.0), at, 0.8 * gain);
    mixInto(t, thump(180.0, 110.0, 0.04, 0.15), at, 0.4 * gain);
  };
  hammer(0.0, 1.0);
  hammer(0.3, 0.9);
  hammer(0.6, 1.0);
  for (int k = 0; k < 3; ++k) {
    const double len = 0.26;
    const double centre = k % 2 == 0 ? 3200.0 : 2700.0;
    Svf high, low;
    high.set(centre, 2.0);
    low.set(centre * 0.4, 3.0);
    Osc teeth;
    Track stroke = render(len, [&](double s) {
      const double n = rng.noise();
      high.tick(n);
      low.tick(n);
      const double rasp = 0.55 + 0.45 * teeth.sine(90.0);
      const double shape = dsin(kPi * s / len);
      return (high.band() + 0.6 * low.band()) * rasp * shape * std::sqrt(shape);
    });
    mixInto(t, stroke, 1.0 + 0.27 * k, 0.35);
  }
  hammer(1.85, 0.6);
  foldLoop(t, period);
  double mean = 0.0;
  for (double v : t) mean += v;
  mean /= static_cast<double>(t.size());
  for (double& v : t) v -= mean;
  normalize(t, 0.8);
  return t;
}

// A big monster's footstep: a deep thud, ground rumble and a little debris.
Track stomping() {
  Rng rng(0x5703);
  Track t = silence(0.65);
  // The sub-bass gives weight on headphones; the body and the dirt carry it on a phone speaker.
  mixInto(t, thump(90.0, 45.0, 0.16, 0.65), 0.0, 0.7);
  mixInto(t, thump(170.0, 100.0, 0.07, 0.35), 0.0, 0.8);
  mixInto(t, noiseHit(rng, 600.0, 0.7, 0.002, 0.06, 0.4, true), 0.0, 1.0);
  mixInto(t, noiseHit(rng, 150.0, 0.7, 0.01, 0.25, 0.65, true), 0.0, 0.5);
  for (int k = 0; k < 4; ++k) {
    const double f = rng.range(800.0, 1500.0);
    const double at = rng.range(0.02, 0.15);
    mixInto(t, knock(rng, f, 4.0, 0.01, 0.05), at, 0.08);
  }
  for (double& v : t) v = softClip(1.5 * v);
  removeDc(t);
  normalize(t, 0.95);
  return t;
}

// A big monster's roar: a rough, jittering voice through open vowel formants.
Track monsterScream() {
  Rng rng(0x4A4A);
  const double len = 1.5;
  Osc saw1, saw2, sub, vib, trem;
  Svf jitter, f1, f2, f3, body;
  jitter.set(12.0, 0.7);
  f1.set(650.0, 4.0);
  f2.set(1100.0, 5.0);
  f3.set(2500.0, 6.0);
  body.set(3000.0, 0.7);
  Track t = render(len, [&](double s) {
    jitter.tick(rng.noise());
    const double contour = s < 0.2 ? 120.0 + 45.0 * smoothstep(s / 0.2) : 165.0 - 70.0 * smoothstep((s - 0.2) / 1.2);
    const double f = contour * (1.0 + 0.03 * vib.sine(5.5) + 0.8 * jitter.low());
    const double a = saw1.saw(f);
    const double voice = a + 0.6 * saw2.saw(f * 1.01) + 0.3 * sub.square(f * 0.5);
    const double growl = rng.noise() * (0.5 + 0.5 * a);
    const double x = voice + 0.5 * growl;
    f1.tick(x);
    f2.tick(x);
    f3.tick(x);
    body.tick(x);
    const double formants = f1.band() / 4.0 + 0.7 * f2.band() / 5.0 + 0.35 * f3.band() / 6.0 + 0.3 * body.low();
    const double amp = smoothstep(s / 0.12) * (1.0 - smoothstep((s - 1.0) / 0.5)) * (0.85 + 0.15 * trem.sine(18.0));
    return softClip(2.5 * formants * amp);
  });
  removeDc(t);
  normalize(t, 0.95);
  return t;
}

}  // namespace

std::vector<Clip> renderAll() {
  struct Recipe {
    const char* name;
    Track (*make)();
    bool loop;
  };
  // In the order of the game's sound slots (ACCEPT = 0 ... ROAR = 18).
  static constexpr Recipe kRecipes[] = {
      {"Accept", accept, false},
      {"Buy", buy, false},
      {"Coin", coin, false},
      {"Decline", decline, false},
      {"Win", win, false},
      {"Lose", lose, false},
      {"GetSkin", getSkin, false},
      {"Random", randomTick, false},
      {"Crash", crash, false},
      {"Disassemble", disassemble, false},
      {"Finish_Cheer", finishCheer, false},
      {"Finish_Line", finishLine, false},
      {"Merge", merge, false},
      {"Punch", punch, false},
      {"PlayerDie", playerDie, false},
      {"Axe", axe, false},
      {"Construction", construction, true},
      {"Stomping", stomping, false},
      {"MonsterScream", monsterScream, false},
  };
  std::vector<Clip> clips;
  for (const Recipe& r : kRecipes) {
    Track t = r.make();
    // One-shots start and end at rest so they never click; the loop must not be touched.
    if (!r.loop) fadeEnds(t, 0.001, 0.008);
    clips.push_back({r.name, std::move(t), r.loop});
  }
  return clips;
}

}  // namespace sfx
