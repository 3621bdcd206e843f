// The two work-save files written at a new game and at every stage end; nothing reads them.
#pragma once

#include <stdint.h>

// The new-game content, split so the title can set its settings words between fill and write.
void fillNewGameWorkBlock();
void writeNewGameWorkFiles();
void writeNewGameSaves();
// The stage's two records into "save/work.sav" and "save/item_wk.sav", each through the work block
// (at most a block's worth of words; the rest of the block cleared).
void storeWorkSaves(const int32_t* stageWork, int stageWords, const int32_t* items, int itemWords);
