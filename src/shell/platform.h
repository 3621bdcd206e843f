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
  // At the very end of systemKeys; returning non-zero ends the scene (the hook sets SceneId).
  int (*frameEnded)();
  // Hands the device back to its menu program; returns only if that failed or is not wanted.
  void (*relaunchMenu)();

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
};

extern Platform platform;

// The platform this build runs on by itself (desktop or handheld); installed by main().
void useNativePlatform();

// The joystick that input opened (device 0), or none; the platforms read buttons from it.
SDL_Joystick* joystickHandle();
