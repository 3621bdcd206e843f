// A replay as a link's code: every game comes back word for word, stays short enough for a chat
// message, and every kind of damage is named instead of played.
#include "persist/replay_link.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "persist/records.h"
#include "program/answers/answers.h"
#include "support/game_dir.h"

namespace {

constexpr int kRight = 6, kUp = 0, kB = 13, kX = 14, kY = 15, kStart = 8, kClick = 18;
constexpr std::size_t kChatLimit = 2000;

void hold(int frame, int id) {
  ReplayBuffer[frame * kReplayFrameWords + id] = 1;
}

// The answers a game asks for come in no order a player could learn.
struct Answers {
  std::uint32_t state = 12345;
  int next() {
    state = state * 1103515245u + 12345u;
    const int ids[3] = {kX, kB, kY};
    return ids[(state >> 16) % 3];
  }
};

struct Game {
  const char* name;
  std::function<void()> play;
};

const Game kGames[] = {
    {"nothing pressed", [] {}},
    {"a button every frame it can: a call, then an answer, then a call",
     [] {
       Answers answers;
       for (int f = 0; f < kReplayFrames; ++f) hold(f, f % 2 == 0 ? kRight : answers.next());
     }},
    {"every symbol answered: called, held three frames, answered",
     [] {
       Answers answers;
       for (int f = 0; f + 7 < kReplayFrames; f += 8) {
         for (int k = 0; k < 3; ++k) hold(f + k, kRight);
         const int answer = answers.next();
         for (int k = 4; k < 7; ++k) hold(f + k, answer);
       }
     }},
    {"every button held at once, all game",
     [] {
       for (int f = 0; f < kReplayFrames; ++f) {
         for (int id = 0; id < 19; ++id) {
           if (id != 1 && id != 3 && id != 5 && id != 7) hold(f, id);
         }
       }
     }},
    {"a button on the last frame only", [] { hold(kReplayFrames - 1, kClick); }},
    {"up and Start from frame 0, let go halfway",
     [] {
       for (int f = 0; f < kReplayFrames / 2; ++f) {
         hold(f, kUp);
         hold(f, kStart);
       }
     }},
};

void playGame(const Game& game, std::uint64_t position) {
  std::memset(ReplayBuffer, 0, sizeof ReplayBuffer);
  game.play();
  ReplayBuffer[kReplaySpareId] = static_cast<std::int32_t>(position & 0xFFFFFFFFu);
  ReplayBuffer[kReplayFrameWords + kReplaySpareId] = static_cast<std::int32_t>(position >> 32);
}

std::string codeOfBuffer() {
  std::vector<char> code(kReplayCodeMaxChars + 1);
  const int n = encodeReplayCode(0, 0, code.data(), static_cast<int>(code.size()));
  EXPECT_GT(n, 0);
  return n > 0 ? std::string(code.data(), static_cast<std::size_t>(n)) : std::string();
}

std::string decodeError(const std::string& text) {
  int world = -1, room = -1;
  char why[200] = "";
  if (decodeReplayLink(text.c_str(), &world, &room, why, sizeof why) == 0) return "";
  return why;
}

std::string base64url(const std::vector<unsigned char>& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  std::uint32_t group = 0;
  int bits = 0;
  for (unsigned char b : bytes) {
    group = group << 8 | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      text += kAlphabet[(group >> bits) & 0x3F];
    }
  }
  if (bits > 0) text += kAlphabet[(group << (6 - bits)) & 0x3F];
  return text;
}

// `in` deflated raw by zlib, its window filled first with `dictionary`.
std::vector<unsigned char> deflatedByZlib(const std::vector<unsigned char>& in,
                                          const std::string& dictionary = "") {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  if (!dictionary.empty()) {
    deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(dictionary.data()),
                         static_cast<uInt>(dictionary.size()));
  }
  std::vector<unsigned char> out(in.size() + 1024);
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

