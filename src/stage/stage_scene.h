// The stage scene: one timed symbol game from its start frames to the result screen.
#pragma once

// Runs the whole scene: stage start, the frame loop while StageRunning is 1, stage end.
void stageScene();
