// The seven music loops: note lists and the sequencer that renders them.
#pragma once

#include <string>

#include "synth.h"

struct RenderedSong {
  std::string file;   // name under sound/bgm/
  std::string title;  // written into the Ogg comments
  LoopBuffer audio;
};

constexpr int kSongCount = 7;
RenderedSong renderSong(int index);

// The nine effects, mono, each with its file name under sound/se/.
struct RenderedEffect {
  std::string file;
  std::vector<double> samples;
};
constexpr int kEffectCount = 9;
RenderedEffect renderEffect(int index);
