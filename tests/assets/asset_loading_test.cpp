// The game's own loaders open every generated file: pictures through loadImage with the
// screen palette from color.bmp, music and effects through SDL_mixer on the dummy driver.
#include <gtest/gtest.h>

#include <cstdlib>

#include "assets/asset_files.h"
#include "program/app.h"
#include "shell/sound.h"
#include "shell/video.h"
#include "support/game_dir.h"
#include "support/runner.h"

namespace {

// A temporary game directory holding copies of the built pictures and sounds, so that
// nothing the game writes lands in the build.
class BuiltAssets : public testing::Test {
 protected:
  void SetUp() override {
    copyBuiltAssets(dir.path());
    // Without a display or a sound card the dummy drivers stand in, whoever runs the test.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    drawTarget = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 8, 0);
    ASSERT_NE(drawTarget, nullptr);
  }
  void TearDown() override {
    freeAllSlots();
    SDL_Quit();
    drawTarget = nullptr;
  }
  GameDir dir;
};

TEST_F(BuiltAssets, EveryPictureLoadsAsAnIndexedSurfaceKeyedOnEntryZero) {
  ASSERT_EQ(loadImage("image/color.bmp", 1, 0), 0);
  setScreenPalette(1);
  // The screen is cleared with the colour nearest black; it must be a true black.
  const Uint32 black = SDL_MapRGB(drawTarget->format, 0, 0, 0);
  const SDL_Color c = drawTarget->format->palette->colors[black];
  EXPECT_EQ(c.r + c.g + c.b, 0);
  EXPECT_NE(black, 0u);
  int slot = 10;
  for (const PictureLayout& layout : pictureSpecs()) {
    ASSERT_EQ(loadImage(layout.path, slot, 1), 0) << layout.path;
    const SDL_Surface* s = SurfaceTable[slot];
    EXPECT_EQ(s->format->BitsPerPixel, 8) << layout.path;
    EXPECT_EQ(s->w, layout.w) << layout.path;
    EXPECT_EQ(s->h, layout.h) << layout.path;
    ASSERT_NE(s->format->palette, nullptr);
    EXPECT_EQ(s->format->palette->ncolors, 256);
    // With the palette equal to the screen's, the key is pixel value 0.
    EXPECT_TRUE(s->flags & SDL_SRCCOLORKEY) << layout.path;
    EXPECT_EQ(s->format->colorkey, 0u) << layout.path;
    ++slot;
  }
}

TEST_F(BuiltAssets, AllMusicAndEffectsLoadAndSoundStaysOn) {
  openSound();
  ASSERT_EQ(soundOn, 1) << "the dummy audio driver should open";
  loadAssets();
  EXPECT_EQ(soundOn, 1) << "an effect failed to load";
  for (int id = 0; id < kBgmCount; ++id) EXPECT_NE(BgmTable[id].music, nullptr) << "music " << id;
  for (int id = 0; id < kSeCount; ++id) EXPECT_NE(SeTable[id], nullptr) << "effect " << id;
  closeSound();
}

}  // namespace
