// The seam between the game and the machine: clock, sleep, controls, events and the device menu.
// The handheld, a desktop and the headless runner each fill this table; game code never asks
// the machine anything except through it.
#pragma once

#include <SDL.h>
#include <stdint.h>

const int kRawButtons = 19;  // the GP2X joystick's buttons 0-18

struct Platform {
  // Milliseconds since an arbitrary start; pacing reads only this clock.
  uint32_t (*ticks)();
  void (*sleep)(uint32_t ms);
  // Once per frame from paceFrame: lets the machine deliver its events.
  void (*pumpEvents)();
  // 1 while raw device button b (0-18) is down, as the joystick reports it.
  int (*rawButton)(int b);
  // After the frame's screen has gone to the display.
  void (*framePresented)();
  // At the very end of systemKeys; returning non-zero ends the run as the quit chord does.
  int (*frameEnded)();
  // Hands the device back to its menu program; returns only if that failed or is not wanted.
  void (*relaunchMenu)();
  // Before anything opens: the program's own options. Returns -1 to start the game, or the exit
  // status to end with at once (help, version, a bad option). NULL: no options of its own.
  int (*readCommandLine)(int argc, char** argv);
  // Once the command line's replay has been read and judged, before SDL starts: 0 when the game
  // can be shown, or the exit status to end with after saying why it cannot (no display). NULL:
  // it can.
  int (*cannotShow)();
  // After SDL_Init, right before the screen opens: the video mode flags (the hook may also size
  // the window). NULL: any argument asks for full screen.
  uint32_t (*prepareScreen)(int argc);
  // Opens the 320x240 8-bit screen the game draws on, given the video mode flags, for a machine
  // that shows it some other way (scaled into a larger window). NULL: SDL_SetVideoMode's screen.
  SDL_Surface* (*openScreen)(uint32_t flags);
  // Shows a finished frame of that screen. NULL: SDL_Flip.
  void (*showScreen)(SDL_Surface* screen);
  // Where a picture or sound the game names ("image/...", "sound/...") is read from. NULL: the
  // name as it stands, relative to the working directory.
  const char* (*dataFile)(const char* name);

  // Stand-ins for SDL calls that the machine's SDL lacks; NULL where its own SDL does the job.
  // A keyed picture just loaded (a BMP at path): the platform makes its palette entry 0
  // transparent itself, for an SDL whose colour keys do nothing.
  void (*keyPicture)(SDL_Surface* picture, const char* path);
  // The volume of the effect just started on a channel, or of every channel when it is -1, for
  // an SDL_mixer without per-effect volumes.
  void (*effectVolume)(int channel, int volume);
  // After a file was stored whole: lets the machine keep it where it keeps files (a browser
  // copies it to its own storage).
  void (*fileStored)(const char* path);
  // Takes a store of a whole file to finish later, on a thread of the machine's own, so that no
  // frame waits for the disk (storeInBackground: stores finish in the order taken; a failure
  // goes to `failed`). A machine with fileStored must store at once instead, returning the
  // error as storeWholeFile does (the browser, which so knows the store it is in). NULL: the
  // game stores at once itself.
  int (*storeFile)(const char* path, const void* bytes, size_t size,
                   void (*failed)(const char* path, int error));
  // Returns once every store storeFile took is finished; set with a storeFile that finishes
  // stores later.
  void (*finishStores)();
  // Shows a message that ends the program where the player sees it (a window of its own) as well
  // as on stderr, which a game started from a menu does not show. NULL: stderr is enough.
  void (*tellPlayer)(const char* message);

  // Set by the game, for a machine whose system may end the program at any moment once it has
  // said so (Windows' log-off and shut-down, a browser tab hidden or closed): stores what a quit
  // would store now (a result on show, the settings) and returns once every store is finished.
  // Called on the game's own thread, between frames; a browser calls it while the game sleeps
  // inside a frame, even inside a store, which that machine makes again first. NULL: the
  // settings are not loaded yet.
  void (*storeNow)();
  // Set by the game: the code of the link to the stored record's game (the text after "#r="),
  // or NULL when no record's game is stored. It reads the file aside, so a game may play on
  // meanwhile. NULL: the settings are not loaded yet.
  const char* (*shareCode)();

  // After a replay's stage has ended, before the game goes on to the title: non-zero ends the
  // run there, as the quit chord would (a machine that wanted only the replay). NULL: it goes on.
  int (*replayEnded)();

  // Non-zero while the machine is still fetching `file` (a sound, named as dataFile gives it): a
  // page that starts before all of its data has arrived. A sound still coming is loaded once it
  // is there. NULL: every file is there from the start.
  int (*dataComing)(const char* file);

  // Comforts of a machine with a keyboard. 1 while one of the machine's own decide keys is
  // down or was tapped since the last pump (a desktop's Enter and Space): wherever the fixed
  // decide button decides (menus, the result), these decide too; the game's play never sees
  // them. NULL: none.
  int (*decideKey)();
  // After the player changed the game's volume (0-128) with the volume buttons: a machine that
  // can show it for a moment does. NULL: nothing shows.
  void (*volumeChanged)(int volume);
  // Non-zero while the player has muted the sound; the volume stays as it is stored. NULL:
  // never muted.
  int (*soundMuted)();
  // With 1 as a replay starts to play, with 0 once it has ended: a machine that names the game
  // somewhere (a window's caption) says that what plays is a replay. NULL: nothing says so.
  void (*replayPlaying)(int playing);

  // Non-zero: the screen is always full (the handheld's menu passes no arguments); otherwise
  // any command-line argument asks for it.
  int alwaysFullScreen;
  // The window's icon, a picture the game names ("image/icon.bmp"), read as every picture is
  // read; NULL: none.
  const char* windowIcon;
  // Non-zero: the whole file system is synced after every file operation, reads included (a
  // memory card that loses what is not flushed). Otherwise a store syncs only its own file and
  // folder, and a read syncs nothing.
  int syncEverything;
  // Non-zero: the run only reads the saves (a replay watched for the machine's own use, as a
  // clip is made): it takes no lock on the save folder and stores nothing, settings included.
  int readsSavesOnly;
  // Non-zero: there is no save folder yet (a desktop asked only to print what is saved, which
  // makes no folder), so nothing saved is read; the working directory is not one.
  int savesMissing;
};

extern Platform platform;

// The page a replay's link opens, as the build names it ("" while it names none): --share's
// links lead there unless "--page URL" names another, and a desktop's help names it.
extern const char* const kDefaultPageAddress;

// The platform this build runs on by itself (desktop or handheld); installed by main().
void useNativePlatform();

// Waits for the stores the machine is still finishing (Platform::storeFile), if any: before a
// file the game stored is read back, and before the program ends.
void finishStores();

// The file to open for a picture or sound the game names: the platform's choice, or the name.
const char* dataPath(const char* name);

// How a machine whose system asks the game to end (a closed window, a signal, SDL_QUIT) ends it:
// the quit chord's buttons (Start, L and R) are held from then on, so the game ends as the chord
// ends it, its settings stored. 1 for raw button b once `requested` is non-zero and b is one
// of them.
int quitChordHeld(int requested, int b);

// Called by main() before anything is loaded, with argv[0] (or NULL): every file the game uses
// is relative to the working directory, which the native platform may set here.
void enterGameDirectory(const char* argv0);

// The joystick that input opened (device 0), or NULL; input keeps it here for the machines, which
// read their buttons from it.
extern SDL_Joystick* openedJoystick;
SDL_Joystick* joystickHandle();
