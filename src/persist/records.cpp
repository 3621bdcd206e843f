// Best scores per stage and the replay file written when one is beaten.
#include "persist/records.h"

#include <cstdio>

#include "persist/settings.h"
#include "stage/stage_record.h"

int32_t ReplayBuffer[kReplayWords];

namespace {

const int kStageRecordBase = 8;  // the stages' best scores start at this word of the table

}  // namespace

void storeStageResult(int score) {
  const int index = kStageRecordBase + roomNumber;
  // Nothing sets the room number, but it indexes the settings block: keep it inside the table.
  if (index < 0 || index >= kScoreRecordWords) return;
  // Lower is better; an equal score does not replace the record. A stage finished with no
  // correct answer holds a record nothing can beat, kept on purpose.
  if (scoreRecord[index] > score) {
    scoreRecord[index] = score;
    writeReplayFile();
  }
}

void writeReplayFile() {
  std::snprintf(PathBuffer, sizeof PathBuffer, "replay/%d/replay_data_j%d.dat", WorldNumber,
                roomNumber);
  // Nothing fills the buffer yet, so the file says only that the record was beaten.
  writeFileBytes(PathBuffer, ReplayBuffer, sizeof ReplayBuffer);
}
