// The browser: emscripten's SDL drawing on the page's canvas. The page (web/) keeps the other
// half: the saves in the browser's storage, unlocking sound, the demo, and what surrounds the game.
#include <SDL_mixer.h>

#include <cstdio>
#include <cstring>

#include "platform/controls.h"
#include "platform/files/files.h"
#include "platform/platform.h"

extern "C" {
// The two calls this file needs from emscripten's runtime, declared as its own header does (and
// below, "used" is what its EMSCRIPTEN_KEEPALIVE stands for); so the file also compiles, for a
// syntax check, on a machine without emscripten.
double emscripten_get_now(void);
void emscripten_sleep(unsigned int ms);

// Defined by the page's library (web/library_velmorine.js).
// The raw buttons (bit b for button b) that the page's demo holds in a frame, or -1 without one.
int velmorine_demo_buttons(int frame);
void velmorine_frame_presented(int frame);
// busyMs: how long the game held the thread before its last sleep, or -1 when not yet known;
// buttons: the raw buttons the game's input sampled as held in that frame (bit b for button b).
void velmorine_frame_ended(int frame, double busyMs, int buttons);
// Non-zero while the page wants the game held still (a screenshot of a chosen frame).
int velmorine_holding();
// Non-zero while the player has paused the game (the pause key or button, a hidden tab).
int velmorine_paused();
// The raw buttons the page's own controls give (touch, and the quit its pause asks for): those
// held now and those pressed and let go since the last call.
int velmorine_page_buttons();
// After every store, the path stored (relative to the game's folder).
void velmorine_file_stored(const char* path);
// The game's volume (0-128) after the player changed it, for the page to show.
void velmorine_volume_changed(int volume);
void velmorine_game_ended();
// Non-zero while the page is still fetching the file (a sound that follows the start).
int velmorine_data_coming(const char* file);
// Non-zero when the page records a clip at the game's own pace (asked once, as the program
// starts): the page takes each frame as it comes, stamped with the game's time, so the game
// need not wait for the display.
int velmorine_own_pace();
// Non-zero while the page cannot take another frame yet (its clip's encoder is behind, or a sound
// the game asked for is still being decoded).
int velmorine_page_behind();
}

