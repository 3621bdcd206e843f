// A desktop on Windows: saves in %APPDATA%\Velmorine, the pictures and sounds beside the
// program, folder names in any script, console control events and logging off, and a log with a
// message box where a POSIX desktop has a terminal.
//
// Names are UTF-8 inside the game and UTF-16 at every call to Windows. The game itself (and
// classic SDL, which opens files in the ANSI code page) only ever opens short relative names:
// the program changes into the save folder with the wide call, and names the data folder from
// there in a form that needs no letters outside ASCII.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <SDL_syswm.h>
#include <fcntl.h>
#include <io.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "platform/desktop/desktop.h"
#include "platform/platform.h"

const char* const kDefaultSaveFolderHelp = "%APPDATA%\\Velmorine";
const char* const kKeyFileHelp = "%APPDATA%\\Velmorine\\keys.conf (see README.txt)";

namespace {

const int kWidePathChars = kDesktopPathBytes;
const char* const kLogFile = "velmorine.log";
const wchar_t* const kCaption = L"Velmorine";
// How long a closing console waits for the game to store its settings and end by itself.
const DWORD kEndWaitMs = 4000;

volatile sig_atomic_t* endRequest = NULL;
// The game's window, once seen, and its own message handler, which ours passes everything on to.
HWND gameWindow = NULL;
WNDPROC sdlWindowProc = NULL;
// Set once the first frame is shown: a program that ends before then failed to start.
bool started = false;
// Set once the player was shown why the game ends: one message box is enough.
bool playerTold = false;
// Where stderr goes once the save folder is known (absolute), where this run's part of it
// starts, and the last failure before that.
wchar_t logPath[kWidePathChars];
long logStart = 0;
char startFailure[1024];

bool toWide(const char* utf8, wchar_t* wide, int chars) {
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide, chars) > 0;
}

bool toUtf8(const wchar_t* wide, char* utf8, int bytes) {
  return WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, bytes, NULL, NULL) > 0;
}

}  // namespace

// Says why the game cannot start, on stderr and again in the message box at exit.
void cannotStart(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(startFailure, sizeof startFailure, format, args);
  va_end(args);
  fprintf(stderr, "velmorine: %s\n", startFailure);
}

const char* lastErrorText() {
  static char text[256];
  const DWORD error = GetLastError();
  wchar_t wide[256];
  if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0,
                     wide, 256, NULL) == 0 ||
      !toUtf8(wide, text, sizeof text)) {
    snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(error));
  }
  // Windows ends its messages with a full stop and a line break; the game's own lines go on.
  size_t n = strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == '.')) {
    text[--n] = '\0';
  }
  return text;
}

static DWORD attributesOf(const char* path) {
  wchar_t wide[kWidePathChars];
  return toWide(path, wide, kWidePathChars) ? GetFileAttributesW(wide) : INVALID_FILE_ATTRIBUTES;
}

