// What the OpenDingux platform shows beyond the seam, so that its key table, its folders and its
// pause can be tried on any machine.
#pragma once

// The built-in buttons as the gcw0 family's firmware sends them (keys), each bound to the game's
// button of the same letter: A Left Ctrl, B Left Alt, X Left Shift, Y Space, L Tab,
// R Backspace, Start Return, Select Escape, the d-pad the arrows.
struct KeyBinding;
extern const KeyBinding kOpenDinguxKeys[];
extern const int kOpenDinguxKeyCount;

// The power slider's Home key: it pauses, and no button may take it.
int openDinguxOwnKey(int key);

// The folder the game keeps its saves and keys.conf in: $HOME/.velmorine (the package itself is
// a read-only image). Written to `dir`; returns 0, or -1 when there is no usable $HOME.
int openDinguxSaveDir(char* dir, int size);

// 1 while the game is paused by the Home key.
int openDinguxPaused();

// Where the game's 320x240 screen goes on a framebuffer of width x height: the largest whole
// factor that fits there (1 on a 320x240 screen, 2 on a 640x480 one; 0 when not even the game's
// own size does), and the top left corner that centres it.
struct OpenDinguxPlacement {
  int factor;
  int left;
  int top;
};
OpenDinguxPlacement openDinguxPlacement(int width, int height);
