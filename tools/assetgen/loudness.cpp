// The loudness meter: two biquads model how the ear weights frequencies (a high shelf for the
// head, a high pass below 40 Hz), 400 ms blocks overlapping by three quarters are averaged, and
// two gates leave out silence and the quiet stretches well below the rest.
#include "loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Biquad {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double operator()(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The weighting filters designed for any rate from their analogue prototypes (the published
// coefficients are for 48 kHz only).
Biquad shelf(int rate) {
  const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
  const double k = std::tan(kPi * f0 / rate);
  const double vh = std::pow(10.0, gainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
  const double a0 = 1.0 + k / q + k * k;
  return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
          2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad highPass(int rate) {
  const double f0 = 38.13547087602444, q = 0.5003270373238773;
  const double k = std::tan(kPi * f0 / rate);
  const double a0 = 1.0 + k / q + k * k;
  return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

// Mean square of the weighted signal in every 400 ms block, one block every 100 ms.
std::vector<double> blockPowers(const std::vector<double>& samples, int rate) {
  Biquad a = shelf(rate), b = highPass(rate);
  std::vector<double> weighted(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double y = b(a(samples[i]));
    weighted[i] = y * y;
  }
  const std::size_t block = static_cast<std::size_t>(rate) * 4 / 10;
  const std::size_t hop = block / 4;
  // A sound shorter than one block is heard as that block, the rest of it silence.
  if (weighted.size() < block) weighted.resize(block, 0.0);
  std::vector<double> powers;
  for (std::size_t at = 0; at + block <= weighted.size(); at += hop) {
    double sum = 0;
    for (std::size_t i = at; i < at + block; ++i) sum += weighted[i];
    powers.push_back(sum / static_cast<double>(block));
  }
  return powers;
}

double lufs(double power) {
  return power > 0 ? -0.691 + 10.0 * std::log10(power) : -std::numeric_limits<double>::infinity();
}

}  // namespace

double integratedLoudness(const std::vector<double>& left, const std::vector<double>& right,
                          int rate) {
  std::vector<double> power = blockPowers(left, rate);
  const std::vector<double> other = blockPowers(right, rate);
  for (std::size_t j = 0; j < power.size() && j < other.size(); ++j) power[j] += other[j];
  // An absolute gate at -70 LUFS, then a relative gate 10 LU under what passed it.
  auto gatedMean = [&](double floor) {
    double sum = 0;
    std::size_t n = 0;
    for (double p : power) {
      if (lufs(p) > floor) {
        sum += p;
        ++n;
      }
    }
    return n ? sum / static_cast<double>(n) : 0.0;
  };
  const double ungated = gatedMean(-70.0);
  if (ungated <= 0) return -std::numeric_limits<double>::infinity();
  return lufs(gatedMean(lufs(ungated) - 10.0));
}

double samplePeak(const std::vector<double>& left, const std::vector<double>& right) {
  double top = 0;
  for (double s : left) top = std::max(top, std::abs(s));
  for (double s : right) top = std::max(top, std::abs(s));
  return top;
}

double dcOffset(const std::vector<double>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (double s : samples) sum += s;
  return sum / static_cast<double>(samples.size());
}

double toDb(double magnitude) {
  return 20.0 * std::log10(magnitude);
}

double fromDb(double db) {
  return std::pow(10.0, db / 20.0);
}
