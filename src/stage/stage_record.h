// The records of the one stage being played, reset at every stage start.
#pragma once

#include <cstdint>

constexpr int kPlayerWords = 50;
constexpr int kStageWorkWords = 512;
constexpr int kItemWords = 500;
constexpr int kGameFrames = 1800;

enum PlayStateValue : std::int32_t {
  kPlayStart = 0,
  kPlayGame = 1,
  kPlayResult = 2,
  kPlayLeave = 10,
};

extern std::int32_t PlayState;
extern std::int32_t StageRunning;
extern std::int32_t StateCounter;
extern std::int32_t WorldNumber;
extern std::int32_t PlayerRecord[kPlayerWords];
extern std::int32_t StageWorkRecord[kStageWorkWords];
extern std::int32_t ItemTable[kItemWords];

inline std::int32_t& symbolShown = PlayerRecord[0];
inline std::int32_t& slideIn = PlayerRecord[1];
inline std::int32_t& score = PlayerRecord[2];
inline std::int32_t& symbol = PlayerRecord[3];
inline std::int32_t& timeLeft = PlayerRecord[8];
inline std::int32_t& debugX = PlayerRecord[30];
inline std::int32_t& debugY = PlayerRecord[31];
inline std::int32_t& roomNumber = StageWorkRecord[3];

void resetStageWorld();
