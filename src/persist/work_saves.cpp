// The two work-save files written at a new game and at every stage end; nothing reads them.
#include "persist/work_saves.h"

#include <cstring>

#include "persist/settings.h"
#include "stage/stage_record.h"

namespace {

const char* const kWorkSave = "save/work.sav";
const char* const kItemSave = "save/item_wk.sav";

}  // namespace

void fillNewGameWorkBlock() {
  clearWorkBlock();
  WorkBlock[0] = 256;
  WorkBlock[1] = 48;
  WorkBlock[2] = gameMode == 1 ? 2 : 1;
  WorkBlock[3] = startStage;
  WorkBlock[4] = 0;
  WorkBlock[5] = 3;
  WorkBlock[6] = 3;
}

void writeNewGameWorkFiles() {
  saveWorkBlock(kWorkSave);
  clearWorkBlock();
  saveWorkBlock(kItemSave);
}

void writeNewGameSaves() {
  fillNewGameWorkBlock();
  writeNewGameWorkFiles();
}

void writeStageSaves() {
  saveSettings(kSettingsFile);
  clearWorkBlock();
  // Word 3 is the room number and stays as it is.
  StageWorkRecord[0] = PlayerRecord[0];
  StageWorkRecord[1] = PlayerRecord[1];
  StageWorkRecord[2] = WorldNumber;
  StageWorkRecord[4] = PlayerRecord[3];
  StageWorkRecord[5] = PlayerRecord[8];
  std::memcpy(WorkBlock, StageWorkRecord, sizeof StageWorkRecord);
  saveWorkBlock(kWorkSave);
  clearWorkBlock();
  std::memcpy(WorkBlock, ItemTable, sizeof ItemTable);
  saveWorkBlock(kItemSave);
}
