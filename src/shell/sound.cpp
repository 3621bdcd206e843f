// Music and effects through SDL_mixer: ids, channel ownership and the shared volume.
#include "shell/sound.h"

#include <SDL.h>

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
  }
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
  const char* file = dataPath(path);
  // SDL_mixer would wait forever on a FIFO in the file's place.
  BgmTable[id].music = isRegularFile(file) ? Mix_LoadMUS(file) : NULL;
  BgmTable[id].loops = loops;
}

void loadSe(int id, const char* path) {
  if (!validId(id)) return;
  const char* file = dataPath(path);
  SeTable[id] = isRegularFile(file) ? Mix_LoadWAV_RW(SDL_RWFromFile(file, "rb"), 1) : NULL;
  // One missing effect silences the whole game, music included.
  if (SeTable[id] == NULL) soundOn = 0;
}

void playBgm(int id) {
  if (!validId(id) || BgmTable[id].music == NULL || soundOn == 0) return;
  Mix_PlayMusic(BgmTable[id].music, BgmTable[id].loops);
  Mix_VolumeMusic(heard(musicVolume));
}

void stopBgm(int id) {
  // The id only has to name loaded music; whatever is playing stops.
  if (soundOn == 1 && validId(id) && BgmTable[id].music != NULL) Mix_HaltMusic();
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
