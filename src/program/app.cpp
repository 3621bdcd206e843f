// Start-up, the scene dispatcher and shut-down.
#include "program/app.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "persist/records.h"
#include "persist/settings.h"
#include "platform/files/files.h"
#include "platform/platform.h"
#include "program/answers/answers.h"
#include "scenes/front_end.h"
#include "shell/input.h"
#include "shell/sound.h"
#include "shell/video.h"
#include "stage/stage_record.h"
#include "stage/stage_scene.h"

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
const char* const kProgramName = "velmorine";
// Held for the whole run, so that two copies never store over each other's saves.
const char* const kLockFile = "save/velmorine.lock";

// SDL may use the icon's surface for as long as the window lives: it is kept to the end.
SDL_Surface* windowIcon = NULL;

// The picture is read as every other one is: a FIFO or a header that lies counts as missing.
void setWindowIcon() {
  if (platform.windowIcon == NULL || windowIcon != NULL) return;
  windowIcon = loadPicture(platform.windowIcon);
  if (windowIcon == NULL) return;
  if (windowIcon->format->palette != NULL) SDL_SetColorKey(windowIcon, SDL_SRCCOLORKEY, 0);
  SDL_WM_SetIcon(windowIcon, NULL);
}

// What a quit would store, now: the machine may be ended without a word once this returns.
void storeBeforeTheEnd() {
  if (storeShownResult() == 0) saveSettings(kSettingsFile);
  finishStores();
}

}  // namespace

void initServices() {
  frameMark = 0;
  // The palette picture of start-up is released here rather than dropped with the table.
  freeAllSlots();
  openInput();
  openSound();
}

void loadAssets() {
  // A replay to watch comes straight on; its stage goes on to the title.
  SceneId = replayPlayback != 0 ? kSceneStage : kSceneLogo;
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
      case kSceneStage: {
        const int watched = replayPlayback;
        if (watched != 0 && platform.replayPlaying != NULL) platform.replayPlaying(1);
        stageScene();
        if (watched != 0 && platform.replayPlaying != NULL) platform.replayPlaying(0);
        if (watched != 0 && platform.replayEnded != NULL && platform.replayEnded() != 0) {
          runningScene = kSceneQuit;
          return;
        }
        break;
      }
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
  if (platform.readsSavesOnly == 0) saveSettings(kSettingsFile);
  // Nothing the game stored may be lost to the program's end or to the menu started after it.
  finishStores();
  tellOfLostReplay();
  closeInput();
  SDL_Quit();
  drawTarget = NULL;
  platform.relaunchMenu();
}

int openScreen(uint32_t flags) {
  drawTarget = platform.openScreen != NULL
                   ? platform.openScreen(flags)
                   : SDL_SetVideoMode(kScreenWidth, kScreenHeight, 8, flags);
  if (drawTarget == NULL) return -1;
  // The whole screen, as (0, 0, 320, 240) would be: the browser's SDL clips blits at the top and
  // left edges wrongly against a rectangle given, but not against none.
  SDL_SetClipRect(drawTarget, NULL);
  // A new screen's pixels are uninitialised memory, and changing the palette makes SDL read
  // them all: they are cleared first.
  clearScreen();
  loadImage("image/color.bmp", kPaletteSlot, 0);
  setScreenPalette(kPaletteSlot);
  // The first clear found black in SDL's own palette, at an index the game's palette gives its
  // key colour; a display that takes a palette at once (classic SDL) would show that colour
  // until the logo's first frame. Cleared again in the game's black and shown, so the loading
  // of sounds and settings happens on a black screen.
  clearScreen();
  showScreen();
  return 0;
}

int claimSaveFolder() {
  char why[256] = "";
  char message[512];
  switch (lockSaveFolder(kLockFile, why, sizeof why)) {
    case kSaveFolderInUse:
      std::snprintf(message, sizeof message, "%s",
                    "Velmorine is already running with this save folder: only one copy can play "
                    "at a time.");
      break;
    case kSaveFolderUnusable:
      // Unlocked, this copy could clear another's stores in flight and store its own settings
      // over that one's records.
      std::snprintf(message, sizeof message,
                    "Velmorine cannot lock its save folder (%s: %s), so it does not play: another "
                    "copy's saves could be lost.",
                    kLockFile, why);
      break;
    case kSaveFolderLocked:
      // Whatever a crashed run left behind is ours alone to clear now.
      for (int f = 0; f < kSaveFolderCount; ++f) removeLeftoverStores(kSaveFolders[f]);
      return 0;
    default:
      // A save folder that takes no files: nothing is stored there, nothing to clear.
      return 0;
  }
  std::fprintf(stderr, "%s: %s\n", kProgramName, message);
  if (platform.tellPlayer != NULL) platform.tellPlayer(message);
  return -1;
}

int runProgram(int argc, char** argv) {
  const int answered = answerCommandLine(kProgramName, argc, argv);
  if (answered >= 0) return answered;
  // Any argument but a replay and its file asks for full screen (the handheld always has it),
  // unless the platform has its own say.
  int screenArgs = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--replay") == 0) {
      ++i;
      continue;
    }
    ++screenArgs;
  }
  if (platform.cannotShow != NULL) {
    const int status = platform.cannotShow();
    if (status != 0) return status;
  }
  // A video that cannot start ends the program before it holds the save folder.
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    std::fprintf(stderr, "Couldn't initialize SDL: %s\n", SDL_GetError());
    return 1;
  }
  if (platform.readsSavesOnly == 0 && claimSaveFolder() != 0) {
    SDL_Quit();
    return 1;
  }
  Uint32 flags = screenArgs > 0 || platform.alwaysFullScreen != 0 ? SDL_FULLSCREEN : 0;
  if (platform.prepareScreen != NULL) flags = platform.prepareScreen(argc);
  setWindowIcon();
  if (openScreen(flags) != 0) {
    std::fprintf(stderr, "Couldn't set video mode: %s\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  SDL_WM_SetCaption("Velmorine", "");
  SDL_ShowCursor(SDL_DISABLE);
  initServices();
  loadAssets();
  // Only settings loaded (or made) may be stored.
  platform.storeNow = storeBeforeTheEnd;
  platform.shareCode = storedRecordCode;
  runScenes();
  shutDown();
  return 0;
}