TEST(ReplayLink, EveryGameComesBackWordForWordInAChatMessage) {
  for (const Game& game : kGames) {
    for (std::uint64_t position :
         {std::uint64_t{0}, std::uint64_t{0x0123456789ABCDEF}, ~std::uint64_t{0}}) {
      playGame(game, position);
      const std::vector<std::int32_t> played(ReplayBuffer, ReplayBuffer + kReplayWords);
      const std::string link = "https://velmorine.invalid/#r=" + codeOfBuffer();
      EXPECT_LT(link.size(), kChatLimit) << game.name;
      if (position == 0) std::printf("%-70s %5zu characters\n", game.name, link.size());
      std::memset(ReplayBuffer, 0x55, sizeof ReplayBuffer);
      int world = -1, room = -1;
      char why[200] = "";
      ASSERT_EQ(decodeReplayLink(link.c_str(), &world, &room, why, sizeof why), 0)
          << game.name << ": " << why;
      EXPECT_EQ(world, 0);
      EXPECT_EQ(room, 0);
      EXPECT_TRUE(std::equal(played.begin(), played.end(), ReplayBuffer)) << game.name;
      // The bare code is the link.
      EXPECT_EQ(decodeError(link.substr(link.find("#r=") + 3)), "") << game.name;
    }
  }
}

// The code is ours byte for byte, the same on every machine: a game's code never changes.
TEST(ReplayLink, AGameHasOneCodeEverywhere) {
  playGame(kGames[2], 0x0123456789ABCDEF);
  EXPECT_EQ(codeOfBuffer(),
            "AQAA782riWdFIwFw1q7MY2BkZmTkYOZgBNEszCx4aSZmJqx8GA0zB10dLvNxmYdLH7o9uOzDpR6dj66e"
            "WHFc_sblLlzuxOVfXP7BZT-x4U3IHGLtQfcnpeFEKD3gCk9C4rjiEVc6wGUuLn8Q609c5hMbHrjih5B7"
            "CeUTQvYRG67ElgeE8gmx9hMKN2LDFZc-Yv1NKF4IhQu1yh1C7idUThAqTwilQ2LDg9h0RKi8JJSuiQ1nJHUA");
}

// A link may come from another encoder, whose deflate makes codes of its own for the buttons;
// it reads as the same game, and the links read after it still read as ours.
TEST(ReplayLink, ALinkDeflatedElsewhereReadsAndSoDoTheNextOnes) {
  // kGames[2] at 0x0123456789ABCDEF, its changes deflated by zlib at level 9: one block of
  // dynamic codes.
  const std::string elsewhere =
      "AQAA782riWdFIwFw1q7MrZRJCsAwDAOb5ZD_v7j0ECim0xG0J5PgSJbs-GijtTVWu-Ic8zX20R_PO26cmkf4hEfv"
      "Kg_xUX491_z0nnRTXVQn6SU9xJ_6bTgpT9X51SebB_LT7qmPNAeESzpSnYSf-kH9sXrtnxhf6mu6D-yfpPzmW-or"
      "vUt1W1_Ml7_2jtVve8L2ic1h6kc6R7Yvba5Tn295Jw";
  playGame(kGames[2], 0x0123456789ABCDEF);
  const std::vector<std::int32_t> played(ReplayBuffer, ReplayBuffer + kReplayWords);
  const std::string ours = codeOfBuffer();
  ASSERT_NE(ours, elsewhere);
  for (const std::string& code : {elsewhere, ours, elsewhere, ours}) {
    std::memset(ReplayBuffer, 0x55, sizeof ReplayBuffer);
    EXPECT_EQ(decodeError(code), "") << (code == ours ? "ours" : "zlib's");
    EXPECT_TRUE(std::equal(played.begin(), played.end(), ReplayBuffer))
        << (code == ours ? "ours" : "zlib's");
  }
}

