// Fuzzes "save/config": whatever bytes it holds are loaded at start, and a few frames of a
// scene then run on them with buttons held.
//
// Input: byte 0 picks the scene (low two bits) and the number of frames (1-16); bytes 1-3 are
// the raw buttons held on odd frames (even frames hold none, so buttons are pressed again and
// again); the rest is the file, of any length.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "persist/settings.h"
#include "platform/platform.h"
#include "program/app.h"
#include "shell/input.h"
#include "shell/sound.h"

namespace {

constexpr std::size_t kControlBytes = 4;
constexpr int kScenes[4] = {kSceneLogo, kSceneTitle, kSceneStage, kSceneSelect};

std::uint32_t virtualNow = 0;
std::uint32_t heldOnOddFrames = 0;
int frame = 0;
int lastFrame = 0;

std::uint32_t virtualTicks() {
  return virtualNow;
}
void virtualSleep(std::uint32_t ms) {
  virtualNow += ms;
}
void noEvents() {}
int fuzzedButton(int b) {
  return frame % 2 == 1 ? static_cast<int>((heldOnOddFrames >> b) & 1u) : 0;
}
int endAfterLastFrame() {
  if (++frame < lastFrame) return 0;
  SceneId = kSceneQuit;
  return 1;
}
void stayHere() {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  enterScratchGameDir();
  openFuzzScreen();
  platform.ticks = virtualTicks;
  platform.sleep = virtualSleep;
  platform.pumpEvents = noEvents;
  platform.rawButton = fuzzedButton;
  platform.framePresented = nullptr;
  platform.frameEnded = endAfterLastFrame;
  platform.relaunchMenu = stayHere;
  initServices();
  loadAssets();  // the sounds, once; the settings are loaded again for every input
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kControlBytes) return -1;  // not kept in the corpus
  writeWholeFile(kSettingsFile, data + kControlBytes, size - kControlBytes);
  initSettings();
  setVolume(masterVolume);
  heldOnOddFrames = data[1] | data[2] << 8 | (data[3] & 0x7u) << 16;
  lastFrame = 1 + (data[0] >> 2) % 16;
  frame = 0;
  std::memset(heldNow, 0, sizeof heldNow);
  std::memset(heldBefore, 0, sizeof heldBefore);
  std::memset(pressedNow, 0, sizeof pressedNow);
  SceneId = kScenes[data[0] & 3];
  runScenes();
  stopBgm(0);
  stopAllSe();
  return 0;
}
