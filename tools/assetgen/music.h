// The seven music loops: note lists and the sequencer that renders them.
#pragma once

#include <string>

#include "synth.h"

struct RenderedSong {
  std::string file;   // name under sound/bgm/
  std::string title;  // written into the Ogg comments
  LoopBuffer audio;
};

// Every music loop is levelled to this integrated loudness (LUFS): the level portable and
// handheld games are mixed to, loud enough on a small speaker, and low enough that the tune's
// peaks leave room for the effects played over it.
constexpr double kMusicLoudness = -18.0;
// No music sample is rendered above this (dBFS): the files must stay under -1 dBFS, and the
// Vorbis encoder's ripple lifts a peak by a few tenths of a decibel.
constexpr double kMusicPeakDb = -1.5;
// The tune, an effect on top of it, and nothing at full scale: their two peaks together stay
// under this (dBFS).
constexpr double kMixPeakDb = -1.0;
// The song that plays under the effects: the title's and the stage's.
constexpr int kGameSong = 1;

constexpr int kSongCount = 7;
RenderedSong renderSong(int index);

// The nine effects, mono, each with its file name under sound/se/.
struct RenderedEffect {
  std::string file;
  std::vector<double> samples;
};
constexpr int kEffectCount = 9;
// `room` is the largest peak an effect may have so that it and the game's tune together stay
// under kMixPeakDb.
RenderedEffect renderEffect(int index, double room);
