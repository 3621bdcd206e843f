// Sound synthesis: oscillators, envelopes, filters, noise and a looping stereo mix buffer.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kRate = 44100;

// Deterministic white noise of our own (xorshift32), so every run makes the same sound.
class NoiseSource {
 public:
  explicit NoiseSource(std::uint32_t seed) : state_(seed ? seed : 1u) {}
  double next();  // uniform in [-1, 1)

 private:
  std::uint32_t state_;
};

// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz).
double noteHz(double midi);
// A note name such as "C4", "F#5" or "Bb3" as a MIDI number; throws on a bad name.
int noteNumber(const char* name, std::size_t length);

// Band-limited (PolyBLEP) oscillators on a phase in [0, 1), each centred on zero.
double sawWave(double phase, double step);
double pulseWave(double phase, double step, double duty);
double triangleWave(double phase);
double sineWave(double phase);

// Attack-decay-sustain-release amplitude at time t (seconds) of a note held for `hold`.
struct Adsr {
  double attack, decay, sustain, release;
  double at(double t, double hold) const;
  double length(double hold) const { return hold + release; }
};

// A one-pole low-pass filter: smooths towards the input with a cutoff in Hz.
class LowPass {
 public:
  explicit LowPass(double cutoffHz) { setCutoff(cutoffHz); }
  void setCutoff(double cutoffHz);
  double operator()(double x) { return y_ += a_ * (x - y_); }

 private:
  double a_ = 1, y_ = 0;
};

// A stereo buffer whose end joins its beginning: everything written past the end wraps
// around, so a rendered loop plays on without a seam.
class LoopBuffer {
 public:
  explicit LoopBuffer(std::size_t frames) : left(frames), right(frames) {}
  std::size_t frames() const { return left.size(); }
  // Adds mono samples from frame `at` on, panned (-1 left .. 1 right) at `gain`.
  void add(long at, const std::vector<double>& mono, double gain, double pan);
  // Mixes another buffer of the same length in.
  void mix(const LoopBuffer& other, double gain);
  // A feedback echo that also wraps around the loop, so its tail at the end sounds at the start.
  void echo(std::size_t delayFrames, double feedback, double wet);
  // Takes away the constant each side sits on.
  void removeDc();
  void scale(double gain);

  std::vector<double> left, right;
};

// Takes away the constant a one-shot sound sits on, keeping its first and last samples.
void removeDc(std::vector<double>& samples);