namespace {

const int kMaxPads = 4;  // browsers offer at most four gamepad slots
const uint32_t kHoldPollMs = 50;
// A page behind by a frame catches up in a few milliseconds.
const uint32_t kBehindPollMs = 1;

// Key codes as the browser's SDL reports them: letters in lower case, arrows and the keypad as
// their scan codes + 1024, other keys as the browser's own key code (Chrome's '=' and '-' are
// 187 and 189; Firefox reports 61 and, through the SDL's table, 45).
const int kScanKey = 1 << 10;

// Arrows are the stick (two at once make a diagonal); the keypad has the diagonals too.
const KeyBinding kKeys[] = {
    {kScanKey | 82, 0},   // up arrow
    {kScanKey | 80, 2},   // left arrow
    {kScanKey | 81, 4},   // down arrow
    {kScanKey | 79, 6},   // right arrow
    {kScanKey | 96, 0},   // keypad 8
    {kScanKey | 95, 1},   // keypad 7
    {kScanKey | 92, 2},   // keypad 4
    {kScanKey | 89, 3},   // keypad 1
    {kScanKey | 90, 4},   // keypad 2
    {kScanKey | 91, 5},   // keypad 3
    {kScanKey | 94, 6},   // keypad 6
    {kScanKey | 97, 7},   // keypad 9
    {13, 8},              // Enter (either)
    {8, 9},               // Backspace
    {'l', 10},            // L
    {'r', 11},            // R
    {'a', 12},            // A
    {'b', 13},            // B
    {'x', 14},            // X
    {'y', 15},            // Y
    {187, 16},            // = and + in Chrome
    {61, 16},             // = in Firefox
    {43, 16},             // + in Firefox
    {kScanKey | 87, 16},  // keypad +
    {189, 17},            // - in Chrome
    {45, 17},             // - in Firefox
    {kScanKey | 86, 17},  // keypad -
    {'c', 18},            // C: the stick press
};
const int kKeyCount = sizeof kKeys / sizeof kKeys[0];

bool keyDown[kKeyCount];
// Presses seen by the event pump since the last one (keys and the page's controls), so that a
// tap shorter than a frame still reaches the next input sample.
int latched[kRawButtons];
int pageButtons = 0;
// The buttons the game sampled as held in this frame, for the page.
int sampledButtons = 0;
// Enter and Space decide wherever B does (the menus, the result); Enter is Start as well.
const int kEnterKey = 13;
const int kSpaceKey = 32;
bool enterDown = false;
bool spaceDown = false;

// The browser's standard gamepad layout.
const PadButton kPadButton[] = {kPadSouth,        kPadEast,          kPadWest,       kPadNorth,
                                kPadLeftShoulder, kPadRightShoulder, kPadOther,      kPadOther,
                                kPadBack,         kPadStart,         kPadStickPress, kPadOther,
                                kPadUp,           kPadDown,          kPadLeft,       kPadRight};
const int kPadButtons = sizeof kPadButton / sizeof kPadButton[0];

SDL_Joystick* pad = NULL;

long frame = 1;
long demoFrame = 0;
int demoButtons = -1;
bool sleptThisFrame = false;
double wokeAt = -1;
double busyMs = -1;
// At the game's own pace its clock is the time its frames have slept, and nothing else.
bool ownPace = false;
uint32_t gameClock = 0;

uint32_t webTicks() {
  return ownPace ? gameClock : static_cast<uint32_t>(emscripten_get_now());
}

void takeEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) continue;
    for (int i = 0; i < kKeyCount; ++i) {
      if (kKeys[i].key != event.key.keysym.sym) continue;
      keyDown[i] = event.type == SDL_KEYDOWN;
      if (keyDown[i]) latched[kKeys[i].button] = 1;
    }
    if (event.key.keysym.sym == kEnterKey) enterDown = event.type == SDL_KEYDOWN;
    if (event.key.keysym.sym == kSpaceKey) spaceDown = event.type == SDL_KEYDOWN;
  }
}

// No frame passes while paused: the pace finds the frame long over and does not make it up, so
// the game's own count of time never sees the pause. The page holds the sound.
void holdWhilePaused() {
  if (velmorine_paused() == 0) return;
  while (velmorine_paused() != 0) emscripten_sleep(kHoldPollMs);
  // The key or tap that ended the pause is the page's, not a move in the game.
  takeEvents();
  for (int b = 0; b < kRawButtons; ++b) latched[b] = 0;
  pageButtons = velmorine_page_buttons();
}

// The sleep hands the thread back to the browser (ASYNCIFY unwinds the game's stack and resumes
// it from a timer): only then does the page show the frame, play sound and take input. A pause
// asked for during the sleep holds here, before the frame it would otherwise still play.
// At the game's own pace the sleep passes on the game's clock alone; the page still gets its turn
// (the shortest a timer waits), and as many more as it needs to take the frame.
void webSleep(uint32_t ms) {
  const double start = emscripten_get_now();
  if (wokeAt >= 0) busyMs = start - wokeAt;
  if (ownPace) {
    gameClock += ms;
    emscripten_sleep(0);
    while (velmorine_page_behind() != 0) emscripten_sleep(kBehindPollMs);
  } else {
    emscripten_sleep(ms);
  }
  while (velmorine_holding() != 0) emscripten_sleep(kHoldPollMs);
  holdWhilePaused();
  wokeAt = emscripten_get_now();
  sleptThisFrame = true;
}

// A browser shows a gamepad only once one of its buttons was pressed on the page, and may put it
// in any slot, so the slots are looked at again until one answers.
void findPad() {
  if (pad != NULL && SDL_JoystickNumButtons(pad) > 0) return;
  pad = NULL;
  for (int i = 0; i < kMaxPads && pad == NULL; ++i) pad = SDL_JoystickOpen(i);
}

// Every pending event is taken; only keys matter. The page keeps the keys that are not the
// game's (the pause, Escape, mute) and its touch controls, and says when the game is paused.
void webPump() {
  for (int b = 0; b < kRawButtons; ++b) latched[b] = 0;
  takeEvents();
  pageButtons = velmorine_page_buttons();
  findPad();
  holdWhilePaused();
}

