// A temporary game directory for a test: the folders the program expects, fixture pictures
// and sounds written on demand, and readers for the files a run leaves behind.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

// The fixture palette: entry 0 is the key colour, entry i elsewhere is (i, 255 - i, i / 2).
SDL_Color fixturePaletteColor(int index);

class GameDir {
 public:
  // Makes a fresh directory with image/, sound/bgm, sound/se, save/ and replay/0/, and
  // changes into it; the destructor changes back and removes it.
  GameDir();
  ~GameDir();
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& relative) const { return path_ + "/" + relative; }

  // An 8-bit BMP with the fixture palette, every pixel `fill`.
  void writeBmp(const std::string& relative, int w, int h, std::uint8_t fill) const;
  // An 8-bit BMP with the fixture palette from explicit pixels (row-major, w * h values).
  void writeBmpPixels(const std::string& relative, int w, int h,
                      const std::vector<std::uint8_t>& pixels) const;
  // A short 16-bit stereo 44100 Hz WAV of `frames` sample frames.
  void writeWav(const std::string& relative, int frames) const;
  // A quiet Ogg Vorbis tone of `frames` 44100 Hz stereo sample frames (music fixtures).
  void writeOgg(const std::string& relative, int frames) const;
  // All nine effects as short WAVs, so that sound stays on.
  void writeAllEffects(int frames = 4410) const;
  void writeText(const std::string& relative, const std::string& text) const;
  void writeBytes(const std::string& relative, const std::vector<std::uint8_t>& bytes) const;
  // Little-endian 32-bit words, as the game stores its blocks.
  void writeWords(const std::string& relative, const std::vector<std::int32_t>& words) const;

  bool exists(const std::string& relative) const;
  // Every file and folder under the directory, relative to it, sorted.
  std::vector<std::string> listing() const;
  std::vector<std::uint8_t> readBytes(const std::string& relative) const;
  // Little-endian 32-bit words of a file.
  std::vector<std::int32_t> readWords(const std::string& relative) const;

 private:
  std::string path_;
  std::string previous_;
};

// A whole file as text; empty if it cannot be read.
std::string readTextFile(const std::string& path);
// A /bin/sh script with `body` after its first line, made executable.
void writeShellScript(const std::string& path, const std::string& body);

// Pixels of an 8-bit BMP (row-major palette indices); empty if it cannot be read.
struct IndexedImage {
  int w = 0;
  int h = 0;
  std::vector<std::uint8_t> pixels;
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * w + x)]; }
};
IndexedImage readIndexedBmp(const std::string& path);

// The screen's pixels as palette indices (the screen must be 8-bit).
IndexedImage captureScreen();
