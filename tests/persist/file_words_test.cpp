// The files hold little-endian words whatever the CPU: what this machine writes is pinned byte
// for byte, and the bytes a big-endian CPU wrote in its own order are not that. (That the same
// file loads the same words on other CPUs is the cross-CPU check's part: it plays the game on
// big-endian s390x and compares every file.)
#include "persist/file_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "persist/records.h"
#include "persist/settings.h"
#include "support/game_dir.h"

namespace {

std::vector<std::uint8_t> encode(const std::int32_t* words, int count, bool bigEndian) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < count; ++i) {
    for (int b = 0; b < 4; ++b) {
      const int shift = 8 * (bigEndian ? 3 - b : b);
      bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(words[i]) >> shift));
    }
  }
  return bytes;
}

// Every byte of a word different, and the sign bit set in half of them.
void fillDistinct(std::int32_t* words, int count) {
  for (int i = 0; i < count; ++i) {
    words[i] = static_cast<std::int32_t>(0x01020304u * static_cast<std::uint32_t>(i + 1) ^
                                         (i % 2 != 0 ? 0x80000000u : 0u));
  }
}

struct StoreCase {
  const char* name;
  std::int32_t* words;
  int count;
  std::function<void()> store;
  const char* path;
};

void PrintTo(const StoreCase& c, std::ostream* os) {
  *os << c.name;
}

class StoredFileTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StoredFileTest, IsLittleEndianWordsNotTheBigEndianBytes) {
  const StoreCase& c = GetParam();
  GameDir dir;
  fillDistinct(c.words, c.count);
  const std::vector<std::int32_t> before(c.words, c.words + c.count);
  c.store();
  const std::vector<std::uint8_t> written = dir.readBytes(c.path);
  EXPECT_TRUE(written == encode(before.data(), c.count, false)) << "not little-endian words";
  EXPECT_FALSE(written == encode(before.data(), c.count, true));
  // The array holds its words again once the store is done.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), c.words));
}

INSTANTIATE_TEST_SUITE_P(
    Files, StoredFileTest,
    ::testing::Values(StoreCase{"Settings", SettingsBlock, kBlockWords,
                                [] { ASSERT_EQ(saveSettings("save/config"), 0); }, "save/config"},
                      StoreCase{"WorkSave", WorkBlock, kBlockWords,
                                [] { ASSERT_EQ(saveWorkBlock("save/work.sav"), 0); },
                                "save/work.sav"},
                      StoreCase{"Replay", ReplayBuffer, kReplayWords, [] { writeReplayFile(0, 0); },
                                "replay/0/replay_data_j0.dat"}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return info.param.name; });

TEST(FileWords, LittleEndianBytesLoadAsTheirWords) {
  GameDir dir;
  std::vector<std::uint8_t> config(kBlockBytes, 0);
  const std::uint8_t volume[4] = {0x80, 0x00, 0x00, 0x00};
  const std::uint8_t record[4] = {0x04, 0x03, 0x02, 0xF1};
  std::memcpy(&config[4 * kWordMasterVolume], volume, 4);
  std::memcpy(&config[4 * (kWordScoreRecord + 8)], record, 4);
  dir.writeBytes("save/config", config);
  ASSERT_EQ(loadSettings("save/config"), 0);
  EXPECT_EQ(masterVolume, 128);
  EXPECT_EQ(static_cast<std::uint32_t>(scoreRecord[8]), 0xF1020304u);

  // The replay's random position: low word 19, high word 39.
  std::vector<std::uint8_t> replay(kReplayBytes, 0);
  const std::uint8_t low[4] = {0x01, 0x02, 0x03, 0x84};
  const std::uint8_t high[4] = {0x05, 0x00, 0x00, 0x00};
  std::memcpy(&replay[4 * 19], low, 4);
  std::memcpy(&replay[4 * 39], high, 4);
  replay[4 * 20] = 1;  // frame 1 holds button 0
  dir.writeBytes("r.dat", replay);
  char why[256] = "";
  ASSERT_EQ(readReplayFile("r.dat", why, sizeof why), 0) << why;
  EXPECT_EQ(replayPosition(), 0x0000000584030201u);
  EXPECT_EQ(replayFrame(1)[0], 1);
}

// A replay that a big-endian build wrote in its own order holds 0x01000000 for a held button:
// it is refused with its reason, not played as some other game.
TEST(FileWords, BigEndianReplayIsRefused) {
  GameDir dir;
  std::vector<std::int32_t> words(kReplayWords, 0);
  words[20 * 3 + 4] = 1;
  dir.writeBytes("r.dat", encode(words.data(), kReplayWords, true));
  char why[256] = "";
  EXPECT_EQ(readReplayFile("r.dat", why, sizeof why), -1);
  EXPECT_STREQ(why, "frame 3, button 4 holds 16777216, not 0 or 1");
}

// What the conversions do on a big-endian CPU.
TEST(FileWords, ReversingAWordsBytes) {
  struct Case {
    std::uint32_t word;
    std::uint32_t reversed;
  };
  const Case cases[] = {{0x01020304u, 0x04030201u},
                        {0x00000080u, 0x80000000u},
                        {0xFFFFFFFEu, 0xFEFFFFFFu},
                        {0x00FF0000u, 0x0000FF00u},
                        {0u, 0u}};
  for (const Case& c : cases) {
    std::int32_t words[2] = {static_cast<std::int32_t>(c.word), 0x11223344};
    reverseWordBytes(words, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(words[0]), c.reversed) << std::hex << c.word;
    EXPECT_EQ(words[1], 0x11223344);  // only `count` words
    reverseWordBytes(words, 2);
    reverseWordBytes(words, 2);
    EXPECT_EQ(static_cast<std::uint32_t>(words[0]), c.reversed);
  }
}

}  // namespace
