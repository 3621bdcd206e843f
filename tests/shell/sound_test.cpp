// Music and effects through the real mixer on SDL's dummy audio driver: channel ownership,
// music ids, missing files and the volume.
#include "shell/sound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "platform/platform.h"
#include "support/game_dir.h"

namespace {

constexpr const char* kEffects[] = {"atk1",   "damage", "l1",   "landing", "msg",
                                    "select", "sw",     "jump", "puwa"};

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(0), 0);
    // Long effects (5 s) so that nothing ends by itself while a test looks at it.
    dir_.writeAllEffects(44100 * 5);
    for (int i = 1; i <= 7; ++i) dir_.writeOgg("sound/bgm/0" + std::to_string(i) + ".ogg", 44100);
    openSound();
    ASSERT_EQ(soundOn, 1) << Mix_GetError();
  }
  void TearDown() override {
    closeSound();
    SDL_Quit();
  }

  static void loadAll() {
    for (int i = 0; i < kBgmCount; ++i) {
      loadBgm(i, ("sound/bgm/0" + std::to_string(i + 1) + ".ogg").c_str(), -1);
    }
    for (int i = 0; i < kSeCount; ++i)
      loadSe(i, (std::string("sound/se/") + kEffects[i] + ".wav").c_str());
  }

  GameDir dir_;
};

}  // namespace

TEST_F(SoundTest, AnEffectNeverPlaysTwiceAtOnce) {
  loadAll();
  ASSERT_EQ(soundOn, 1);
  playSe(5);
  EXPECT_EQ(ChannelOwner[0], 5);
  EXPECT_EQ(Mix_Playing(0), 1);
  playSe(3);
  EXPECT_EQ(ChannelOwner[1], 3);
  // The second play cuts the first and takes the lowest free channel: the one just freed.
  playSe(5);
  EXPECT_EQ(ChannelOwner[0], 5);
  EXPECT_EQ(ChannelOwner[1], 3);
  EXPECT_EQ(ChannelOwner[2], -1);
  EXPECT_EQ(Mix_Playing(-1), 2);
}

TEST_F(SoundTest, RestartTakesALowerFreeChannelFirst) {
  loadAll();
  playSe(1);  // channel 0
  playSe(2);  // channel 1
  stopAllSe();
  playSe(4);  // channel 0
  playSe(2);  // channel 1
  playSe(4);  // frees 0 and takes it again
  EXPECT_EQ(ChannelOwner[0], 4);
  EXPECT_EQ(ChannelOwner[1], 2);
}

TEST_F(SoundTest, NinthEffectFindsNoChannelUntilStopAll) {
  loadAll();
  for (int id = 0; id < 8; ++id) playSe(id);
  for (int c = 0; c < kMixChannels; ++c) EXPECT_EQ(ChannelOwner[c], c);
  playSe(8);
  for (int c = 0; c < kMixChannels; ++c) EXPECT_EQ(ChannelOwner[c], c) << "nothing changes";
  EXPECT_EQ(Mix_Playing(-1), 8);
  stopAllSe();
  EXPECT_EQ(Mix_Playing(-1), 0);
  for (int c = 0; c < kMixChannels; ++c) EXPECT_EQ(ChannelOwner[c], -1);
  playSe(8);
  EXPECT_EQ(ChannelOwner[0], 8);
}

TEST_F(SoundTest, AnEndedEffectKeepsItsChannel) {
  dir_.writeWav("sound/se/select.wav", 100);  // about 2 ms
  loadAll();
  playSe(5);
  SDL_Delay(300);
  EXPECT_EQ(Mix_Playing(0), 0);
  EXPECT_EQ(ChannelOwner[0], 5);
  playSe(2);
  EXPECT_EQ(ChannelOwner[1], 2);
}

