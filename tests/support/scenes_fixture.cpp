// Fixture pictures and stored settings for the scene tests.
#include "support/scenes_fixture.h"

#include <stdexcept>

void writeFrontEndFixture(const GameDir& dir) {
  dir.writeBmp("image/color.bmp", 8, 8, 1);
  dir.writeBmp("image/a_logo.bmp", 320, 240, kLogoColour);
  dir.writeBmp("image/title/title1.bmp", 320, 240, kTitleColour);
  // The bar is the top-left 32x4 of its picture; the rest must never show.
  std::vector<std::uint8_t> bar(40 * 8, 99);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 32; ++x) bar[static_cast<std::size_t>(y * 40 + x)] = kBarColour;
  }
  dir.writeBmpPixels("image/title/scl.bmp", 40, 8, bar);
  dir.writeBmp("image/title/stageselect.bmp", 320, 240, kSelectColour);
  for (int i = 1; i <= 7; ++i) dir.writeOgg("sound/bgm/0" + std::to_string(i) + ".ogg", 44100);
  dir.writeAllEffects();
}

void writeSettings(const GameDir& dir, std::initializer_list<std::pair<int, int>> words) {
  // The program itself writes the defaults on its way out of a one-frame run.
  std::remove(dir.file("save/config").c_str());
  if (runGame(dir.path(), {"--frames", "1"}).status != 0) throw std::runtime_error("setup run");
  std::vector<std::uint8_t> bytes = dir.readBytes("save/config");
  for (const auto& [word, value] : words) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int b = 0; b < 4; ++b)
      bytes[static_cast<std::size_t>(word * 4 + b)] = static_cast<std::uint8_t>(v >> (8 * b));
  }
  dir.writeBytes("save/config", bytes);
}
