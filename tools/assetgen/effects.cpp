// The nine effects, each shaped for the moment it marks: a chime for time-up, a soft pop for a
// landing symbol, a short tick for the menu cursor, and so on.
#include <algorithm>
#include <cmath>
#include <functional>

#include "loudness.h"
#include "music.h"

namespace {

constexpr double kTau = 6.28318530717958647692;

// Renders `seconds` of a sound given as a function of time and a running phase helper.
std::vector<double> render(double seconds, const std::function<double(double)>& at) {
  std::vector<double> out(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = at(static_cast<double>(i) / kRate);
  return out;
}

// A short fade at both ends so no effect starts or stops with a click.
void soften(std::vector<double>& s, double fadeIn = 0.001, double fadeOut = 0.01) {
  const auto in = static_cast<std::size_t>(fadeIn * kRate);
  const auto out = static_cast<std::size_t>(fadeOut * kRate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    double g = 1.0;
    if (i < in) g = static_cast<double>(i) / in;
    if (i + out > s.size()) g = std::min(g, static_cast<double>(s.size() - i) / out);
    s[i] *= g;
  }
}

// A bell partial set struck at `start`.
double bell(double t, double start, double hz, double decay) {
  const double u = t - start;
  if (u < 0) return 0;
  const double env = std::exp(-u * decay) * std::min(1.0, u / 0.002);
  return env * (std::sin(kTau * hz * u + 0.8 * std::exp(-u * 8) * std::sin(kTau * hz * 2.76 * u)) +
                0.3 * std::sin(kTau * hz * 2.0 * u) * std::exp(-u * decay));
}

std::vector<double> timeUp() {
  // Three falling chimes and a low gong: the round is over.
  NoiseSource noise(11);
  auto s = render(1.6, [&](double t) {
    return bell(t, 0.0, noteHz(84), 5) + bell(t, 0.12, noteHz(79), 5) +
           bell(t, 0.24, noteHz(76), 4) + 1.2 * bell(t, 0.36, noteHz(60), 2.2) +
           0.25 * noise.next() * std::exp(-std::max(0.0, t - 0.36) * 14) * (t >= 0.36);
  });
  soften(s, 0.001, 0.08);
  return s;
}

std::vector<double> damage() {
  // A harsh falling buzz with grit.
  NoiseSource noise(12);
  double phase = 0;
  auto s = render(0.32, [&](double t) {
    const double f = 420 * std::exp(-t * 5.5) + 60;
    phase += f / kRate;
    phase -= std::floor(phase);
    return (pulseWave(phase, f / kRate, 0.3) * 0.8 + noise.next() * 0.35) * std::exp(-t * 7);
  });
  soften(s);
  return s;
}

std::vector<double> symbolLands() {
  // A soft pop as the thrown symbol lands, with a small glint on top.
  double phase = 0;
  auto s = render(0.28, [&](double t) {
    const double f = 120 + 260 * std::exp(-t * 40);
    phase += f / kRate;
    const double pop = std::sin(kTau * phase) * std::exp(-t * 22);
    const double glint =
        0.35 * std::sin(kTau * 1760 * t) * std::exp(-std::max(0.0, t - 0.03) * 30) * (t >= 0.03);
    return pop + glint;
  });
  soften(s);
  return s;
}

std::vector<double> landing() {
  // A low thud.
  NoiseSource noise(14);
  LowPass lp(900);
  double phase = 0;
  auto s = render(0.3, [&](double t) {
    const double f = 45 + 60 * std::exp(-t * 25);
    phase += f / kRate;
    return std::sin(kTau * phase) * std::exp(-t * 14) + lp(noise.next()) * 0.6 * std::exp(-t * 60);
  });
  soften(s);
  return s;
}

std::vector<double> message() {
  // Two quick rising blips.
  double phase = 0;
  auto s = render(0.16, [&](double t) {
    const double f = t < 0.06 ? 880 : 1320;
    phase += f / kRate;
    phase -= std::floor(phase);
    const double u = t < 0.06 ? t : t - 0.06;
    return pulseWave(phase, f / kRate, 0.5) * 0.6 * std::exp(-u * 25);
  });
  soften(s, 0.001, 0.02);
  return s;
}

std::vector<double> select() {
  // The menu cursor: a short bright tick that does not tire the ear.
  double phase = 0;
  LowPass lp(6000);
  auto s = render(0.06, [&](double t) {
    const double f = 1046.5 * (1.0 + 0.5 * std::min(1.0, t / 0.015));
    phase += f / kRate;
    phase -= std::floor(phase);
    return lp(pulseWave(phase, f / kRate, 0.5)) * 0.7 * std::exp(-t * 55);
  });
  soften(s, 0.0005, 0.01);
  return s;
}

std::vector<double> swish() {
  // Air: noise through a filter that opens and closes.
  NoiseSource noise(17);
  LowPass lp(500), hp(200);
  auto s = render(0.3, [&](double t) {
    const double sweep = std::sin(3.14159265358979 * t / 0.3);
    lp.setCutoff(400 + 5000 * sweep);
    const double n = lp(noise.next());
    return (n - hp(n)) * sweep * 2.0;
  });
  soften(s);
  return s;
}

std::vector<double> jump() {
  // A rising square sweep.
  double phase = 0;
  auto s = render(0.2, [&](double t) {
    const double f = 250 + 700 * (t / 0.2) * (t / 0.2);
    phase += f / kRate;
    phase -= std::floor(phase);
    return pulseWave(phase, f / kRate, 0.25) * 0.6 * (1.0 - t / 0.2);
  });
  soften(s);
  return s;
}

std::vector<double> puwa() {
  // A bubbly "puwa": a wobbling tone that swells up and sinks back.
  double phase = 0;
  auto s = render(0.45, [&](double t) {
    const double arc = std::sin(3.14159265358979 * t / 0.45);
    const double f = (300 + 320 * arc) * (1.0 + 0.06 * std::sin(kTau * 14 * t));
    phase += f / kRate;
    phase -= std::floor(phase);
    return (sineWave(phase) + 0.3 * triangleWave(phase)) * std::pow(arc, 0.6);
  });
  soften(s);
  return s;
}

struct EffectDef {
  const char* file;
  std::vector<double> (*make)();
  double loudness;  // LU against the music: the sounds heard often sit under it
};

const EffectDef kEffects[kEffectCount] = {
    {"atk1.wav", timeUp, 2.0},     {"damage.wav", damage, 0.0}, {"l1.wav", symbolLands, -3.0},
    {"landing.wav", landing, 0.0}, {"msg.wav", message, -2.0},  {"select.wav", select, -4.0},
    {"sw.wav", swish, -2.0},       {"jump.wav", jump, -2.0},    {"puwa.wav", puwa, -2.0},
};

}  // namespace

RenderedEffect renderEffect(int index, double room) {
  const EffectDef& e = kEffects[index];
  RenderedEffect out{e.file, e.make()};
  std::vector<double>& s = out.samples;
  removeDc(s);
  // Levelled against the music, unless that would take it and the tune past the mix's ceiling.
  const double gain = fromDb(kMusicLoudness + e.loudness - integratedLoudness(s, s, kRate));
  const double scale = std::min(gain, room / samplePeak(s));
  for (double& v : s) v *= scale;
  return out;
}
