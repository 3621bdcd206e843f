// A replay as the text of a link: compact, versioned and checked, so that a record-setting game
// can travel in a chat message and play the same on every machine.
//
// The code is base64url (no padding) of:
//   byte 0       the version, 1
//   bytes 1, 2   the world and the room the game was played in
//   bytes 3-10   the random sequence's position as the stage started (little-endian)
//   bytes 11-14  CRC-32 of the whole 144000-byte replay file (little-endian)
//   bytes 15-    deflate-raw of the changes: for each game frame whose held buttons differ from
//                the frame before (frame 0 from none), the frames since the last change (0 for
//                a first change on frame 0) and the buttons that changed, each as an unsigned
//                LEB128 number; the buttons are bits in the order right, B, X, Y, up, left,
//                down, Start, Select, L, R, A, volume up, volume down, click.
// A link is any address followed by "#r=" and the code; the bare code stands for it too.
#pragma once

#include <stdint.h>

// The longest code read; a longer one is refused unread.
const int kReplayCodeMaxChars = 8192;

// The code of the replay in ReplayBuffer, played in world `world`, room `room`, into `code`
// with its ending NUL. Returns its length, or -1 when it does not fit in `codeSize` bytes.
int encodeReplayCode(int world, int room, char* code, int codeSize);
// The same of a replay's words held elsewhere (kReplayWords of them, in the buffer's order).
int encodeReplayCodeOf(const int32_t* replay, int world, int room, char* code, int codeSize);

// Reads a link or a bare code into ReplayBuffer, and its world and room; white space around it
// is no part of it. Returns 0, or -1 with what is wrong in `why` ("it is cut short", an address
// without "#r=", ...) and the buffer cleared.
int decodeReplayLink(const char* text, int* world, int* room, char* why, int whySize);

// Whether `text` is meant as a link or a code rather than a file's name: it holds "#r=" or is
// an address ("://"), or it is 20 or more characters of base64url alone, white space around it
// aside.
int looksLikeReplayLink(const char* text);
