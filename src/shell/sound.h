// Music and effects by id, the mixer's channels and the volume.
#pragma once

#include <SDL_mixer.h>

#include <cstdint>

constexpr int kSoundIds = 32;
constexpr int kMixChannels = 8;
constexpr int kBgmCount = 7;
constexpr int kSeCount = 9;

struct BgmEntry {
  Mix_Music* music;
  std::int32_t loops;
};

extern std::int32_t soundOn;
extern BgmEntry BgmTable[kSoundIds];
extern Mix_Chunk* SeTable[kSoundIds];
extern std::int32_t ChannelOwner[kMixChannels];
extern std::int32_t musicVolume;
extern std::int32_t effectsVolume;

// Effect ids with a fixed use.
constexpr int kSeTimeUp = 0;
constexpr int kSeLanding = 2;
constexpr int kSeSelect = 5;

void openSound();
void closeSound();
void loadBgm(int id, const char* path, int loops);
void loadSe(int id, const char* path);
void playBgm(int id);
void stopBgm(int id);
void playSe(int id);
void stopAllSe();
void setVolume(int v);
