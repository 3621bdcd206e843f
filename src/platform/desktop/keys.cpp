// The desktop's keys for the handheld's buttons: the defaults, and the player's own from
// keys.conf in the config folder (read as every machine with keys reads it, key_file.cpp).
#include <SDL.h>

#include "platform/desktop/desktop.h"
#include "platform/key_file.h"

void useDefaultKeys() {
  bindKeys(kKeyboardKeys, kKeyboardKeyCount);
}

int desktopOwnKey(int key) {
  return key == SDLK_ESCAPE || key == SDLK_p || key == SDLK_m || key == SDLK_F11 ? 1 : 0;
}

int readKeyFile(const char* path) {
  return readKeyFile(path, desktopOwnKey);
}
