// The stage scene: one timed symbol game from its start frames to the result screen.
#pragma once

// The result on show stored as leaving it by the quit would store it (its record check, the
// stage-end saves and the settings), while the game goes on: for a machine that may be stopped
// without a word (a browser tab hidden on a phone and then dropped, a session logging off).
// Stored again by the decide or the quit, it stays the same: an equal score does not replace the
// record. Returns 1 if there was a result to store.
int storeShownResult();

// Runs the whole scene: stage start, the frame loop while StageRunning is 1, stage end.
void stageScene();