bool padButton(int b) {
  return padHolds(pad, kPadButton, kPadButtons, b) != 0;
}

int playerButton(int b) {
  if (b < 0 || b >= kRawButtons) return 0;
  if (latched[b] != 0 || ((pageButtons >> b) & 1) != 0) return 1;
  for (int i = 0; i < kKeyCount; ++i) {
    if (kKeys[i].button == b && keyDown[i]) return 1;
  }
  return padButton(b) ? 1 : 0;
}

int webButton(int b) {
  if (demoFrame != frame) {
    demoButtons = velmorine_demo_buttons(static_cast<int>(frame));
    demoFrame = frame;
  }
  // A demo plays alone: the player's keys wait until it is over.
  const int held = demoButtons >= 0 ? (demoButtons >> b) & 1 : playerButton(b);
  if (held != 0 && b >= 0 && b < kRawButtons) sampledButtons |= 1 << b;
  return held;
}

int webDecideKey() {
  // A demo plays alone, as for the buttons.
  if (demoButtons >= 0) return 0;
  return enterDown || spaceDown ? 1 : 0;
}

void webPresented() {
  velmorine_frame_presented(static_cast<int>(frame));
}

int webFrameEnded() {
  // A frame that overran its 16 ms did not sleep; the browser still needs the thread once a
  // frame, or the page would freeze, and a hold asked for on this frame must keep this frame
  // (a slow engine overruns often: WebKit on a virtual display held one frame late).
  if (!sleptThisFrame) webSleep(0);
  sleptThisFrame = false;
  velmorine_frame_ended(static_cast<int>(frame), busyMs, sampledButtons);
  sampledButtons = 0;
  ++frame;
  return 0;
}

void webRelaunch() {
  velmorine_game_ended();
}

// The colour of a BMP's palette entry 0, read from the file: the browser's SDL keeps pictures as
// RGBA canvases without their palette.
bool paletteEntryZero(const char* path, Uint8 rgb[3]) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == NULL) return false;
  unsigned char header[30];
  bool ok = std::fread(header, 1, sizeof header, f) == sizeof header && header[0] == 'B' &&
            header[1] == 'M';
  // Unsigned: a crafted top byte would shift into an int's sign.
  const unsigned long infoSize = ok ? header[14] | header[15] << 8 | header[16] << 16 |
                                          static_cast<unsigned long>(header[17]) << 24
                                    : 0;
  const int bits = ok ? header[28] | header[29] << 8 : 0;
  unsigned char bgr[3];
  // The largest header there is, so the palette's offset stays a small number.
  ok = ok && bits <= 8 && infoSize >= 12 && infoSize <= 124 &&
       std::fseek(f, static_cast<long>(14 + infoSize), SEEK_SET) == 0 &&
       std::fread(bgr, 1, sizeof bgr, f) == sizeof bgr;
  std::fclose(f);
  if (!ok) return false;
  rgb[0] = bgr[2];
  rgb[1] = bgr[1];
  rgb[2] = bgr[0];
  return true;
}

// The browser's SDL ignores colour keys, so the keyed colour is cleared to transparent once, at
// load; its blits draw with the canvas's alpha. Pictures of more than 8 bits stay unkeyed.
void webKeyPicture(SDL_Surface* picture, const char* path) {
  Uint8 rgb[3];
  if (!paletteEntryZero(path, rgb)) return;
  const SDL_PixelFormat* f = picture->format;
  if (f->BytesPerPixel != 4 || SDL_LockSurface(picture) != 0) return;
  const Uint32 colourBits = f->Rmask | f->Gmask | f->Bmask;
  const Uint32 key = SDL_MapRGB(picture->format, rgb[0], rgb[1], rgb[2]) & colourBits;
  for (int y = 0; y < picture->h; ++y) {
    Uint32* row =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(picture->pixels) + y * picture->pitch);
    for (int x = 0; x < picture->w; ++x) {
      if ((row[x] & colourBits) == key) row[x] = 0;
    }
  }
  SDL_UnlockSurface(picture);
}

