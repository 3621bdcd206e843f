// The music: each song is a tempo, one chord per bar, a melody written as notes and lengths,
// a bass figure, drum patterns and a choice of instruments; the sequencer renders one seamless
// loop from them.
#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "loudness.h"
#include "music.h"

namespace {

enum class Lead { Pulse, Saw, Bell, Flute };
enum class Harmony { Pad, Arp, Stab };

struct Song {
  const char* file;
  const char* title;
  int bpm;
  const char* chords;  // one chord per bar: C, Am, G7, Bm7, FM7 (major seventh), Esus4, Bdim
  // Melody: NOTE:STEPS tokens (a step is a sixteenth note), "-" for a rest; it must fill the
  // bars exactly.
  const char* melody;
  // Bass figure for one bar of 16 steps: R root, 5 fifth, 3 third, O root an octave up,
  // 7 seventh of the chord, '.' silence; each note lasts until the next mark.
  const char* bass;
  // Drums, one character per step, repeated: x hit, X accented hit, o open hi-hat, '.' none.
  const char* kick;
  const char* snare;
  const char* hat;
  Lead lead;
  Harmony harmony;
  double swing;  // how late the off-beat sixteenths come, as a fraction of a step
};

// Song 02 carries the title and the whole game: bright, driving, with an A and a B part.
constexpr Song kSongs[kSongCount] = {
    {"01.ogg", "Lantern Lullaby", 104, "C Am F G C Am Dm G7",
     "E5:4 G5:4 C6:6 B5:2 | A5:4 E5:4 C5:8 | F5:4 A5:4 C6:4 A5:4 | G5:8 D5:4 B4:4 |"
     "E5:4 G5:4 E6:6 D6:2 | C6:4 A5:4 E5:8 | F5:4 A5:4 D6:4 C6:4 | B5:8 G5:4 F5:4",
     "R.......5...3...", "x.......x.......", "........x.......", "..x...x...x...x.", Lead::Bell,
     Harmony::Pad, 0.0},
    {"02.ogg", "Call the Card", 152, "Em C G D Em C Am B7 C D Bm Em C D Am B7",
     "E5:2 G5:2 B5:4 A5:2 G5:2 F#5:2 G5:2 | E5:4 -:2 E5:2 G5:2 C6:4 B5:2 |"
     "B5:4 A5:2 G5:2 D5:4 G5:4 | F#5:6 E5:2 D5:4 A4:4 |"
     "E5:2 G5:2 B5:4 A5:2 G5:2 B5:2 E6:2 | D6:4 C6:2 B5:2 G5:4 E5:4 |"
     "C6:2 B5:2 A5:2 G5:2 E5:4 A5:4 | F#5:4 D#5:4 B4:4 -:4 |"
     "G5:2 G5:2 E5:2 G5:2 C6:4 G5:4 | A5:2 A5:2 F#5:2 A5:2 D6:4 A5:4 |"
     "B5:4 D6:2 B5:2 F#5:4 B5:4 | G5:6 F#5:2 E5:8 |"
     "E5:2 F#5:2 G5:4 E5:2 G5:2 C6:4 | D6:2 C6:2 B5:2 A5:2 F#5:4 D5:4 |"
     "E5:4 A5:4 C6:4 B5:4 | D#6:4 B5:2 A5:2 F#5:4 D#5:4",
     "R.O.R.O.R.O.R.O.", "x...x...x...x...", "....x.......x...", "x.o.x.o.x.o.x.ox", Lead::Pulse,
     Harmony::Arp, 0.0},
    {"03.ogg", "Paper Stars", 120, "F Dm Gm C7 F Dm Gm C7",
     "C5:2 F5:2 A5:2 C6:2 A5:4 F5:4 | D5:2 F5:2 A5:2 D6:2 C6:4 A5:4 |"
     "Bb5:4 A5:2 G5:2 D5:4 G5:4 | E5:2 G5:2 Bb5:2 C6:2 Bb5:4 G5:4 |"
     "A5:2 C6:2 F6:4 E6:2 D6:2 C6:4 | D6:4 A5:4 F5:4 D5:4 |"
     "G5:2 A5:2 Bb5:2 D6:2 C6:2 Bb5:2 A5:2 G5:2 | E5:4 G5:4 C6:4 -:4",
     "R...5...R...5.3.", "x.......x.......", "....x.......x...", "x.x.x.x.x.x.x.x.", Lead::Pulse,
     Harmony::Stab, 0.35},
    {"04.ogg", "Storm Deck", 168, "Dm Bb C A Dm Bb Gm A7",
     "D5:2 F5:2 A5:2 D6:2 C#6:2 D6:2 A5:4 | Bb5:4 A5:2 G5:2 F5:4 D5:4 |"
     "E5:2 G5:2 C6:2 E6:2 D6:4 C6:4 | C#6:6 A5:2 E5:4 A5:4 |"
     "F6:4 E6:2 D6:2 A5:4 F5:4 | D6:4 Bb5:4 F5:4 D6:4 |"
     "G5:2 A5:2 Bb5:2 D6:2 G6:4 F6:4 | E6:4 C#6:4 A5:4 G5:4",
     "R.R.R.R.R.R.O.5.", "x..x..x.x..x..x.", "....x.......x..x", "xxxxxxxxxxxxxxxx", Lead::Saw,
     Harmony::Pad, 0.0},
    {"05.ogg", "Bright Result", 132, "G Em C D G B7 C D7",
     "D5:2 G5:2 B5:2 D6:2 B5:4 G5:4 | E5:2 G5:2 B5:2 E6:2 D6:4 B5:4 |"
     "C6:4 E6:4 G6:4 E6:4 | F#6:4 E6:2 D6:2 A5:8 |"
     "B5:2 D6:2 G6:4 F#6:2 E6:2 D6:4 | D#6:4 B5:4 F#5:4 A5:4 |"
     "G5:2 A5:2 B5:2 C6:2 E6:4 D6:4 | C6:4 A5:4 F#5:4 D5:4",
     "R...R.5.R...R.O.", "x.....x.x.......", "....x.......x...", "..o...o...o...o.", Lead::Pulse,
     Harmony::Stab, 0.0},
    {"06.ogg", "Moon Reading", 100, "Am FM7 Dm7 E7 Am FM7 Dm7 E7",
     "A4:4 C5:4 E5:4 A5:4 | G5:6 E5:2 C5:8 | F5:4 A5:4 C6:4 A5:4 | G#5:8 B5:4 D6:4 |"
     "C6:6 B5:2 A5:4 E5:4 | A5:4 G5:4 F5:4 E5:4 | D5:4 F5:4 A5:4 C6:4 | B5:8 G#5:4 E5:4",
     "R.....5.....7...", "x.........x.....", "........x.......", "x..x..x.x..x..x.", Lead::Flute,
     Harmony::Pad, 0.25},
    {"07.ogg", "Curtain Call", 140, "C Bb F C C Bb F G",
     "G5:2 -:2 G5:2 E5:2 G5:2 C6:2 -:2 G5:2 | F5:2 -:2 F5:2 D5:2 F5:2 Bb5:2 -:2 F5:2 |"
     "A5:4 C6:4 A5:2 G5:2 F5:4 | E5:4 G5:2 E5:2 C5:8 |"
     "C6:2 -:2 C6:2 G5:2 E6:4 D6:4 | D6:2 -:2 D6:2 Bb5:2 F6:4 D6:4 |"
     "C6:4 A5:4 F5:4 A5:4 | B5:4 D6:4 G6:4 F6:4",
     "R..R..O.R..R.5O.", "x..x..x...x.....", "....x.......x...", "x.x.x.x.x.x.x.x.", Lead::Saw,
     Harmony::Arp, 0.2},
};

struct Chord {
  int root;  // MIDI number in octave 2 (36..47)
  std::vector<int> intervals;
};

Chord parseChord(const std::string& name) {
  std::size_t i = 1;
  if (i < name.size() && (name[i] == '#' || name[i] == 'b')) ++i;
  const int root = noteNumber((name.substr(0, i) + "2").c_str(), i + 1);
  const std::string quality = name.substr(i);
  Chord c{root, {}};
  if (quality.empty())
    c.intervals = {0, 4, 7};
  else if (quality == "m")
    c.intervals = {0, 3, 7};
  else if (quality == "7")
    c.intervals = {0, 4, 7, 10};
  else if (quality == "m7")
    c.intervals = {0, 3, 7, 10};
  else if (quality == "M7")
    c.intervals = {0, 4, 7, 11};
  else if (quality == "sus4")
    c.intervals = {0, 5, 7};
  else if (quality == "dim")
    c.intervals = {0, 3, 6};
  else
    throw std::runtime_error("unknown chord '" + name + "'");
  return c;
}

struct Note {
  int step;    // start, in sixteenth steps from the loop's start
  int length;  // in steps
  int midi;
};

std::vector<Note> parseMelody(const char* text, int totalSteps) {
  std::vector<Note> notes;
  std::string spaced(text);
  std::replace(spaced.begin(), spaced.end(), '|', ' ');  // bar lines are only for the reader
  std::istringstream in(spaced);
  std::string token;
  int step = 0;
  while (in >> token) {
    const std::size_t colon = token.find(':');
    if (colon == std::string::npos) throw std::runtime_error("melody token '" + token + "'");
    const int length = std::stoi(token.substr(colon + 1));
    if (token.substr(0, colon) != "-")
      notes.push_back({step, length, noteNumber(token.c_str(), colon)});
    step += length;
  }
  if (step != totalSteps) {
    throw std::runtime_error("melody fills " + std::to_string(step) + " of " +
                             std::to_string(totalSteps) + " steps");
  }
  return notes;
}

// Chord tones folded into one octave around the middle of the keyboard, so that changing
// chords move by small steps.
std::vector<int> voicing(const Chord& c) {
  std::vector<int> v;
  for (int iv : c.intervals) {
    int m = c.root + 24 + iv;
    while (m < 55) m += 12;
    while (m >= 67) m -= 12;
    v.push_back(m);
  }
  std::sort(v.begin(), v.end());
  return v;
}

// One voice's samples for a note held `hold` seconds.
std::vector<double> leadNote(Lead lead, double hz, double hold, double vibratoSeed) {
  Adsr env{0.005, 0.12, 0.65, 0.08};
  if (lead == Lead::Bell) env = {0.002, 0.6, 0.0, 0.3};
  if (lead == Lead::Flute) env = {0.05, 0.1, 0.8, 0.12};
  const double len = lead == Lead::Bell ? std::max(hold, 0.9) : env.length(hold);
  const auto n = static_cast<std::size_t>(len * kRate);
  std::vector<double> out(n);
  LowPass lp(lead == Lead::Saw ? 3200 : 5200);
  NoiseSource breath(static_cast<std::uint32_t>(hz * 1000) + 7);
  double phase = 0, mod = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Vibrato eases in after the attack, as a singer's would.
    const double depth = std::min(1.0, std::max(0.0, (t - 0.15) / 0.2)) * 0.004;
    const double f = hz * (1.0 + depth * std::sin(2 * 3.14159265 * (5.5 + vibratoSeed) * t));
    const double step = f / kRate;
    double v = 0;
    switch (lead) {
      case Lead::Pulse:
        v = 0.6 * pulseWave(phase, step, 0.25) + 0.4 * pulseWave(phase, step, 0.5);
        break;
      case Lead::Saw:
        v = sawWave(phase, step) * 0.7 + sawWave(std::fmod(phase * 1.004, 1.0), step) * 0.3;
        break;
      case Lead::Bell:
        // Two-operator FM: the bright strike fades faster than the tone.
        v = sineWave(phase + 0.25 * std::exp(-t * 6) * sineWave(mod));
        mod += 3.5 * step;
        mod -= std::floor(mod);
        break;
      case Lead::Flute:
        v = sineWave(phase) + 0.15 * sineWave(2 * phase) + 0.05 * breath.next();
        break;
    }
    phase += step;
    phase -= std::floor(phase);
    const double amp =
        lead == Lead::Bell ? std::exp(-t * 4.0) * std::min(1.0, t / 0.002) : env.at(t, hold);
    out[i] = lp(v) * amp;
  }
  return out;
}