TEST_F(SoundTest, MusicByIdAndStopOfAnyLoadedId) {
  loadAll();
  playBgm(1);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  stopBgm(0);  // names loaded music, so whatever plays stops
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  playBgm(1);
  stopBgm(9);  // names nothing: no halt
  EXPECT_EQ(Mix_PlayingMusic(), 1);
  playBgm(-1);
  playBgm(31);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(SoundTest, LoadingIntoAFilledMusicIdKeepsTheFirst) {
  loadAll();
  Mix_Music* first = BgmTable[3].music;
  ASSERT_NE(first, nullptr);
  loadBgm(3, "sound/bgm/01.ogg", 2);
  EXPECT_EQ(BgmTable[3].music, first);
  EXPECT_EQ(BgmTable[3].loops, -1);
}

TEST_F(SoundTest, MissingMusicSilencesOnlyItsId) {
  std::remove("sound/bgm/03.ogg");
  loadAll();
  EXPECT_EQ(soundOn, 1);
  EXPECT_EQ(BgmTable[2].music, nullptr);
  playBgm(2);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  playBgm(1);
  EXPECT_EQ(Mix_PlayingMusic(), 1);
}

TEST_F(SoundTest, MissingEffectSilencesEverything) {
  std::remove("sound/se/msg.wav");
  loadAll();
  EXPECT_EQ(soundOn, 0);
  playBgm(1);
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  playSe(5);
  EXPECT_EQ(Mix_Playing(-1), 0);
  EXPECT_EQ(ChannelOwner[0], -1);
}

namespace {

// Files a page is still fetching: set for a test, empty otherwise.
std::set<std::string> comingFiles;

int stillFetching(const char* file) {
  return comingFiles.count(file) != 0 ? 1 : 0;
}

}  // namespace

// Sounds that follow the start (a page on a slow link): the game plays without them and takes
// each as it arrives. The music asked for meanwhile starts then, unless it was stopped; an effect
// still coming is silent and silences nothing; a file that arrives damaged counts as missing.
TEST_F(SoundTest, SoundsStillComingAreTakenAsTheyArrive) {
  platform.dataComing = stillFetching;
  comingFiles = {"sound/bgm/02.ogg", "sound/bgm/03.ogg", "sound/se/select.wav", "sound/se/msg.wav"};
  std::rename("sound/bgm/02.ogg", "tune.ogg");
  std::rename("sound/se/select.wav", "select.wav");
  loadAll();
  EXPECT_EQ(soundOn, 1) << "an effect still coming silenced the game";
  EXPECT_EQ(BgmTable[1].music, nullptr);
  playBgm(1);
  playSe(5);
  takeArrivedSounds();
  EXPECT_EQ(Mix_PlayingMusic(), 0);
  EXPECT_EQ(Mix_Playing(-1), 0);

  // The tune arrives: the next frame loads it and starts it, as asked.
  std::rename("tune.ogg", "sound/bgm/02.ogg");
  comingFiles.erase("sound/bgm/02.ogg");
  takeArrivedSounds();
  EXPECT_NE(BgmTable[1].music, nullptr);
  EXPECT_EQ(Mix_PlayingMusic(), 1) << "the music asked for did not start as it arrived";
  EXPECT_EQ(BgmTable[1].loops, -1);

  // Music stopped while still coming stays silent when it arrives.
  stopBgm(1);
  playBgm(2);
  stopBgm(2);
  comingFiles.erase("sound/bgm/03.ogg");
  takeArrivedSounds();
  EXPECT_NE(BgmTable[2].music, nullptr);
  EXPECT_EQ(Mix_PlayingMusic(), 0) << "music stopped before it arrived started all the same";

  // An effect arrives and plays; another arrives damaged and silences the game, as a missing
  // one does.
  std::rename("select.wav", "sound/se/select.wav");
  comingFiles.erase("sound/se/select.wav");
  takeArrivedSounds();
  playSe(5);
  EXPECT_EQ(ChannelOwner[0], 5);
  dir_.writeBytes("sound/se/msg.wav", {1, 2, 3});
  comingFiles.erase("sound/se/msg.wav");
  takeArrivedSounds();
  EXPECT_EQ(soundOn, 0);
  platform.dataComing = nullptr;
}

// SDL_mixer would wait for ever on a FIFO; one in place of a sound file counts as missing.
TEST_F(SoundTest, FifosInPlaceOfSoundsCountAsMissing) {
  std::remove("sound/bgm/03.ogg");
  std::remove("sound/se/msg.wav");
  ASSERT_EQ(mkfifo("sound/bgm/03.ogg", 0600), 0);
  ASSERT_EQ(mkfifo("sound/se/msg.wav", 0600), 0);
  alarm(20);  // a blocked open fails the test instead of hanging it
  loadAll();
  alarm(0);
  EXPECT_EQ(BgmTable[2].music, nullptr);
  EXPECT_NE(BgmTable[1].music, nullptr);
  EXPECT_EQ(SeTable[4], nullptr);
  EXPECT_EQ(soundOn, 0);
}

TEST_F(SoundTest, VolumeReachesMusicAndEveryEffectAtOnce) {
  loadAll();
  playBgm(1);
  setVolume(0);
  EXPECT_EQ(musicVolume, 0);
  EXPECT_EQ(effectsVolume, 0);
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
  for (int id = 0; id < kSeCount; ++id) EXPECT_EQ(Mix_VolumeChunk(SeTable[id], -1), 0) << id;
  setVolume(128);
  EXPECT_EQ(Mix_VolumeMusic(-1), 128);
  for (int id = 0; id < kSeCount; ++id) EXPECT_EQ(Mix_VolumeChunk(SeTable[id], -1), 128) << id;
  // A played effect takes the current volume, even one loaded after the volume was set.
  setVolume(40);
  Mix_FreeChunk(SeTable[6]);
  loadSe(6, (std::string("sound/se/") + kEffects[6] + ".wav").c_str());
  ASSERT_EQ(Mix_VolumeChunk(SeTable[6], -1), 128) << "a chunk starts at full volume";
  playSe(6);
  EXPECT_EQ(Mix_VolumeChunk(SeTable[6], -1), 40);
  // Restarting music keeps the volume.
  playBgm(1);
  EXPECT_EQ(Mix_VolumeMusic(-1), 40);
}

// A mixer without per-effect volumes (the browser's): the platform sets the volume of the channel
// an effect starts on, and of every channel when the volume changes; chunks are left alone.
TEST_F(SoundTest, WithoutEffectVolumesTheChannelsCarryIt) {
  loadAll();
  static std::vector<std::pair<int, int>> calls;
  platform.effectVolume = [](int channel, int volume) { calls.emplace_back(channel, volume); };
  setVolume(40);
  playSe(6);
  playSe(2);
  playSe(6);
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{-1, 40}, {0, 40}, {1, 40}, {0, 40}}));
  for (int id = 0; id < kSeCount; ++id) EXPECT_EQ(Mix_VolumeChunk(SeTable[id], -1), 128) << id;
  platform.effectVolume = nullptr;
}

TEST(SoundWithoutDevice, NoAudioMeansSilenceNotACrash) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_EQ(SDL_Init(0), 0);
  GameDir dir;
  dir.writeAllEffects();
  openSound();
  EXPECT_EQ(soundOn, 0);
  loadSe(0, "sound/se/atk1.wav");
  playSe(0);
  playBgm(1);
  stopBgm(0);
  stopAllSe();
  setVolume(64);
  closeSound();
  SDL_Quit();
}
