// Plays Windows ending the session at the game: asks the game's window whether the session may
// end (WM_QUERYENDSESSION), tells it that it does (WM_ENDSESSION), and then ends the game's
// process at once, as Windows may the moment the window has answered. Prints what the window
// answered. Built and run under wine by tools/windows/check.sh.
//   end_session.exe   (the game's window, titled "Velmorine")
#include <windows.h>

#include <cstdio>

int main() {
  HWND window = FindWindowW(nullptr, L"Velmorine");
  if (window == nullptr) window = FindWindowW(nullptr, L"Velmorine (paused)");
  if (window == nullptr) {
    std::printf("no game window\n");
    return 2;
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  const HANDLE game = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  DWORD_PTR answer = 0;
  if (!SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 30000,
                           &answer)) {
    std::printf("no answer to the question\n");
    return 2;
  }
  std::printf("may end: %s\n", answer != FALSE ? "yes" : "no");
  if (answer == FALSE) return 1;
  if (!SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 30000,
                           &answer)) {
    std::printf("no answer to the end\n");
    return 2;
  }
  TerminateProcess(game, 0);
  WaitForSingleObject(game, 10000);
  std::printf("ended\n");
  return 0;
}