std::vector<double> padNote(double hz, double hold, double brightness) {
  const Adsr env{0.08, 0.3, 0.7, 0.25};
  const auto n = static_cast<std::size_t>(env.length(hold) * kRate);
  std::vector<double> out(n);
  LowPass lp(900 + 1200 * brightness);
  double p1 = 0, p2 = 0.37, p3 = 0.71;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double s1 = hz / kRate, s2 = hz * 1.006 / kRate, s3 = hz * 0.995 / kRate;
    const double v = sawWave(p1, s1) + sawWave(p2, s2) + 0.6 * sawWave(p3, s3);
    p1 += s1;
    p1 -= std::floor(p1);
    p2 += s2;
    p2 -= std::floor(p2);
    p3 += s3;
    p3 -= std::floor(p3);
    out[i] = lp(v) * env.at(t, hold) * 0.4;
  }
  return out;
}

std::vector<double> pluckNote(double hz, double hold, double duty) {
  const Adsr env{0.002, 0.09, 0.25, 0.05};
  const auto n = static_cast<std::size_t>(env.length(hold) * kRate);
  std::vector<double> out(n);
  LowPass lp(2600);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double step = hz / kRate;
    out[i] = lp(pulseWave(phase, step, duty)) * env.at(t, hold);
    phase += step;
    phase -= std::floor(phase);
  }
  return out;
}

