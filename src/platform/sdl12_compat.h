// What a machine whose SDL 1.2 is sdl12-compat (SDL 1.2 on top of SDL 2) can ask of the SDL 2
// beneath it. POSIX systems only: the SDL 2 library is found by its file name there.
#pragma once

#include <dlfcn.h>
#include <string.h>

// A function of SDL 2 (or of sdl12-compat) by its name, in `library` (a dlopen handle, or
// RTLD_DEFAULT): its address copied into a function pointer without the object-to-function cast
// that older C++ forbids. Returns false when there is none.
template <typename Function>
bool findSymbol(void* library, const char* name, Function& function) {
  void* symbol = dlsym(library, name);
  if (symbol == NULL) return false;
  memcpy(&function, &symbol, sizeof function);
  return true;
}

// sdl12-compat shows the 320x240 screen through an SDL 2 renderer that stretches it over the
// whole window or display (4.5 times on 1080 lines: uneven pixels). Called once the first frame
// is shown, this keeps the renderer to the largest whole factor that fits, centred between black
// borders; with `resizable`, the window may also take any size of at least 320x240. With classic
// SDL 1.2 (no SDL 2 window to be had) it does nothing.
void keepToWholeFactors(int resizable);
