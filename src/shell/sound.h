// Music and effects by id, the mixer's channels and the volume.
#pragma once

#include <SDL_mixer.h>
#include <stdint.h>

const int kSoundIds = 32;
const int kMixChannels = 8;
const int kBgmCount = 7;
const int kSeCount = 9;

struct BgmEntry {
  Mix_Music* music;
  int32_t loops;
};

extern int32_t soundOn;
extern BgmEntry BgmTable[kSoundIds];
extern Mix_Chunk* SeTable[kSoundIds];
extern int32_t ChannelOwner[kMixChannels];
extern int32_t musicVolume;
extern int32_t effectsVolume;

// Effect ids with a fixed use.
const int kSeTimeUp = 0;
const int kSeLanding = 2;
const int kSeSelect = 5;

void openSound();
void closeSound();
void loadBgm(int id, const char* path, int loops);
void loadSe(int id, const char* path);
void playBgm(int id);
void stopBgm(int id);
void playSe(int id);
void stopAllSe();
void setVolume(int v);
// Once a frame: loads the sounds that have arrived since the machine said they were still
// coming (Platform::dataComing), and starts the music asked for meanwhile.
void takeArrivedSounds();
// Once a frame: silences the mixer while the player has the sound muted (the platform says so)
// and gives it back the volumes when not; musicVolume and effectsVolume stay as they are.
void followMute();
// 1 while the mixer is held silent by a mute.
int soundMutedNow();