std::vector<double> bassNote(double hz, double hold) {
  const Adsr env{0.004, 0.15, 0.7, 0.04};
  const auto n = static_cast<std::size_t>(env.length(hold) * kRate);
  std::vector<double> out(n);
  LowPass lp(700), lp2(700);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double step = hz / kRate;
    // A saw with a closing filter gives the pluck; a sine underneath keeps the weight.
    lp.setCutoff(300 + 1500 * std::exp(-t * 18));
    const double v = lp2(lp(sawWave(phase, step))) + 0.5 * sineWave(phase);
    out[i] = v * env.at(t, hold);
    phase += step;
    phase -= std::floor(phase);
  }
  return out;
}

std::vector<double> kick() {
  std::vector<double> out(static_cast<std::size_t>(0.3 * kRate));
  double phase = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double f = 48 + 110 * std::exp(-t * 30);
    phase += f / kRate;
    out[i] = std::sin(2 * 3.14159265358979 * phase) * std::exp(-t * 9) * std::min(1.0, t / 0.001);
  }
  return out;
}

std::vector<double> snare(NoiseSource& noise) {
  std::vector<double> out(static_cast<std::size_t>(0.22 * kRate));
  double phase = 0, prev = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double n = noise.next();
    const double bright = n - prev * 0.6;  // tilt the noise up a little
    prev = n;
    phase += 185.0 / kRate;
    out[i] = 0.7 * bright * std::exp(-t * 18) +
             0.5 * std::sin(2 * 3.14159265358979 * phase) * std::exp(-t * 30);
  }
  return out;
}

