// velmorine-assetgen: writes every picture, music loop and effect of the game into a game
// directory, or the desktop icons into an icon folder, the same bytes on every run.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "art.h"
#include "audio.h"
#include "icons.h"

namespace fs = std::filesystem;

namespace {

void writeImages(const fs::path& dir) {
  const Palette& palette = gamePalette();
  const struct {
    const char* path;
    Canvas (*draw)();
  } pictures[] = {
      {"image/color.bmp", paletteSwatch},
      {"image/a_logo.bmp", logoScreen},
      {"image/title/title1.bmp", titleScreen},
      {"image/title/scl.bmp", cursorBar},
      {"image/title/stageselect.bmp", stageSelectScreen},
      {"image/title/data.bmp", frameOverlay},
      {"image/player/ri0.bmp", characterSheet},
      {"image/player/clear.bmp", resultScreen},
      {"image/sys/fonts2.bmp", digitSheet},
      {"image/icon.bmp", windowIcon},
  };
  for (const auto& p : pictures) {
    const fs::path out = dir / p.path;
    fs::create_directories(out.parent_path());
    writeBmp(out.string(), p.draw(), palette);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage =
      "usage: velmorine-assetgen GAME_DIR [images|sounds]\n"
      "       velmorine-assetgen ICON_DIR icons\n"
      "       velmorine-assetgen SITE_DIR web-icons\n";
  if (argc < 2 || argc > 3) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  const std::string only = argc == 3 ? argv[2] : "";
  if (!only.empty() && only != "images" && only != "sounds" && only != "icons" &&
      only != "web-icons") {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  try {
    const fs::path dir = argv[1];
    // The launcher icons belong to an installed game, not to its game directory.
    if (only == "icons") {
      writeIcons(dir);
      return 0;
    }
    if (only == "web-icons") {
      writeWebIcons(dir);
      return 0;
    }
    if (only != "sounds") writeImages(dir);
    if (only != "images") writeSounds(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "velmorine-assetgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
