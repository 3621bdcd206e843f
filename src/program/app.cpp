// Start-up, the scene dispatcher and shut-down.
#include "program/app.h"

#include <SDL.h>
#include <errno.h>

#include <cstdio>
#include <cstring>

#include "persist/records.h"
#include "persist/replay_link.h"
#include "persist/settings.h"
#include "platform/files/files.h"
#include "platform/platform.h"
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

// The one stage's world and room, where its record and its replay file are kept.
const int kStageWorld = 0;
const int kStageRoom = 0;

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

// Kept for the program's life, for a machine that asks while the game plays.
int32_t sharedReplay[kReplayWords];
char sharedCode[kReplayCodeMaxChars + 1];

}  // namespace

const char* storedRecordCode() {
  char path[kPathBufferBytes];
  replayFilePath(kStageWorld, kStageRoom, path, sizeof path);
  char why[256];
  if (readReplayFileInto(path, sharedReplay, why, sizeof why) != 0) return NULL;
  if (encodeReplayCodeOf(sharedReplay, kStageWorld, kStageRoom, sharedCode, sizeof sharedCode) <
      0) {
    return NULL;
  }
  return sharedCode;
}

void initServices() {
  frameMark = 0;
  // The palette picture of start-up is released here rather than dropped with the table.
  freeAllSlots();
  openInput();
  openSound();
}

