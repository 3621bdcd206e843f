// Start-up, the scene dispatcher and shut-down.
#include "shell/app.h"

#include <SDL.h>

#include <cstdio>

#include "persist/settings.h"
#include "scenes/front_end.h"
#include "shell/input.h"
#include "shell/platform.h"
#include "shell/sound.h"
#include "shell/video.h"
#include "stage/stage_scene.h"

int32_t SceneId = kSceneQuit;
int32_t runningScene = kSceneQuit;

namespace {

const char* const kBgmFiles[kBgmCount] = {
    "sound/bgm/01.ogg", "sound/bgm/02.ogg", "sound/bgm/03.ogg", "sound/bgm/04.ogg",
    "sound/bgm/05.ogg", "sound/bgm/06.ogg", "sound/bgm/07.ogg"};

const char* const kSeFiles[kSeCount] = {
    "sound/se/atk1.wav",    "sound/se/damage.wav", "sound/se/l1.wav",
    "sound/se/landing.wav", "sound/se/msg.wav",    "sound/se/select.wav",
    "sound/se/sw.wav",      "sound/se/jump.wav",   "sound/se/puwa.wav"};

const int kPaletteSlot = 1;

}  // namespace

void initServices() {
  frameMark = 0;
  // The palette picture of start-up is released here rather than dropped with the table.
  freeAllSlots();
  openInput();
  openSound();
}

void loadAssets() {
  SceneId = kSceneLogo;
  initSettings();
  for (int i = 0; i < kBgmCount; ++i) loadBgm(i, kBgmFiles[i], -1);
  for (int i = 0; i < kSeCount; ++i) loadSe(i, kSeFiles[i]);
  setVolume(masterVolume);
}

void runScenes() {
  for (;;) {
    runningScene = SceneId;
    switch (SceneId) {
      case kSceneTitle:
        titleScene();
        break;
      case kSceneStage:
        stageScene();
        break;
      case kSceneLogo:
        logoScene();
        break;
      case kSceneSelect:
        selectScene();
        break;
      default:
        runningScene = kSceneQuit;
        return;
    }
  }
}

void shutDown() {
  stopBgm(0);
  stopAllSe();
  closeSound();
  saveSettings(kSettingsFile);
  closeInput();
  SDL_Quit();
  drawTarget = NULL;
  platform.relaunchMenu();
}

int openScreen(int fullScreen) {
  const Uint32 flags = fullScreen != 0 ? SDL_FULLSCREEN : 0;
  drawTarget = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 8, flags);
  if (drawTarget == NULL) return -1;
  SDL_Rect clip = {0, 0, kScreenWidth, kScreenHeight};
  SDL_SetClipRect(drawTarget, &clip);
  // A new screen's pixels are uninitialised memory, and changing the palette makes SDL read
  // them all: they are cleared first.
  clearScreen();
  loadImage("image/color.bmp", kPaletteSlot, 0);
  setScreenPalette(kPaletteSlot);
  return 0;
}

int runProgram(int argc, char** argv) {
  (void)argv;
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
    return 1;
  }
  if (openScreen(argc > 1) != 0) {
    std::fprintf(stderr, "Couldn't set video mode: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_WM_SetCaption("Velmorine", "");
  SDL_ShowCursor(SDL_DISABLE);
  initServices();
  loadAssets();
  runScenes();
  shutDown();
  return 0;
}
