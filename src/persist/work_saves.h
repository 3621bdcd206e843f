// The two work-save files written at a new game and at every stage end; nothing reads them.
#pragma once

// The new-game content, split so the title can set its settings words between fill and write.
void fillNewGameWorkBlock();
void writeNewGameWorkFiles();
void writeNewGameSaves();
void writeStageSaves();