int prepareReplay(const char* program, const char* path) {
  char why[256];
  // An empty name is no file: a script whose variable was empty meant some replay, not none.
  if (path[0] == '\0') {
    std::fprintf(stderr, "%s: --replay names nothing (an empty argument)\n", program);
    return 0;
  }
  // A link, or its bare code, stands for the file it was made from; a file of that name wins.
  if (!isRegularFile(path) && looksLikeReplayLink(path)) {
    int world = 0;
    int room = 0;
    if (decodeReplayLink(path, &world, &room, why, sizeof why) != 0) {
      std::fprintf(stderr, "%s: this link is damaged: %s\n", program, why);
      return 0;
    }
    if (world != kStageWorld || room != kStageRoom) {
      std::fprintf(stderr,
                   "%s: this link is damaged: it names stage %d-%d, and this game has one\n",
                   program, world, room);
      return 0;
    }
    replayPlayback = 1;
    return 1;
  }
  if (readReplayFile(path, why, sizeof why) != 0) {
    std::fprintf(stderr, "%s: cannot play replay %s: %s\n", program, path, why);
    return 0;
  }
  replayPlayback = 1;
  return 1;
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

#ifndef VELMORINE_PAGE_ADDRESS
#define VELMORINE_PAGE_ADDRESS ""
#endif
const char* const kDefaultPageAddress = VELMORINE_PAGE_ADDRESS;

namespace {

// The stage's record as the settings file holds it, or kNoRecordYet; what stands in the way is
// said on `to` after `lead`, naming the file. The game itself takes any regular file of the
// settings' size for its settings, so only a record no game can set is refused here.
int savedRecord(std::FILE* to, const char* lead) {
  if (platform.savesMissing != 0) return kNoRecordYet;
  const int file = openFileToRead(kSettingsFile, NULL);
  if (file == kNotARegularFile) {
    std::fprintf(to, "%s%s is not a regular file: the game reads no records from it.\n", lead,
                 kSettingsFile);
    return kNoRecordYet;
  }
  if (file < 0) {
    // Missing: nothing was ever stored, as before a first game.
    if (errno != ENOENT) {
      std::fprintf(to, "%scannot read %s (%s): the game reads no records from it.\n", lead,
                   kSettingsFile, std::strerror(errno));
    }
    return kNoRecordYet;
  }
  closeFile(file);
  if (loadSettings(kSettingsFile) != 0) {
    std::fprintf(to, "%s%s is damaged: the game will start it anew, without records.\n", lead,
                 kSettingsFile);
    return kNoRecordYet;
  }
  const int record = stageRecord(kStageRoom);
  // A record only ever falls from the one every stage starts at, and no game scores below 0.
  if (record < 0 || record > kNoRecordYet) {
    std::fprintf(to,
                 "%s%s holds %d as stage 1's record, a score no game makes: it is not the "
                 "game's settings.\n",
                 lead, kSettingsFile, record);
    return kNoRecordYet;
  }
  return record;
}

}  // namespace

int printShareLinks(const char* program, const char* file, const char* page) {
  char kept[kPathBufferBytes];
  replayFilePath(kStageWorld, kStageRoom, kept, sizeof kept);
  char why[256];
  if (file == NULL) {
    char lead[64];
    std::snprintf(lead, sizeof lead, "%s: ", program);
    if (savedRecord(stderr, lead) >= kNoRecordYet) {
      std::fprintf(stderr, "%s: stage 1 has no record yet to share\n", program);
      return 1;
    }
    if (readReplayFile(kept, why, sizeof why) != 0) {
      std::fprintf(stderr, "%s: stage 1's record has no replay to share (%s: %s)\n", program, kept,
                   why);
      return 1;
    }
  } else if (file[0] == '\0') {
    std::fprintf(stderr, "%s: --share names nothing (an empty argument)\n", program);
    return 2;
  } else if (readReplayFile(file, why, sizeof why) != 0) {
    std::fprintf(stderr, "%s: cannot share replay %s: %s\n", program, file, why);
    return 2;
  }
  static char code[kReplayCodeMaxChars + 1];
  if (encodeReplayCode(kStageWorld, kStageRoom, code, sizeof code) < 0) {
    std::fprintf(stderr, "%s: the replay's link would be too long\n", program);
    return 2;
  }
  const char* stage = file != NULL ? "" : "stage 1: ";
  if (page != NULL && page[0] != '\0') {
    std::printf("%s%s#r=%s\n", stage, page, code);
    return 0;
  }
  // A link to a page that is not there would reach nobody; the code plays wherever the game does.
  std::printf("%s%s\n", stage, code);
  std::fprintf(stderr,
               "%s: no page is named for links, so that is the game's code alone: "
               "velmorine --replay CODE plays it, and the page's address followed by #r=CODE is "
               "its link (--page URL prints the link)\n",
               program);
  return 0;
}

// --records: the stage's record and whether the game that set it can be watched. The files are
// only read, so a copy playing meanwhile is left alone.
int printRecords() {
  const int record = savedRecord(stdout, "");
  if (record >= kNoRecordYet) {
    std::printf("stage 1: no record yet\n");
    return 0;
  }
  char replay[kPathBufferBytes];
  replayFilePath(kStageWorld, kStageRoom, replay, sizeof replay);
  char why[256];
  if (readReplayFile(replay, why, sizeof why) == 0) {
    std::printf("stage 1: record %d in %s, its game kept in %s\n", record, kSettingsFile, replay);
  } else {
    std::printf("stage 1: record %d in %s, no replay (%s: %s)\n", record, kSettingsFile, replay,
                why);
  }
  return 0;
}

int runProgram(int argc, char** argv) {
  int screenArgs = 0;
  const char* page = kDefaultPageAddress;
  for (int i = 1; i < argc; ++i) {
    // Both forms the desktop's options take.
    if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) page = argv[i + 1];
    if (std::strncmp(argv[i], "--page=", 7) == 0) page = argv[i] + 7;
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--records") == 0) return printRecords();
    if (std::strcmp(argv[i], "--share") == 0) {
      return printShareLinks(kProgramName,
                             i + 1 < argc && argv[i + 1][0] != '-' ? argv[i + 1] : NULL, page);
    }
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--replay") != 0) {
      ++screenArgs;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s: --replay needs a file\n", kProgramName);
      return 2;
    }
    // Checked before anything starts: a file that cannot be played ends the program untouched.
    if (prepareReplay(kProgramName, argv[++i]) == 0) return 2;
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
  // Any argument but a replay asks for full screen (the handheld always has it), unless the
  // platform has its own say.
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