std::vector<double> hat(NoiseSource& noise, bool open) {
  std::vector<double> out(static_cast<std::size_t>((open ? 0.2 : 0.05) * kRate));
  double prev = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double n = noise.next();
    out[i] = (n - prev) * 0.5 * std::exp(-t * (open ? 16 : 70));  // a first difference: highs only
    prev = n;
  }
  return out;
}

}  // namespace

RenderedSong renderSong(int index) {
  const Song& song = kSongs[index];
  std::vector<Chord> chords;
  {
    std::istringstream in(song.chords);
    std::string name;
    while (in >> name) chords.push_back(parseChord(name));
  }
  const int bars = static_cast<int>(chords.size());
  const int steps = bars * 16;
  const long stepFrames = std::lround(kRate * 60.0 / song.bpm / 4.0);
  const double stepSeconds = static_cast<double>(stepFrames) / kRate;
  auto startOf = [&](int step) {
    // Swing delays the second sixteenth of each eighth.
    return step * stepFrames + (step % 2 == 1 ? std::lround(song.swing * stepFrames) : 0L);
  };

  // SDL_mixer 1.2 carries a looping track on inside the same mixing buffer only when the track
  // ends part-way through it; a track that ends exactly on a buffer's edge is followed by one
  // whole buffer of silence. Mixing buffers are powers of two (128 frames on the handheld, 1024
  // on a desktop) and 8 or 16 bars are a multiple of 128 steps, so the loop gets one frame more
  // when it is even: an odd loop's end falls inside a buffer for as many loops in a row as the
  // buffer has frames.
  const std::size_t loopFrames = static_cast<std::size_t>(steps * stepFrames) | 1u;
  RenderedSong out{song.file, song.title, LoopBuffer(loopFrames)};
  LoopBuffer& mix = out.audio;
  LoopBuffer leadBus(mix.frames());
  NoiseSource noise(0x5eed0000u + static_cast<std::uint32_t>(index));

  // Melody, with a little echo of its own.
  for (const Note& n : parseMelody(song.melody, steps)) {
    const double hold = n.length * stepSeconds * 0.92;
    leadBus.add(startOf(n.step), leadNote(song.lead, noteHz(n.midi), hold, (n.midi % 5) * 0.1),
                0.32, -0.1);
  }
  leadBus.echo(static_cast<std::size_t>(3 * stepFrames), 0.3, 0.35);
  mix.mix(leadBus, 1.0);

  for (int bar = 0; bar < bars; ++bar) {
    const Chord& chord = chords[static_cast<std::size_t>(bar)];
    const std::vector<int> voiced = voicing(chord);
    const int barStep = bar * 16;
    // Harmony.
    switch (song.harmony) {
      case Harmony::Pad:
        for (std::size_t v = 0; v < voiced.size(); ++v) {
          mix.add(startOf(barStep), padNote(noteHz(voiced[v]), 16 * stepSeconds * 0.97, 0.5), 0.09,
                  v % 2 == 0 ? -0.5 : 0.5);
        }
        break;
      case Harmony::Arp:
        for (int s = 0; s < 16; ++s) {
          const int m = voiced[static_cast<std::size_t>(s) % voiced.size()] + (s % 8 >= 4 ? 12 : 0);
          mix.add(startOf(barStep + s), pluckNote(noteHz(m), stepSeconds * 0.6, 0.3), 0.07,
                  s % 2 == 0 ? 0.45 : 0.25);
        }
        for (int m : voiced)
          mix.add(startOf(barStep), padNote(noteHz(m), 16 * stepSeconds, 0.2), 0.04, 0.0);
        break;
      case Harmony::Stab:
        for (int s = 2; s < 16; s += 4) {
          for (std::size_t v = 0; v < voiced.size(); ++v) {
            mix.add(startOf(barStep + s), pluckNote(noteHz(voiced[v]), stepSeconds * 1.2, 0.5),
                    0.06, v % 2 == 0 ? 0.4 : -0.4);
          }
        }
        break;
    }
    // Bass.
    for (int s = 0; s < 16; ++s) {
      const char mark = song.bass[s];
      if (mark == '.') continue;
      int length = 1;
      while (s + length < 16 && song.bass[s + length] == '.') ++length;
      int m = chord.root;
      const auto interval = [&](int nth) {
        return chord.intervals[std::min<std::size_t>(static_cast<std::size_t>(nth),
                                                     chord.intervals.size() - 1)];
      };
      if (mark == '5') m += interval(2);
      if (mark == '3') m += interval(1);
      if (mark == '7') m += chord.intervals.size() > 3 ? chord.intervals[3] : 12;
      if (mark == 'O') m += 12;
      mix.add(startOf(barStep + s), bassNote(noteHz(m), length * stepSeconds * 0.85), 0.34, 0.0);
    }
    // Drums.
    for (int s = 0; s < 16; ++s) {
      const long at = startOf(barStep + s);
      if (song.kick[s] != '.') mix.add(at, kick(), song.kick[s] == 'X' ? 0.7 : 0.55, 0.0);
      if (song.snare[s] != '.') mix.add(at, snare(noise), 0.3, 0.1);
      if (song.hat[s] != '.') {
        mix.add(at, hat(noise, song.hat[s] == 'o'), s % 4 == 0 ? 0.16 : 0.11, 0.35);
      }
    }
  }
  // Centred, and every tune as loud as the others: no scene needs the volume buttons.
  mix.removeDc();
  mix.scale(fromDb(kMusicLoudness - integratedLoudness(mix.left, mix.right, kRate)));
  if (samplePeak(mix.left, mix.right) > fromDb(kMusicPeakDb)) {
    throw std::runtime_error(std::string(song.file) + " peaks too high at its loudness");
  }
  return out;
}
