// The desktop's own pieces: its command line, the folders it plays from, the window's size,
// and the pause. Only the desktop platform and its tests see them.
#pragma once

#include <SDL.h>
#include <signal.h>

#include "platform/controls.h"

const int kDesktopPathBytes = 4096;
const int kMaxWindowScale = 8;
const int kScreenWidthPixels = 320;
const int kScreenHeightPixels = 240;

struct DesktopOptions {
  int fullScreen;                      // 1 full screen, 0 a window
  int scale;                           // the window as a multiple of 320x240; 0: fit the desktop
  char dataDir[kDesktopPathBytes];     // pictures and sounds; empty: the working directory
  char saveDir[kDesktopPathBytes];     // settings, records, replays; empty: the working directory
  char** replayArg;                    // argv's entry naming the replay to watch, or NULL
  char replayFile[kDesktopPathBytes];  // that replay's absolute path, once the folder changes
  char** shareArg;                     // argv's entry naming the replay to share, or NULL
  char shareFile[kDesktopPathBytes];   // that replay's absolute path, once the folder changes
  int printsAndEnds;                   // 1: print (the records, a link) and end, no window
  const char* clipArg;                 // the clip to write of the replay, or NULL
};

extern DesktopOptions desktopOptions;

// Reads argv into `options` (which it resets first). Prints the help or the version to stdout,
// or what is wrong and the help to stderr. Returns -1 to play, or the exit status to end with:
// 0 after the help or the version, 2 for an option it does not know or a bad value.
// "--replay FILE" is the game's own option and stays in argv for it.
int readDesktopOptions(int argc, char** argv, DesktopOptions& options);
// Copies a path that fits kDesktopPathBytes; an empty or too long one is refused (-1).
int copyDesktopPath(char* to, const char* from);

// Settles where the game reads and writes, and changes into the save directory. Started inside
// a game directory (the game's own "image/color.bmp" beside a "save" folder, like the build's or
// the handheld's), everything stays there, relative to it. Otherwise the pictures and sounds come
// from the data directory: --data-dir, the installed one relative to the program, the program's
// own folder, or the one compiled in; and what the game writes goes to --save-dir or
// $XDG_DATA_HOME/velmorine (~/.local/share/velmorine; on Windows %APPDATA%\Velmorine), created
// with its folders. On return dataDir is absolute or empty, and a replay named on the command
// line is named by its absolute path if the folder changed. Returns 0, or 1 after printing why
// the game cannot start.
int settleDesktopFolders(DesktopOptions& options, const char* programPath);

// The steps of settleDesktopFolders (folders.cpp) that each system makes its own way.
// Whether the game's data (its palette picture) is in `dir`.
bool holdsGameData(const char* dir);
bool isDirectory(const char* path);
// Whether something that is not a folder is at `path`.
bool isFileThere(const char* path);
// Makes `dir` and any missing parents; new folders are the player's alone.
bool makeDirectories(const char* dir);
// The absolute form of `path` (one that is there, where the system needs that to say).
bool absolutePath(const char* path, char* absolute);
bool enterFolder(const char* dir);
// Why the last of these calls failed, in the system's words.
const char* lastErrorText();
// Says why the game cannot start ("velmorine: ..." on stderr, and where the system shows it).
void cannotStart(const char* format, ...);
// Outside a game directory and without --data-dir: the installed data's folder into `dataDir`,
// or 1 after saying where it looked.
int findInstalledData(const char* programPath, char* dataDir);
enum SaveDirFound { kSaveDirFound, kNoSaveHome, kSaveDirTooLong };
// The player's own save folder, where the system keeps a program's data.
SaveDirFound defaultSaveDir(char* saveDir);
// What cannotStart says when defaultSaveDir finds no place for the saves.
extern const char* const kNoSaveHomeMessage;
// Whether the game can be shown at all: a display to open its window on, or a video driver the
// player named (SDL_VIDEODRIVER).
bool displayReachable();
// Last, once the game's folders are settled (and the save folder entered): 0, or 1 after
// saying why the game cannot start there.
int foldersSettled(DesktopOptions& options);

