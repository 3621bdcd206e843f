// What a machine whose SDL 1.2 is sdl12-compat (SDL 1.2 on top of SDL 2) can ask of the SDL 2
// beneath it. POSIX systems only: the SDL 2 library is found by its file name there.
#pragma once

// sdl12-compat shows the 320x240 screen through an SDL 2 renderer that stretches it over the
// whole window or display (4.5 times on 1080 lines: uneven pixels). Called once the first frame
// is shown, this keeps the renderer to the largest whole factor that fits, centred between black
// borders; with `resizable`, the window may also take any size of at least 320x240. With classic
// SDL 1.2 (no SDL 2 window to be had) it does nothing.
void keepToWholeFactors(int resizable);
