// Fuzzes the replay link's decoder: whatever text a link carries is read without a crash, and
// a game it does read comes back the same through its own code.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "persist/records.h"
#include "persist/replay_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int world = -1;
  int room = -1;
  char why[256];
  if (decodeReplayLink(text.c_str(), &world, &room, why, sizeof why) != 0) return 0;
  const std::vector<std::int32_t> read(ReplayBuffer, ReplayBuffer + kReplayWords);
  static char code[kReplayCodeMaxChars + 1];
  if (encodeReplayCode(world, room, code, sizeof code) < 0) std::abort();
  int world2 = -1;
  int room2 = -1;
  if (decodeReplayLink(code, &world2, &room2, why, sizeof why) != 0) std::abort();
  if (world2 != world || room2 != room) std::abort();
  if (std::memcmp(read.data(), ReplayBuffer, sizeof ReplayBuffer) != 0) std::abort();
  return 0;
}