// --clip OUT (clip.cpp): the replay written as an animated picture instead of shown.
// Takes the clip's file name, made absolute while the folder is still the one it was named
// from, and makes its part file ("OUT.part") at once, new: a folder, the replay `replay` itself
// or anything in the part file's way is found before the replay plays. Returns 0, or the exit
// status after saying why no clip can be written there.
int nameClipFile(const char* path, const char* replay);
// The machine's table for writing the clip: no window, no sound, frames as fast as they come;
// the run ends with the replay, and the clip is written as the program ends.
void useClipPlatform();

// The largest whole window scale, up to 3, whose window (with room for a title bar and a panel)
// fits a desktop of w x h pixels; at least 1.
int fittingWindowScale(int w, int h);

// 1 while no frames may pass: the pause key or Escape, or the window lost its focus or was
// minimised; it lasts until a key is pressed.
int desktopPaused();
// 1 while the player has the sound muted (M).
int desktopMuted();

// Dims the frame on the screen and draws the pause panel over it, then shows it; called again
// (after a switch to full screen, say) it draws from the same frame. The frame itself is kept.
void showPausePanel(SDL_Surface* screen);
// Puts the kept frame back on the screen as it was, without showing it.
void hidePausePanel(SDL_Surface* screen);
// Shows the game's screen as it stands: SDL_Flip, or with classic SDL its scaled copy.
void showDesktopScreen(SDL_Surface* screen);

// The keys the game starts with (into the table of platform/key_file.h): arrows, keypad, Enter,
// Backspace, L, R, A, B, X, Y, +, -, C.
void useDefaultKeys();
// Reads the player's keys from a file of "BUTTON = KEY [KEY...]" lines (# starts a comment):
// each good line gives the button those keys instead of its own, and takes them from any other
// button. Each bad line is named on stderr, once, and changes nothing. A missing file is no
// error. Returns the number of bad lines.
int readKeyFile(const char* path);
// 1 for the keys the desktop keeps for itself (Escape, P, M, F11): no button may take them.
int desktopOwnKey(int key);

// The whole-factor window of classic SDL 1.2 (scaled_screen.cpp). openScaledScreen opens the
// window (scale 0: the largest of 1, 2 and 3 that fits the desktop; full screen: a borderless
// window over the whole desktop) and returns the 320x240 8-bit screen the game draws on.
SDL_Surface* openScaledScreen(int scale, int fullScreen);
void showScaledScreen(SDL_Surface* screen);
void toggleScaledFullScreen();

// What each desktop system does its own way (posix.cpp, windows.cpp).
// The default save folder and the player's keys file, as the help names them.
extern const char* const kDefaultSaveFolderHelp;
extern const char* const kKeyFileHelp;
// Where the player's keys are kept: $XDG_CONFIG_HOME/velmorine/keys.conf, or
// ~/.config/velmorine/keys.conf (on Windows %APPDATA%\Velmorine\keys.conf). Returns 0 when
// none can be named.
int keyFilePath(char* out, int bytes);
// Before anything else: the system's own settings for SDL.
void startDesktopSystem();
// Sets *requested when the system asks the program to end (a signal, Ctrl+C, a closed console,
// logging off); the game then ends as the quit chord ends it.
void catchEndRequests(volatile sig_atomic_t* requested);
// For an SDL that scales the window itself (sdl12-compat): the window's scale before it opens.
void prepareSdlScaling(int scale);
// Right before the screen opens, once the save folder is this copy's alone: a system that keeps
// a log there starts it afresh.
void saveFolderClaimed();
// Shows a message that ends the program in a window of its own, where the system has one.
void tellDesktopPlayer(const char* message);
// Once the first frame of a new screen is shown: an SDL that scales the window itself is kept
// to whole factors; a system may look at the window.
void desktopScreenShown();