// The browser's SDL_mixer has no effect volumes (Mix_VolumeChunk throws); every effect plays at
// the one shared volume, so the channel's volume does the same. Negative volumes are ignored,
// as the mixer ignores them.
void webEffectVolume(int channel, int volume) {
  if (volume >= 0) Mix_Volume(channel, volume);
}

void webFileStored(const char* path) {
  velmorine_file_stored(path);
}

// The store the game is in the middle of. A store's fsync sleeps until IndexedDB has the folder,
// and a page hidden meanwhile stores what a quit would store beside the sleeping game
// (velmorine_store_now): the settings with a decide's new record would reach IndexedDB while
// that record's replay is still in its temporary file, another game's (or none) under its name,
// unless the store the game sleeps in is made again first.
struct StoreInFlight {
  char path[1024];  // longer than any path the game stores to
  const void* bytes;
  size_t size;
  void (*failed)(const char* path, int error);
};
StoreInFlight storing = {"", NULL, 0, NULL};

// Stores at once, as the game would without this hook, keeping in mind which store it is in.
int webStoreFile(const char* path, const void* bytes, size_t size,
                 void (*failed)(const char* path, int error)) {
  // A store made beside the sleeping game (velmorine_store_now's) is not the one it sleeps in.
  if (storing.bytes != NULL || std::strlen(path) >= sizeof storing.path) {
    return storeWholeFile(path, bytes, size);
  }
  std::strcpy(storing.path, path);
  storing.bytes = bytes;
  storing.size = size;
  storing.failed = failed;
  const int error = storeWholeFile(path, bytes, size);
  storing.bytes = NULL;
  return error;
}

// The same bytes under the same name, from a temporary file of its own, so that what is stored
// after it never reaches IndexedDB before it. Its bytes are still the game's own (a word file's
// are in file order until its store returns). The game's store then ends as it would have,
// renaming its copy of those bytes into place once more.
void repeatStoreInFlight() {
  if (storing.bytes == NULL) return;
  const int error = storeWholeFile(storing.path, storing.bytes, storing.size);
  if (error != 0) {
    storing.failed(storing.path, error);
  } else {
    webFileStored(storing.path);
  }
}

}  // namespace

// The page is being hidden or left, and the tab may be dropped without a word: what a quit would
// store is stored now (a result on show, the settings), after the store the game sleeps in, if
// any. Returns 1 once stored.
extern "C" __attribute__((used)) int velmorine_store_now() {
  if (platform.storeNow == NULL) return 0;
  repeatStoreInFlight();
  platform.storeNow();
  return 1;
}

// The page's Share: the code of the link to the stored record's game, or NULL when none is
// stored (or the game has not started yet).
extern "C" __attribute__((used)) const char* velmorine_share_code() {
  return platform.shareCode != NULL ? platform.shareCode() : NULL;
}

// The save folders one by one (NULL after the last), for the page's library: before the program
// starts it keeps the top ones in the browser's storage and makes the others.
extern "C" __attribute__((used)) const char* velmorine_save_folder(int index) {
  return index >= 0 && index < kSaveFolderCount ? kSaveFolders[index] : NULL;
}

// The raw buttons the player holds (bit b for button b), as the last event pump left them; the
// page's tests read it to check the keys and the gamepad layout.
extern "C" __attribute__((used)) int velmorine_player_buttons() {
  int held = 0;
  for (int b = 0; b < kRawButtons; ++b) held |= playerButton(b) << b;
  return held;
}

// The page's pictures, sounds and saves sit at the root of emscripten's file system, where the
// program starts: the directory stays.
void enterGameDirectory(const char*) {}

void useNativePlatform() {
  ownPace = velmorine_own_pace() != 0;
  platform.ticks = webTicks;
  platform.sleep = webSleep;
  platform.pumpEvents = webPump;
  platform.rawButton = webButton;
  platform.framePresented = webPresented;
  platform.frameEnded = webFrameEnded;
  platform.relaunchMenu = webRelaunch;
  platform.keyPicture = webKeyPicture;
  platform.effectVolume = webEffectVolume;
  platform.fileStored = webFileStored;
  platform.storeFile = webStoreFile;
  platform.decideKey = webDecideKey;
  platform.volumeChanged = velmorine_volume_changed;
  platform.dataComing = velmorine_data_coming;
}
