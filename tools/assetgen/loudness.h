// Loudness and level of sampled sound: integrated loudness after the ITU's K-weighting and
// gating (in LUFS), sample peak and DC offset. The generator levels the sounds with it and the
// asset tests measure the files with it.
#pragma once

#include <vector>

// Integrated loudness in LUFS of two channels at `rate` Hz (a mono sound that the mixer plays on
// both sides is measured as the same samples twice); -inf for silence. A sound shorter than the
// meter's 400 ms block is measured as that block, padded with silence.
double integratedLoudness(const std::vector<double>& left, const std::vector<double>& right,
                          int rate);

// The largest magnitude among the samples of both channels, as a fraction of full scale.
double samplePeak(const std::vector<double>& left, const std::vector<double>& right = {});

// The mean of the samples: the constant the waveform sits on.
double dcOffset(const std::vector<double>& samples);

// Decibels of a magnitude relative to full scale (1.0), and back.
double toDb(double magnitude);
double fromDb(double db);
