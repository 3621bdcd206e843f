// The stage's records and the reset that every stage start performs.
#include "stage/stage_record.h"

#include <cstring>

#include "persist/records.h"
#include "persist/settings.h"
#include "persist/work_saves.h"
#include "stage/display/sprites.h"

// A replay holds one frame of buttons for every game frame.
typedef char ReplayCoversTheGame[kReplayFrames == kGameFrames ? 1 : -1];

int32_t PlayState = 0;
int32_t StageRunning = 0;
int32_t StateCounter = 0;
int32_t WorldNumber = 0;
int32_t replayPlayback = 0;
int32_t PlayerRecord[kPlayerWords];
int32_t StageWorkRecord[kStageWorkWords];
int32_t ItemTable[kItemWords];

// Named words of the player and stage work records.
int32_t& symbolShown = PlayerRecord[0];
int32_t& slideIn = PlayerRecord[1];
int32_t& score = PlayerRecord[2];
int32_t& symbol = PlayerRecord[3];
int32_t& timeLeft = PlayerRecord[8];
int32_t& debugX = PlayerRecord[30];
int32_t& debugY = PlayerRecord[31];
int32_t& roomNumber = StageWorkRecord[3];

void resetStageWorld() {
  StageRunning = 1;
  PlayState = kPlayStart;
  WorldNumber = 0;
  StateCounter = 0;
  std::memset(PlayerRecord, 0, sizeof PlayerRecord);
  clearSpritePools();
  std::memset(ItemTable, 0, sizeof ItemTable);
  std::memset(StageWorkRecord, 0, sizeof StageWorkRecord);
  // A replay being watched lives in the buffer; any other stage records into it afresh.
  if (replayPlayback == 0) std::memset(ReplayBuffer, 0, sizeof ReplayBuffer);
  std::memset(PathBuffer, 0, sizeof PathBuffer);
  // The work block is cleared on both sides of the player's start values, and the words just
  // cleared are cleared again; kept on purpose, it is the stage start's own order.
  clearWorkBlock();
  timeLeft = kGameFrames;
  symbolShown = 0;
  slideIn = 0;
  score = 0;
  clearWorkBlock();
}

void writeStageSaves() {
  saveSettings(kSettingsFile);
  // Word 3 is the room number and stays as it is.
  StageWorkRecord[0] = PlayerRecord[0];
  StageWorkRecord[1] = PlayerRecord[1];
  StageWorkRecord[2] = WorldNumber;
  StageWorkRecord[4] = PlayerRecord[3];
  StageWorkRecord[5] = PlayerRecord[8];
  storeWorkSaves(StageWorkRecord, kStageWorkWords, ItemTable, kItemWords);
}
