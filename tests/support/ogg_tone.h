// A short Ogg Vorbis tone written for tests, so the mixer has real music to start and stop.
#pragma once

#include <string>

// Writes `seconds` of a quiet stereo 44100 Hz tone to `path`; false if it cannot.
bool writeOggTone(const std::string& path, double seconds);
