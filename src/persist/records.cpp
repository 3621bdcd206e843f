// Best scores per stage, and the replay file: recorded as a record is beaten, read to be watched.
#include "persist/records.h"

#include <errno.h>

#include <cstdio>
#include <cstring>

#include "persist/file_words.h"
#include "persist/settings.h"
#include "platform/files/files.h"
#include "platform/platform.h"

int32_t ReplayBuffer[kReplayWords];

// A replay file is 144000 bytes: one word per button id for every game frame.
typedef char ReplayFileSize[kReplayBytes == 144000 ? 1 : -1];

namespace {

const int kStageRecordBase = 8;  // the stages' best scores start at this word of the table
const int kPositionLowWord = kReplaySpareId;
const int kPositionHighWord = kReplayFrameWords + kReplaySpareId;

// Set on the store thread when a new record's replay could not be stored; told on the game's.
volatile int replayLost = 0;

const char* const kLostReplayMessage =
    "The new record's replay could not be stored, so the record has no replay.";

// The record just earned is stored all the same, and the file left under the replay's name is
// another game's: watched as this record's it would lie, so it goes.
void replayStoreFailed(const char* path, int error) {
  reportFailedStore(path, error);
  removeStoredFile(path);
  if (platform.fileStored != NULL) platform.fileStored(path);
  std::fprintf(stderr, "velmorine: %s\n", kLostReplayMessage);
  replayLost = 1;
}

bool isDiagonal(int id) {
  return id == 1 || id == 3 || id == 5 || id == 7;
}

// Reads exactly `size` bytes from a regular file of exactly that size. Opening does not block
// (a pipe or a device is refused once it is open), and nothing is read past `size`.
int readExactFile(const char* path, void* buffer, std::size_t size, char* why, int whySize) {
  long fileSize = 0;
  const int file = openFileToRead(path, &fileSize);
  if (file == kNotARegularFile) {
    std::snprintf(why, whySize, "not a regular file");
    return -1;
  }
  if (file < 0 && errno == ENOENT) {
    std::snprintf(why, whySize,
                  "there is no such file (a record whose replay could not be stored has none)");
    return -1;
  }
  if (file < 0) {
    std::snprintf(why, whySize, "cannot open it: %s", std::strerror(errno));
    return -1;
  }
  closeFile(file);
  if (fileSize != static_cast<long>(size)) {
    std::snprintf(why, whySize, "wrong size: %ld bytes, a replay holds %ld", fileSize,
                  static_cast<long>(size));
    return -1;
  }
  if (readFileBytes(path, buffer, size) != 0) {
    std::snprintf(why, whySize, "cannot read it in full");
    return -1;
  }
  return 0;
}

// Whether the buffer is a recording this game could have made; says where it is not.
int checkReplayWords(const int32_t* replay, char* why, int whySize) {
  for (int f = 0; f < kReplayFrames; ++f) {
    const int32_t* row = &replay[f * kReplayFrameWords];
    for (int id = 0; id < kReplaySpareId; ++id) {
      if (row[id] != 0 && row[id] != 1) {
        std::snprintf(why, whySize, "frame %d, button %d holds %ld, not 0 or 1", f, id,
                      static_cast<long>(row[id]));
        return -1;
      }
      if (row[id] == 1 && isDiagonal(id)) {
        std::snprintf(why, whySize, "frame %d holds button %d, a diagonal never recorded", f, id);
        return -1;
      }
    }
    if (f > 1 && row[kReplaySpareId] != 0) {
      std::snprintf(why, whySize, "frame %d holds %ld in word %d, which only frames 0 and 1 use", f,
                    static_cast<long>(row[kReplaySpareId]), kReplaySpareId);
      return -1;
    }
  }
  return 0;
}

}  // namespace

int stageRecord(int room) {
  const int index = kStageRecordBase + room;
  return index >= 0 && index < kScoreRecordWords ? scoreRecord[index] : kNoRecordYet;
}

void storeStageResult(int world, int room, int score) {
  const int index = kStageRecordBase + room;
  // Nothing sets the room number, but it indexes the settings block: keep it inside the table.
  if (index < 0 || index >= kScoreRecordWords) return;
  // Lower is better; an equal score does not replace the record. A stage finished with no
  // correct answer holds a record nothing can beat, kept on purpose.
  if (scoreRecord[index] > score) {
    scoreRecord[index] = score;
    writeReplayFile(world, room);
  }
}

void replayFilePath(int world, int room, char* path, int pathSize) {
  std::snprintf(path, pathSize, "replay/%d/replay_data_j%d.dat", world, room);
}

void writeReplayFile(int world, int room) {
  replayFilePath(world, room, PathBuffer, sizeof PathBuffer);
  writeWordFile(PathBuffer, ReplayBuffer, kReplayWords, replayStoreFailed);
}

void tellOfLostReplay() {
  if (replayLost == 0) return;
  replayLost = 0;
  if (platform.tellPlayer != NULL) platform.tellPlayer(kLostReplayMessage);
}

void recordReplayFrame(int frame, const int32_t* held) {
  if (frame < 0 || frame >= kReplayFrames) return;
  int32_t* row = &ReplayBuffer[frame * kReplayFrameWords];
  for (int id = 0; id < kReplaySpareId; ++id) row[id] = held[id] == 1 ? 1 : 0;
}

void recordReplayPosition(uint64_t drawn) {
  ReplayBuffer[kPositionLowWord] = static_cast<int32_t>(static_cast<uint32_t>(drawn));
  ReplayBuffer[kPositionHighWord] = static_cast<int32_t>(static_cast<uint32_t>(drawn >> 32));
}

const int32_t* replayFrame(int frame) {
  if (frame < 0) frame = 0;
  if (frame >= kReplayFrames) frame = kReplayFrames - 1;
  return &ReplayBuffer[frame * kReplayFrameWords];
}

uint64_t replayPosition() {
  const uint64_t low = static_cast<uint32_t>(ReplayBuffer[kPositionLowWord]);
  const uint64_t high = static_cast<uint32_t>(ReplayBuffer[kPositionHighWord]);
  return (high << 32) | low;
}

int readReplayFile(const char* path, char* why, int whySize) {
  return readReplayFileInto(path, ReplayBuffer, why, whySize);
}

int readReplayFileInto(const char* path, int32_t* replay, char* why, int whySize) {
  const int bytes = kReplayWords * static_cast<int>(sizeof *replay);
  if (readExactFile(path, replay, bytes, why, whySize) == 0) {
    wordsFromFileOrder(replay, kReplayWords);
    if (checkReplayWords(replay, why, whySize) == 0) return 0;
  }
  std::memset(replay, 0, bytes);
  return -1;
}
