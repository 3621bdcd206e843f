// Music and effects through SDL_mixer: ids, channel ownership and the shared volume.
#include "shell/sound.h"

#include <SDL.h>

#include <cstring>

#include "persist/settings.h"
#include "platform/platform.h"

int32_t soundOn = 0;
BgmEntry BgmTable[kSoundIds];
Mix_Chunk* SeTable[kSoundIds];
int32_t ChannelOwner[kMixChannels];
int32_t musicVolume = 128;
int32_t effectsVolume = 128;

namespace {

#ifdef VELMORINE_DEVICE
// The handheld mixes straight to its sound chip: the smallest buffer keeps effects on the beat.
const int kMixBufferFrames = 128;
#else
// A desktop sound server (PulseAudio, PipeWire) underruns on 128 frames; 1024 frames is 23 ms,
// still under two frames of the game's 16 ms pace.
const int kMixBufferFrames = 1024;
#endif

int32_t muted = 0;

// Sounds still on their way to the machine, by id (the path as the game names it; empty for
// none), loaded once they arrive; and the music asked for meanwhile, which then starts.
const int kComingPathBytes = 64;
char comingBgm[kSoundIds][kComingPathBytes];
char comingSe[kSoundIds][kComingPathBytes];
int comingCount = 0;
int wantedBgm = -1;

// Whether the machine is still fetching the file of `path`; a path too long to keep is not
// waited for.
bool stillComing(const char* path) {
  return platform.dataComing != NULL && std::strlen(path) < static_cast<size_t>(kComingPathBytes) &&
         platform.dataComing(dataPath(path)) != 0;
}

void expect(char* coming, const char* path) {
  if (coming[0] == '\0') ++comingCount;
  std::strcpy(coming, path);
}

// Whether the sound kept in `coming` has arrived; it is then no longer expected, and its path
// is copied to `path` to be loaded.
bool arrived(char* coming, char* path) {
  if (coming[0] == '\0' || stillComing(coming)) return false;
  std::strcpy(path, coming);
  coming[0] = '\0';
  --comingCount;
  return true;
}

bool validId(int id) {
  return id >= 0 && id < kSoundIds;
}

// The volume the mixer is given: the set one, or none while muted.
int heard(int v) {
  return muted == 1 ? 0 : v;
}

void applyVolumes() {
  if (platform.effectVolume != NULL) {
    platform.effectVolume(-1, heard(effectsVolume));
  } else {
    for (int i = 0; i < kSoundIds; ++i) {
      if (SeTable[i] != NULL) Mix_VolumeChunk(SeTable[i], heard(effectsVolume));
    }
  }
  Mix_VolumeMusic(heard(musicVolume));
}

// The effect's own volume where the mixer has one; else the volume of the channel it plays on.
void setEffectVolume(Mix_Chunk* chunk, int channel, int v) {
  if (platform.effectVolume != NULL) {
    platform.effectVolume(channel, v);
  } else {
    Mix_VolumeChunk(chunk, v);
  }
}

}  // namespace

void openSound() {
  musicVolume = 128;
  effectsVolume = 128;
  Mix_VolumeMusic(128);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) return;
  soundOn = Mix_OpenAudio(44100, AUDIO_S16LSB, 2, kMixBufferFrames) == 0 ? 1 : 0;
  for (int i = 0; i < kSoundIds; ++i) {
    BgmTable[i].music = NULL;
    BgmTable[i].loops = 0;
    SeTable[i] = NULL;
    comingBgm[i][0] = '\0';
    comingSe[i][0] = '\0';
  }
  comingCount = 0;
  wantedBgm = -1;
  for (int c = 0; c < kMixChannels; ++c) ChannelOwner[c] = -1;
}

void closeSound() {
  for (int i = 0; i < kSoundIds; ++i) {
    if (BgmTable[i].music != NULL) Mix_FreeMusic(BgmTable[i].music);
    BgmTable[i].music = NULL;
    if (SeTable[i] != NULL) Mix_FreeChunk(SeTable[i]);
    SeTable[i] = NULL;
  }
  Mix_CloseAudio();
}

void loadBgm(int id, const char* path, int loops) {
  if (!validId(id) || BgmTable[id].music != NULL) return;
  BgmTable[id].loops = loops;
  if (stillComing(path)) {
    expect(comingBgm[id], path);
    return;
  }
  const char* file = dataPath(path);
  // SDL_mixer would wait forever on a FIFO in the file's place.
  BgmTable[id].music = isRegularFile(file) ? Mix_LoadMUS(file) : NULL;
}

void loadSe(int id, const char* path) {
  if (!validId(id)) return;
  if (stillComing(path)) {
    expect(comingSe[id], path);
    return;
  }
  const char* file = dataPath(path);
  SeTable[id] = isRegularFile(file) ? Mix_LoadWAV_RW(SDL_RWFromFile(file, "rb"), 1) : NULL;
  // One missing effect silences the whole game, music included.
  if (SeTable[id] == NULL) soundOn = 0;
}

void playBgm(int id) {
  // Music still coming starts as it arrives.
  if (validId(id) && comingBgm[id][0] != '\0') wantedBgm = id;
  if (!validId(id) || BgmTable[id].music == NULL || soundOn == 0) return;
  Mix_PlayMusic(BgmTable[id].music, BgmTable[id].loops);
  Mix_VolumeMusic(heard(musicVolume));
}

void stopBgm(int id) {
  if (validId(id) && comingBgm[id][0] != '\0') wantedBgm = -1;
  // The id only has to name loaded music; whatever is playing stops.
  if (soundOn == 1 && validId(id) && BgmTable[id].music != NULL) Mix_HaltMusic();
}

void takeArrivedSounds() {
  if (comingCount == 0) return;
  char path[kComingPathBytes];
  for (int id = 0; id < kSoundIds; ++id) {
    if (arrived(comingSe[id], path)) loadSe(id, path);
    if (arrived(comingBgm[id], path)) {
      loadBgm(id, path, BgmTable[id].loops);
      if (wantedBgm == id) {
        wantedBgm = -1;
        playBgm(id);
      }
    }
  }
}

void playSe(int id) {
  if (soundOn == 0 || !validId(id) || SeTable[id] == NULL) return;
  // An effect never plays twice at once: starting it again cuts the earlier instance.
  for (int c = 0; c < kMixChannels; ++c) {
    if (ChannelOwner[c] == id) {
      Mix_HaltChannel(c);
      ChannelOwner[c] = -1;
    }
  }
  // Channels are given back only here and by stopAllSe, not when an effect ends by itself.
  for (int c = 0; c < kMixChannels; ++c) {
    if (ChannelOwner[c] != -1) continue;
    Mix_PlayChannelTimed(c, SeTable[id], 0, -1);
    setEffectVolume(SeTable[id], c, heard(effectsVolume));
    ChannelOwner[c] = id;
    return;
  }
}

void stopAllSe() {
  for (int c = 0; c < kMixChannels; ++c) ChannelOwner[c] = -1;
  Mix_HaltChannel(-1);
}

void setVolume(int v) {
  musicVolume = v;
  effectsVolume = v;
  applyVolumes();
}

void followMute() {
  const int32_t want = platform.soundMuted != NULL && platform.soundMuted() != 0 ? 1 : 0;
  if (want == muted) return;
  muted = want;
  applyVolumes();
}

int soundMutedNow() {
  return muted;
}
