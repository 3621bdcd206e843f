// Synthesis building blocks shared by the music and the effects.
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace {
constexpr double kPi = 3.14159265358979323846;

// The PolyBLEP correction that rounds off a waveform's jump over one sample.
double polyBlep(double t, double dt) {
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

double NoiseSource::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return (state_ >> 8) / 8388608.0 - 1.0;
}

double noteHz(double midi) {
  return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

int noteNumber(const char* name, std::size_t length) {
  static constexpr int kSemis[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const std::string s(name, length);
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') throw std::runtime_error("bad note '" + s + "'");
  int semi = kSemis[s[0] - 'A'];
  std::size_t i = 1;
  if (s[i] == '#') {
    ++semi;
    ++i;
  } else if (s[i] == 'b') {
    --semi;
    ++i;
  }
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '8')
    throw std::runtime_error("bad note '" + s + "'");
  return 12 * (s[i] - '0' + 1) + semi;
}

double sawWave(double phase, double step) {
  return 2.0 * phase - 1.0 - polyBlep(phase, step);
}

double pulseWave(double phase, double step, double duty) {
  double v = phase < duty ? 1.0 : -1.0;
  v += polyBlep(phase, step);
  v -= polyBlep(std::fmod(phase + 1.0 - duty, 1.0), step);
  // A narrow pulse sits off centre by 2 * duty - 1; centred, its note's envelope does not push
  // the speaker out and back (a thump at each note) and the level has all its headroom.
  return v - (2.0 * duty - 1.0);
}

double triangleWave(double phase) {
  return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
}

double sineWave(double phase) {
  return std::sin(2.0 * kPi * phase);
}

double Adsr::at(double t, double hold) const {
  auto held = [&](double u) {
    if (u < attack) return u / attack;
    if (u < attack + decay) return 1.0 - (1.0 - sustain) * (u - attack) / decay;
    return sustain;
  };
  if (t < 0) return 0;
  if (t < hold) return held(t);
  const double r = t - hold;
  if (r >= release) return 0;
  return held(hold) * (1.0 - r / release);
}

void LowPass::setCutoff(double cutoffHz) {
  a_ = 1.0 - std::exp(-2.0 * kPi * std::min(cutoffHz, kRate * 0.45) / kRate);
}

void LoopBuffer::add(long at, const std::vector<double>& mono, double gain, double pan) {
  // Equal-power panning.
  const double angle = (pan + 1.0) * kPi / 4.0;
  const double gl = gain * std::cos(angle), gr = gain * std::sin(angle);
  const long n = static_cast<long>(frames());
  long i = ((at % n) + n) % n;
  for (double s : mono) {
    left[static_cast<std::size_t>(i)] += s * gl;
    right[static_cast<std::size_t>(i)] += s * gr;
    if (++i == n) i = 0;
  }
}

void LoopBuffer::mix(const LoopBuffer& other, double gain) {
  for (std::size_t i = 0; i < frames(); ++i) {
    left[i] += other.left[i] * gain;
    right[i] += other.right[i] * gain;
  }
}

void LoopBuffer::echo(std::size_t delayFrames, double feedback, double wet) {
  // The echo of a loop is itself periodic: run the feedback around the loop a few times from
  // silence; with feedback below one half, four turns leave the rest far below one LSB.
  const std::size_t n = frames();
  std::vector<double> el(n, 0.0), er(n, 0.0);
  for (int turn = 0; turn < 4; ++turn) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + n - delayFrames % n) % n;
      // Ping-pong: each repeat crosses to the other side.
      el[i] = right[j] + er[j] * feedback;
      er[i] = left[j] + el[j] * feedback;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    left[i] += el[i] * wet;
    right[i] += er[i] * wet;
  }
}

void LoopBuffer::removeDc() {
  // The loop repeats, so its mean is exactly the constant it sits on.
  for (std::vector<double>* side : {&left, &right}) {
    double sum = 0;
    for (double s : *side) sum += s;
    const double mean = sum / static_cast<double>(side->size());
    for (double& s : *side) s -= mean;
  }
}

void LoopBuffer::scale(double gain) {
  for (std::size_t i = 0; i < frames(); ++i) {
    left[i] *= gain;
    right[i] *= gain;
  }
}

void removeDc(std::vector<double>& samples) {
  // Taking the mean away as a raised-cosine hump rather than a constant leaves both ends at
  // zero, so the sound still starts and stops without a click.
  double sum = 0, weights = 0;
  std::vector<double> hump(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double s = std::sin(kPi * (static_cast<double>(i) + 0.5) / samples.size());
    hump[i] = s * s;
    sum += samples[i];
    weights += hump[i];
  }
  if (weights <= 0) return;
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] -= sum / weights * hump[i];
}
