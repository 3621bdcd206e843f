// The SDL 2 window beneath sdl12-compat, reached by name: the game is built against SDL 1.2's
// headers only, and classic SDL 1.2 has no such window.
#include "platform/sdl12_compat.h"

#include <dlfcn.h>

void keepToWholeFactors(int resizable) {
  typedef void* (*GetWindow)();
  typedef void* (*GetRenderer)(void*);
  typedef int (*SetIntegerScale)(void*, int);
  typedef void (*SetResizable)(void*, int);
  typedef void (*SetMinimumSize)(void*, int, int);
  GetWindow getWindow = NULL;
  GetRenderer getRenderer = NULL;
  SetIntegerScale setIntegerScale = NULL;
  SetResizable setResizable = NULL;
  SetMinimumSize setMinimumSize = NULL;
  if (!findSymbol(RTLD_DEFAULT, "SDL12COMPAT_GetWindow", getWindow)) return;
  void* sdl2 = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (sdl2 == NULL) return;
  void* window = getWindow();
  if (window != NULL && findSymbol(sdl2, "SDL_GetRenderer", getRenderer) &&
      findSymbol(sdl2, "SDL_RenderSetIntegerScale", setIntegerScale)) {
    void* renderer = getRenderer(window);
    if (renderer != NULL) setIntegerScale(renderer, 1);
  }
  if (resizable && window != NULL && findSymbol(sdl2, "SDL_SetWindowResizable", setResizable) &&
      findSymbol(sdl2, "SDL_SetWindowMinimumSize", setMinimumSize)) {
    setMinimumSize(window, 320, 240);
    setResizable(window, 1);
  }
  dlclose(sdl2);
}
