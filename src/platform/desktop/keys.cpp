// The desktop's keys for the handheld's buttons: the defaults, and the player's own from
// keys.conf in the config folder (read as every machine with keys reads it, key_file.cpp).
#include <SDL.h>

#include "platform/desktop/desktop.h"
#include "platform/key_file.h"

namespace {

// Arrows are the stick (two at once make a diagonal); the keypad has the diagonals too.
const KeyBinding kDefaultKeys[] = {
    {SDLK_UP, 0},     {SDLK_LEFT, 2},      {SDLK_DOWN, 4},      {SDLK_RIGHT, 6},
    {SDLK_KP8, 0},    {SDLK_KP7, 1},       {SDLK_KP4, 2},       {SDLK_KP1, 3},
    {SDLK_KP2, 4},    {SDLK_KP3, 5},       {SDLK_KP6, 6},       {SDLK_KP9, 7},
    {SDLK_RETURN, 8}, {SDLK_KP_ENTER, 8},  {SDLK_BACKSPACE, 9}, {SDLK_l, 10},
    {SDLK_r, 11},     {SDLK_a, 12},        {SDLK_b, 13},        {SDLK_x, 14},
    {SDLK_y, 15},     {SDLK_PLUS, 16},     {SDLK_EQUALS, 16},   {SDLK_KP_PLUS, 16},
    {SDLK_MINUS, 17}, {SDLK_KP_MINUS, 17}, {SDLK_c, 18}};
const int kDefaultKeyCount = sizeof kDefaultKeys / sizeof kDefaultKeys[0];

}  // namespace

void useDefaultKeys() {
  bindKeys(kDefaultKeys, kDefaultKeyCount);
}

int desktopOwnKey(int key) {
  return key == SDLK_ESCAPE || key == SDLK_p || key == SDLK_m || key == SDLK_F11 ? 1 : 0;
}

int readKeyFile(const char* path) {
  return readKeyFile(path, desktopOwnKey);
}
