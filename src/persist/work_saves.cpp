// The two work-save files written at a new game and at every stage end; nothing reads them.
#include "persist/work_saves.h"

#include <cstring>

#include "persist/settings.h"

namespace {

const char* const kWorkSave = "save/work.sav";
const char* const kItemSave = "save/item_wk.sav";

std::size_t blockBytes(int words) {
  if (words < 0) words = 0;
  if (words > kBlockWords) words = kBlockWords;
  return static_cast<std::size_t>(words) * sizeof WorkBlock[0];
}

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

void storeWorkSaves(const int32_t* stageWork, int stageWords, const int32_t* items, int itemWords) {
  clearWorkBlock();
  std::memcpy(WorkBlock, stageWork, blockBytes(stageWords));
  saveWorkBlock(kWorkSave);
  clearWorkBlock();
  std::memcpy(WorkBlock, items, blockBytes(itemWords));
  saveWorkBlock(kItemSave);
}
