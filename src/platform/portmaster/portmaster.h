// What the PortMaster platform shows beyond the seam, so that its buttons and quit chords can be
// tried on any machine.
#pragma once

// The number of buttons of SDL 2's game controller, in its order (a, b, x, y, back, guide,
// start, left stick, right stick, left shoulder, right shoulder, d-pad up, down, left, right),
// which sdl12-compat hands on as joystick 0's buttons.
const int kControllerButtons = 15;

// The game's raw button for a game controller button, or -1. PortMaster's mapping names the
// buttons by where they sit, as on an Xbox pad (a at the bottom, b on the right, x on the left,
// y at the top), while these handhelds print the letters the other way round (A on the right,
// B at the bottom, X at the top, Y on the left): each button is taken by the letter printed on it.
int portmasterButtonOfController(int button);

// Whether the raw buttons held (kRawButtons entries, 1 held) end the game: Start+Select, as
// PortMaster's ports quit, or the game's own Start+L+R.
int portmasterQuitChord(const int* held);