TEST(ReplayLink, DamageIsNamedAndNothingIsPlayed) {
  playGame(kGames[2], 42);
  const std::string code = codeOfBuffer();
  std::string altered = code;
  altered[40] = altered[40] == 'A' ? 'B' : 'A';
  std::string version = code;
  version[1] = 'g';  // byte 0 becomes 2
  const std::string header = code.substr(0, 20);
  const std::vector<unsigned char> tooMany(kReplayFrames * 6 + 1, 0x01);
  const std::vector<unsigned char> repeated = {'A', 'B', 'C', 'D', 'A', 'B', 'C', 'D'};
  struct Damage {
    const char* name;
    std::string text;
    const char* why;
  };
  const Damage cases[] = {
      {"cut short in the header", code.substr(0, 12), "it is cut short"},
      {"cut short in the buttons", code.substr(0, code.size() - 10), "it is cut short"},
      {"one character cut off", code.substr(0, code.size() - 1), ""},
      {"a character changed", altered, ""},
      {"another version", version, "it is of version 2, and this game reads version 1"},
      {"too long", std::string(kReplayCodeMaxChars + 1, 'A'), "it is too long for a replay"},
      {"a stray character", code.substr(0, 30) + "*" + code.substr(30),
       "it holds a character no replay code has"},
      {"something after the game", code + "AAAA", "something follows its game"},
      {"empty", "#r=", "it is cut short"},
      {"a space inside", code.substr(0, 30) + " " + code.substr(30),
       "it holds a character no replay code has"},
      {"an address without a game", "https://example.org/v/",
       "it is an address without a game (no #r= and a code after it)"},
      {"white space alone", " \n", "it is cut short"},
      // Streams another encoder could make, behind the game's own header (its 15 bytes are 20
      // characters).
      {"more buttons than one game has", header + base64url(deflatedByZlib(tooMany)),
       "it holds more than one game"},
      {"a block of a kind deflate has not", header + base64url({0x07, 0x00}),
       "its compressed buttons are not valid"},
      {"a copy from before its start", header + base64url(deflatedByZlib(repeated, "ABCD")),
       "its compressed buttons are not valid"},
  };
  for (const Damage& d : cases) {
    std::memset(ReplayBuffer, 0x55, sizeof ReplayBuffer);
    const std::string why = decodeError(d.text);
    EXPECT_NE(why, "") << d.name << " was read as a game";
    if (d.why[0] != '\0') {
      EXPECT_EQ(why, d.why) << d.name;
    }
    EXPECT_TRUE(std::all_of(ReplayBuffer, ReplayBuffer + kReplayWords,
                            [](std::int32_t w) { return w == 0; }))
        << d.name << ": the buffer kept something";
  }
}

TEST(ReplayLink, OnlyLinksAndCodesAreTakenForOne) {
  EXPECT_TRUE(looksLikeReplayLink("https://example.org/play/#r=AQAA"));
  EXPECT_TRUE(looksLikeReplayLink("AQAAAAAAAAAAAAB6ACANE2Rk"));
  EXPECT_TRUE(looksLikeReplayLink(" AQAAAAAAAAAAAAB6ACANE2Rk\n"));
  // An address is a link, with a game or without: never a file's name.
  EXPECT_TRUE(looksLikeReplayLink("https://example.org/play/"));
  EXPECT_FALSE(looksLikeReplayLink("replay/0/replay_data_j0.dat"));
  EXPECT_FALSE(looksLikeReplayLink("short.dat"));
  EXPECT_FALSE(looksLikeReplayLink("AQAAAAAAAAAAAAB6AC"));
  EXPECT_FALSE(looksLikeReplayLink("  AQAAAAAAAAAAAAB6AC  "));
}

// A link pasted from a chat or a page keeps a space or a line break at either end: it reads as
// the game all the same, at the start as at the end.
TEST(ReplayLink, WhiteSpaceAroundALinkIsNoPartOfIt) {
  playGame(kGames[2], 42);
  const std::vector<std::int32_t> played(ReplayBuffer, ReplayBuffer + kReplayWords);
  const std::string code = codeOfBuffer();
  const std::string link = "https://example.org/v/#r=" + code;
  for (const std::string& text :
       {" " + link, link + " ", link + "\n", "\t" + link + "\r\n", " " + code, code + " ",
        "\n" + code + "\n", link + "&from=chat \n"}) {
    std::memset(ReplayBuffer, 0x55, sizeof ReplayBuffer);
    EXPECT_EQ(decodeError(text), "") << "[" << text << "]";
    EXPECT_TRUE(std::equal(played.begin(), played.end(), ReplayBuffer)) << "[" << text << "]";
  }
}

// A page's Share may come while a game plays: the stored game's code is read beside the buffer
// that game records into, and is the code the file itself has.
TEST(ReplayLink, TheStoredGameIsSharedWhileAnotherIsRecorded) {
  GameDir dir;
  EXPECT_EQ(storedRecordCode(), nullptr) << "no record's game is stored yet";
  playGame(kGames[2], 0x0123456789ABCDEF);
  const std::string stored = codeOfBuffer();
  dir.writeWords("replay/0/replay_data_j0.dat",
                 std::vector<std::int32_t>(ReplayBuffer, ReplayBuffer + kReplayWords));
  playGame(kGames[1], 99);
  const std::vector<std::int32_t> recording(ReplayBuffer, ReplayBuffer + kReplayWords);
  const char* shared = storedRecordCode();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(std::string(shared), stored);
  EXPECT_TRUE(std::equal(recording.begin(), recording.end(), ReplayBuffer))
      << "the game being recorded was disturbed";
  dir.writeBytes("replay/0/replay_data_j0.dat", {1, 2, 3});
  EXPECT_EQ(storedRecordCode(), nullptr) << "a damaged file was shared";
}
