// Best scores per stage and the replay file written when one is beaten.
#pragma once

#include <stdint.h>

// The replay file: the buttons of one game, frame by frame, and where the random sequence stood
// as its stage started. 36000 little-endian 32-bit words, no header:
//   word 20 * f + id, for game frame f (0-1799) and button id 0-18: 1 when that id was held as
//     frame f's game step read the buttons, else 0. The diagonals (ids 1, 3, 5, 7) are never
//     held: the controls report them as their two neighbours.
//   word 19 (frame 0, id 19) and word 39 (frame 1, id 19): the low and the high 32 bits of the
//     count of random numbers drawn since the program started, taken at the stage start. No
//     button has id 19; its words in frames 2-1799 are 0.
const int kReplayFrames = 1800;
const int kReplayFrameWords = 20;
const int kReplayWords = kReplayFrames * kReplayFrameWords;
const int kReplayBytes = kReplayWords * 4;
const int kReplaySpareId = 19;

extern int32_t ReplayBuffer[kReplayWords];

// A stage's record as the settings hold it: the score a game must beat, kNoRecordYet (settings.h)
// until one has.
int stageRecord(int room);

// The stage of world `world`, room `room` ended with `score`: a lower score than its record
// replaces the record and writes the replay file.
void storeStageResult(int world, int room, int score);
// The replay file's path of world `world`, room `room`: "replay/<world>/replay_data_j<room>.dat".
void replayFilePath(int world, int room, char* path, int pathSize);
// "replay/<world>/replay_data_j<room>.dat" from the buffer. If it cannot be stored, the file
// under that name (an older record's game) is removed and the player told on stderr at once.
void writeReplayFile(int world, int room);
// On the game's own thread, once a frame and at the end: shows the player a replay that could
// not be stored, where the machine has a window for it (Platform::tellPlayer).
void tellOfLostReplay();

// Recording: the held ids (kReplayFrameWords of them) that game frame `frame` read, and the
// random sequence's position as the stage started.
void recordReplayFrame(int frame, const int32_t* held);
void recordReplayPosition(uint64_t drawn);

// Playing back: game frame `frame`'s words as recorded, and the position.
const int32_t* replayFrame(int frame);
uint64_t replayPosition();

// Reads a replay file into the buffer and checks that it is a recording: a regular file of
// exactly kReplayBytes whose words follow the layout above. Returns 0, or -1 with a one-line
// reason in `why` and the buffer cleared.
int readReplayFile(const char* path, char* why, int whySize);
// The same into `replay` (kReplayWords words) instead, the buffer left as it is: for a game
// that plays meanwhile.
int readReplayFileInto(const char* path, int32_t* replay, char* why, int whySize);