bool isDirectory(const char* path) {
  const DWORD a = attributesOf(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isFileThere(const char* path) {
  const DWORD a = attributesOf(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The absolute form of a path that is there, in UTF-8; false when nothing is (as realpath says
// on POSIX). Windows would make a path of any name, a replay's bare code or a link among them.
bool absolutePath(const char* path, char* absolute) {
  wchar_t wide[kWidePathChars];
  wchar_t full[kWidePathChars];
  if (!toWide(path, wide, kWidePathChars) || GetFileAttributesW(wide) == INVALID_FILE_ATTRIBUTES) {
    return false;
  }
  const DWORD n = GetFullPathNameW(wide, kWidePathChars, full, NULL);
  return n > 0 && n < static_cast<DWORD>(kWidePathChars) &&
         toUtf8(full, absolute, kDesktopPathBytes);
}

static bool isSeparator(char c) {
  return c == '/' || c == '\\';
}

// Makes `dir` and any missing parents.
bool makeDirectories(const char* dir) {
  char path[kDesktopPathBytes];
  if (copyDesktopPath(path, dir) != 0) return false;
  // Past a drive ("C:\") or a share's name ("\\server\share\"): those are never made.
  char* p = path;
  if (isSeparator(p[0]) && isSeparator(p[1])) {
    int parts = 0;
    for (p += 2; *p != '\0' && parts < 2; ++p) {
      if (isSeparator(*p)) ++parts;
    }
  } else if (p[0] != '\0' && p[1] == ':') {
    p += 2;
  }
  for (; *p != '\0'; ++p) {
    if (!isSeparator(*p) || p == path || isSeparator(p[-1])) continue;
    const char kept = *p;
    *p = '\0';
    wchar_t wide[kWidePathChars];
    if (!isDirectory(path) &&
        (!toWide(path, wide, kWidePathChars) || CreateDirectoryW(wide, NULL) == 0) &&
        !isDirectory(path)) {
      return false;
    }
    *p = kept;
  }
  wchar_t wide[kWidePathChars];
  if (isDirectory(path)) return true;
  return toWide(path, wide, kWidePathChars) && CreateDirectoryW(wide, NULL) != 0;
}

namespace {

// The folder the running program lives in, from Windows itself (argv[0] is whatever the caller
// typed), or an empty string.
void programFolder(char* folder) {
  folder[0] = '\0';
  wchar_t path[kWidePathChars];
  const DWORD n = GetModuleFileNameW(NULL, path, kWidePathChars);
  if (n == 0 || n >= static_cast<DWORD>(kWidePathChars)) return;
  wchar_t* slash = wcsrchr(path, L'\\');
  if (slash == NULL) return;
  *slash = L'\0';
  if (!toUtf8(path, folder, kDesktopPathBytes)) folder[0] = '\0';
}

bool isAscii(const wchar_t* text) {
  for (; *text != L'\0'; ++text) {
    if (*text > 0x7e || *text < 0x20) return false;
  }
  return true;
}

// How many folder names a path holds past its start.
int countNames(const wchar_t* path) {
  int names = 0;
  for (const wchar_t* c = path; *c != L'\0'; ++c) {
    if (*c != L'\\' && (c == path || c[-1] == L'\\')) ++names;
  }
  return names;
}

// `to` as seen from `from` (both absolute, with backslashes), or false when they share no start
// (another drive).
bool relativePath(const wchar_t* from, const wchar_t* to, wchar_t* relative) {
  // The end of the last whole folder name that both start with.
  size_t common = 0;
  for (size_t i = 0;; ++i) {
    const bool fromEnds = from[i] == L'\0' || from[i] == L'\\';
    const bool toEnds = to[i] == L'\0' || to[i] == L'\\';
    if (fromEnds && toEnds) {
      common = i;
      if (from[i] == L'\0' || to[i] == L'\0') break;
      continue;
    }
    if (fromEnds || toEnds || towlower(from[i]) != towlower(to[i])) break;
  }
  if (common == 0) return false;
  const int ups = countNames(from + common);
  const wchar_t* down = to + common;
  while (*down == L'\\') ++down;
  if (static_cast<size_t>(ups) * 3 + wcslen(down) + 2 > static_cast<size_t>(kWidePathChars)) {
    return false;
  }
  relative[0] = L'\0';
  for (int u = 0; u < ups; ++u) wcscat(relative, L"..\\");
  wcscat(relative, down);
  if (relative[0] == L'\0') wcscpy(relative, L".");
  return true;
}

// The data folder as classic SDL can open it from the save folder (the working directory): its
// ANSI calls lose letters outside the code page, so the path is made of ASCII only: relative
// where the two folders share their start (a user's name in both), else its short 8.3 form.
bool dataPathForSdl(const char* dataDir, char* forSdl) {
  wchar_t data[kWidePathChars];
  if (!toWide(dataDir, data, kWidePathChars)) return false;
  for (wchar_t* c = data; *c != L'\0'; ++c) {
    if (*c == L'/') *c = L'\\';
  }
  if (isAscii(data)) return toUtf8(data, forSdl, kDesktopPathBytes);
  wchar_t here[kWidePathChars];
  wchar_t relative[kWidePathChars];
  const DWORD n = GetCurrentDirectoryW(kWidePathChars, here);
  if (n > 0 && n < static_cast<DWORD>(kWidePathChars) && relativePath(here, data, relative) &&
      isAscii(relative)) {
    return toUtf8(relative, forSdl, kDesktopPathBytes);
  }
  wchar_t shortPath[kWidePathChars];
  const DWORD s = GetShortPathNameW(data, shortPath, kWidePathChars);
  if (s > 0 && s < static_cast<DWORD>(kWidePathChars) && isAscii(shortPath)) {
    return toUtf8(shortPath, forSdl, kDesktopPathBytes);
  }
  return false;
}

bool handleIsUsable(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h != NULL && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// A window program has no console: started from one, its --help and --version (and what is
// wrong with its command line) are shown there, unless they are already going somewhere.
void useParentConsole() {
  if (handleIsUsable(STD_OUTPUT_HANDLE) && handleIsUsable(STD_ERROR_HANDLE)) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!handleIsUsable(STD_OUTPUT_HANDLE)) freopen("CONOUT$", "w", stdout);
  if (!handleIsUsable(STD_ERROR_HANDLE)) freopen("CONOUT$", "w", stderr);
}

// The game's messages go to velmorine.log in the save folder, unless whoever started it takes
// them in a file or a pipe of its own. It is added to until the folder is this copy's alone: a
// second copy refused there must not wipe the log of the one playing.
void openLog() {
  const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  const DWORD type = h != NULL && h != INVALID_HANDLE_VALUE ? GetFileType(h) : FILE_TYPE_UNKNOWN;
  if (type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE) return;
  wchar_t name[64];
  toWide(kLogFile, name, 64);
  const DWORD n = GetFullPathNameW(name, kWidePathChars, logPath, NULL);
  if (n == 0 || n >= static_cast<DWORD>(kWidePathChars) ||
      _wfreopen(logPath, L"a", stderr) == NULL) {
    logPath[0] = L'\0';
    return;
  }
  setvbuf(stderr, NULL, _IONBF, 0);
  fseek(stderr, 0, SEEK_END);
  logStart = ftell(stderr);
}

void showMessage(const char* text) {
  wchar_t wide[4096];
  if (!toWide(text, wide, 4096)) return;
  MessageBoxW(NULL, wide, kCaption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// A game that ends before its first frame failed to start: its player sees why in a box as
// well as in the log. A dummy video driver (a test, a headless run) has no one to show it to.
void reportFailedStart() {
  if (started || playerTold) return;
  const char* driver = getenv("SDL_VIDEODRIVER");
  if (driver != NULL && strcmp(driver, "dummy") == 0) return;
  if (startFailure[0] != '\0') {
    showMessage(startFailure);
    return;
  }
  if (logPath[0] == L'\0') return;
  fflush(stderr);
  char text[4096];
  size_t got = 0;
  FILE* log = _wfopen(logPath, L"rb");
  if (log != NULL) {
    if (fseek(log, logStart, SEEK_SET) == 0) got = fread(text, 1, sizeof text - 1, log);
    fclose(log);
  }
  text[got] = '\0';
  if (got > 0) showMessage(text);
}

BOOL WINAPI consoleEvent(DWORD event) {
  if (endRequest != NULL) *endRequest = 1;
  // Ctrl+C and Ctrl+Break only ask. A closing console (or the session ending) ends the process
  // as soon as this returns: the game gets the time to store its settings and end by itself.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    Sleep(kEndWaitMs);
  }
  return TRUE;
}

// Logging off or shutting down asks every window first, and the game lets it go on. Once the
// session is really ending, Windows may end the program the moment this returns: the settings
// are stored and every store finished here, on the game's own thread (inside its event pump),
// with the reason shown meanwhile; the game then ends as the quit chord ends it, if it still can.
LRESULT CALLBACK gameWindowMessage(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_QUERYENDSESSION) return TRUE;
  if (message == WM_ENDSESSION) {
    if (w == FALSE) return 0;  // another program kept the session going
    ShutdownBlockReasonCreate(window, L"Velmorine is saving your settings.");
    if (platform.storeNow != NULL) platform.storeNow();
    if (endRequest != NULL) *endRequest = 1;
    ShutdownBlockReasonDestroy(window);
    return 0;
  }
  return CallWindowProcW(sdlWindowProc, window, message, w, l);
}

void watchGameWindow() {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWMInfo(&info) != 1 || info.window == NULL || info.window == gameWindow) return;
  gameWindow = info.window;
  sdlWindowProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(gameWindow, GWLP_WNDPROC));
  if (sdlWindowProc != NULL) {
    SetWindowLongPtrW(gameWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gameWindowMessage));
  }
}

}  // namespace

void startDesktopSystem() {
  useParentConsole();
  atexit(reportFailedStart);
}

void catchEndRequests(volatile sig_atomic_t* requested) {
  endRequest = requested;
  SetConsoleCtrlHandler(consoleEvent, TRUE);
}

// Classic SDL's window is scaled by the desktop itself (scaled_screen.cpp).
void prepareSdlScaling(int) {}

// What earlier runs wrote to the log goes; what this one has said so far (a bad line of
// keys.conf) moves to the start.
void saveFolderClaimed() {
  if (logPath[0] == L'\0' || logStart == 0) return;
  static char said[16384];
  size_t kept = 0;
  FILE* log = _wfopen(logPath, L"rb");
  if (log != NULL) {
    if (fseek(log, logStart, SEEK_SET) == 0) kept = fread(said, 1, sizeof said, log);
    fclose(log);
  }
  if (_chsize(_fileno(stderr), 0) != 0) return;
  fseek(stderr, 0, SEEK_SET);
  logStart = 0;
  if (kept > 0) fwrite(said, 1, kept, stderr);
}

void tellDesktopPlayer(const char* message) {
  const char* driver = getenv("SDL_VIDEODRIVER");
  if (driver != NULL && strcmp(driver, "dummy") == 0) return;
  playerTold = true;
  showMessage(message);
}

void desktopScreenShown() {
  started = true;
  watchGameWindow();
}

// %APPDATA%\Velmorine: the counterpart of the XDG data folder.
SaveDirFound defaultSaveDir(char* saveDir) {
  wchar_t appData[kWidePathChars];
  const DWORD n = GetEnvironmentVariableW(L"APPDATA", appData, kWidePathChars);
  if (n == 0) return kNoSaveHome;
  if (n >= static_cast<DWORD>(kWidePathChars - 16)) return kSaveDirTooLong;
  wcscat(appData, L"\\Velmorine");
  return toUtf8(appData, saveDir, kDesktopPathBytes) ? kSaveDirFound : kSaveDirTooLong;
}

// A Windows desktop always has one.
bool displayReachable() {
  return true;
}

const char* const kNoSaveHomeMessage =
    "no application data folder (%APPDATA%) to keep the saves in; name one with --save-dir";

// Windows keeps the game's data beside the program.
int findInstalledData(const char*, char* dataDir) {
  char folder[kDesktopPathBytes];
  programFolder(folder);
  if (folder[0] == '\0' || !holdsGameData(folder) || copyDesktopPath(dataDir, folder) != 0) {
    cannotStart(
        "cannot find the game's pictures and sounds (image/color.bmp) beside the program in %s; "
        "name their folder with --data-dir",
        folder);
    return 1;
  }
  return 0;
}

bool enterFolder(const char* dir) {
  wchar_t wide[kWidePathChars];
  return toWide(dir, wide, kWidePathChars) && SetCurrentDirectoryW(wide);
}

// Classic SDL opens the data with the ANSI calls; the log goes beside the saves.
int foldersSettled(DesktopOptions& options) {
  if (options.dataDir[0] != '\0') {
    char forSdl[kDesktopPathBytes];
    if (!dataPathForSdl(options.dataDir, forSdl)) {
      cannotStart(
          "cannot name %s in letters SDL can open; move the game to a folder with a plain "
          "name or name one with --data-dir",
          options.dataDir);
      return 1;
    }
    strcpy(options.dataDir, forSdl);
  }
  // Printing what is saved makes nothing, a log neither: its lines go where the player asked.
  if (!options.printsAndEnds) openLog();
  return 0;
}

// Beside the saves in %APPDATA%\Velmorine, where a Windows game keeps what is the player's.
int keyFilePath(char* out, int bytes) {
  char folder[kDesktopPathBytes];
  if (defaultSaveDir(folder) != kSaveDirFound) return 0;
  const int written = snprintf(out, static_cast<size_t>(bytes), "%s\\keys.conf", folder);
  return written > 0 && written < bytes ? 1 : 0;
}
