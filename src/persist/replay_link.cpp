// The replay's link code: the changes of the held buttons, deflated, behind a checked header.
// What strangers send is read by zlib (its inflate and its CRC-32). The deflate that writes a
// code stays our own, small and with fixed codes: zlib promises no bytes of its deflate across
// its versions and builds (the page's zlib is not the desktop's), and a game must have one code
// on every machine. zlib's own deflate would make a busy game's code a tenth to a quarter
// shorter, all far under what a chat message takes. Writing works in static buffers; reading
// lets zlib take its window (about 40 KB) for the moment; nothing here runs inside a frame.
#include "persist/replay_link.h"

#include <stdint.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "persist/records.h"

namespace {

const int kVersion = 1;
const int kHeaderBytes = 15;
const int kLinkButtons = 15;
// The replay's button ids in the order of the code's bits: the ones a game presses most first,
// so that most changes fit in one byte.
const int kLinkIds[kLinkButtons] = {6, 13, 14, 15, 0, 2, 4, 8, 9, 10, 11, 12, 16, 17, 18};
// Every frame may change (a gap and the buttons, three bytes at most each).
const int kMaxChangeBytes = kReplayFrames * 6;
// What fixed-Huffman deflate makes of the most: every byte a 9-bit literal, and its end.
const int kMaxDeflatedBytes = kMaxChangeBytes * 9 / 8 + 16;
const int kMaxCodeBytes = kHeaderBytes + kMaxDeflatedBytes;

unsigned char changes[kMaxChangeBytes];
unsigned char packed[kMaxCodeBytes];

// ---- CRC-32 (zlib's: the polynomial of zip and PNG) -----------------------------------------

// The CRC of the replay file the buffer is stored as: its words little-endian, in order, a
// frame at a time whatever the machine's own byte order.
uint32_t replayFileCrc(const int32_t* replay) {
  unsigned char bytes[kReplayFrameWords * 4];
  uLong c = crc32(0L, Z_NULL, 0);
  for (int f = 0; f < kReplayFrames; ++f) {
    for (int w = 0; w < kReplayFrameWords; ++w) {
      const uint32_t word = static_cast<uint32_t>(replay[f * kReplayFrameWords + w]);
      for (int b = 0; b < 4; ++b) bytes[4 * w + b] = static_cast<unsigned char>(word >> (8 * b));
    }
    c = crc32(c, bytes, sizeof bytes);
  }
  return static_cast<uint32_t>(c);
}

// ---- The frames' buttons --------------------------------------------------------------------

unsigned frameButtons(const int32_t* replay, int frame) {
  const int32_t* words = replay + frame * kReplayFrameWords;
  unsigned bits = 0;
  for (int b = 0; b < kLinkButtons; ++b) {
    if (words[kLinkIds[b]] != 0) bits |= 1u << b;
  }
  return bits;
}

int putNumber(unsigned value, unsigned char* to, int at, int size) {
  do {
    if (at >= size) return -1;
    const unsigned char low = static_cast<unsigned char>(value & 0x7F);
    value >>= 7;
    to[at++] = static_cast<unsigned char>(value != 0 ? low | 0x80 : low);
  } while (value != 0);
  return at;
}

// The changes of the held buttons, frame by frame; returns their length.
int writeChanges(const int32_t* replay) {
  int at = 0;
  unsigned held = 0;
  int last = 0;
  for (int f = 0; f < kReplayFrames; ++f) {
    const unsigned now = frameButtons(replay, f);
    if (now == held) continue;
    at = putNumber(static_cast<unsigned>(f - last), changes, at, kMaxChangeBytes);
    if (at >= 0) at = putNumber(now ^ held, changes, at, kMaxChangeBytes);
    if (at < 0) return -1;
    held = now;
    last = f;
  }
  return at;
}

// ---- Deflate: fixed Huffman codes, matches found by a hash of three bytes -------------------

struct BitWriter {
  unsigned char* out;
  int size;
  int at;
  uint32_t bits;
  int count;
  bool full;
};

void putBits(BitWriter& w, uint32_t value, int n) {
  w.bits |= value << w.count;
  w.count += n;
  while (w.count >= 8) {
    if (w.at < w.size) {
      w.out[w.at++] = static_cast<unsigned char>(w.bits & 0xFF);
    } else {
      w.full = true;
    }
    w.bits >>= 8;
    w.count -= 8;
  }
}

// A Huffman code goes out from its first bit, the reverse of the other fields.
void putCode(BitWriter& w, uint32_t code, int n) {
  uint32_t reversed = 0;
  for (int i = 0; i < n; ++i) reversed |= ((code >> i) & 1u) << (n - 1 - i);
  putBits(w, reversed, n);
}

void putSymbol(BitWriter& w, int symbol) {
  if (symbol < 144) {
    putCode(w, 0x30 + symbol, 8);
  } else if (symbol < 256) {
    putCode(w, 0x190 + symbol - 144, 9);
  } else if (symbol < 280) {
    putCode(w, symbol - 256, 7);
  } else {
    putCode(w, 0xC0 + symbol - 280, 8);
  }
}

const int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                               33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void putMatch(BitWriter& w, int length, int distance) {
  int l = 28;
  while (kLengthBase[l] > length) --l;
  putSymbol(w, 257 + l);
  putBits(w, static_cast<uint32_t>(length - kLengthBase[l]), kLengthExtra[l]);
  int d = 29;
  while (kDistanceBase[d] > distance) --d;
  putCode(w, static_cast<uint32_t>(d), 5);
  putBits(w, static_cast<uint32_t>(distance - kDistanceBase[d]), kDistanceExtra[d]);
}

const int kHashSize = 4096;
const int kChainTries = 64;
int hashHead[kHashSize];
int hashPrevious[kMaxChangeBytes];

int hashAt(const unsigned char* in, int i) {
  return ((in[i] << 8) ^ (in[i + 1] << 4) ^ in[i + 2]) & (kHashSize - 1);
}

// One final block of `in`; returns the bytes written, or -1 when they do not fit.
int deflateFixed(const unsigned char* in, int n, unsigned char* out, int size) {
  BitWriter w = {out, size, 0, 0, 0, false};
  putBits(w, 1, 1);  // the last block
  putBits(w, 1, 2);  // fixed codes
  for (int h = 0; h < kHashSize; ++h) hashHead[h] = -1;
  int i = 0;
  while (i < n) {
    int bestLength = 0;
    int bestDistance = 0;
    if (i + 2 < n) {
      const int h = hashAt(in, i);
      int candidate = hashHead[h];
      for (int tries = 0; candidate >= 0 && tries < kChainTries; ++tries) {
        int length = 0;
        while (length < 258 && i + length < n && in[candidate + length] == in[i + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = i - candidate;
        }
        candidate = hashPrevious[candidate];
      }
    }
    const int step = bestLength >= 3 ? bestLength : 1;
    if (bestLength >= 3) {
      putMatch(w, bestLength, bestDistance);
    } else {
      putSymbol(w, in[i]);
    }
    for (int k = 0; k < step; ++k, ++i) {
      if (i + 2 < n) {
        const int h = hashAt(in, i);
        hashPrevious[i] = hashHead[h];
        hashHead[h] = i;
      }
    }
  }
  putSymbol(w, 256);
  putBits(w, 0, 7);  // the last byte filled
  return w.full ? -1 : w.at;
}

// ---- Inflate: zlib's, which has read what strangers send for decades ----------------------

// Returns the bytes inflated, or -1 with `why`.
int inflateRaw(unsigned char* in, int n, unsigned char* out, int size, const char** why) {
  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  // Raw deflate with the largest window: whatever encoder made the link, no header or check.
  if (inflateInit2(&stream, -15) != Z_OK) {
    *why = "there is no memory to read it";
    return -1;
  }
  stream.next_in = in;
  stream.avail_in = static_cast<uInt>(n);
  stream.next_out = out;
  stream.avail_out = static_cast<uInt>(size);
  const int result = inflate(&stream, Z_FINISH);
  const int read = size - static_cast<int>(stream.avail_out);
  const bool left = stream.avail_in != 0;
  const bool full = stream.avail_out == 0;
  inflateEnd(&stream);
  if (result == Z_STREAM_END) {
    if (!left) return read;
    *why = "something follows its game";
  } else if (result == Z_DATA_ERROR) {
    *why = "its compressed buttons are not valid";
  } else if (result == Z_MEM_ERROR) {
    *why = "there is no memory to read it";
  } else if (full) {
    *why = "it holds more than one game";
  } else {
    *why = "it is cut short";
  }
  return -1;
}

// ---- base64url ------------------------------------------------------------------------------

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

// ---- Reading the code -----------------------------------------------------------------------

int readNumber(const unsigned char* in, int n, int& at, unsigned& value) {
  value = 0;
  for (int shift = 0; shift < 21; shift += 7) {
    if (at >= n) return -1;
    const unsigned char b = in[at++];
    value |= static_cast<unsigned>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return 0;
  }
  return -1;
}

// A link copied from a chat or a page often comes with a space or a line break at either end:
// [first, end) is the text without them.
void trimmed(const char* text, int& first, int& end) {
  end = static_cast<int>(std::strlen(text));
  first = 0;
  while (first < end && std::strchr(" \t\r\n\v\f", text[first]) != NULL) ++first;
  while (end > first && std::strchr(" \t\r\n\v\f", text[end - 1]) != NULL) --end;
}

int damaged(char* why, int whySize, const char* what) {
  std::snprintf(why, whySize, "%s", what);
  std::memset(ReplayBuffer, 0, sizeof ReplayBuffer);
  return -1;
}

}  // namespace

int encodeReplayCode(int world, int room, char* code, int codeSize) {
  return encodeReplayCodeOf(ReplayBuffer, world, room, code, codeSize);
}

int encodeReplayCodeOf(const int32_t* replay, int world, int room, char* code, int codeSize) {
  if (world < 0 || world > 255 || room < 0 || room > 255) return -1;
  const int changed = writeChanges(replay);
  if (changed < 0) return -1;
  const uint64_t position =
      static_cast<uint64_t>(static_cast<uint32_t>(replay[kReplaySpareId])) |
      static_cast<uint64_t>(static_cast<uint32_t>(replay[kReplayFrameWords + kReplaySpareId]))
          << 32;
  const uint32_t crc = replayFileCrc(replay);
  packed[0] = kVersion;
  packed[1] = static_cast<unsigned char>(world);
  packed[2] = static_cast<unsigned char>(room);
  for (int b = 0; b < 8; ++b) packed[3 + b] = static_cast<unsigned char>(position >> (8 * b));
  for (int b = 0; b < 4; ++b) packed[11 + b] = static_cast<unsigned char>(crc >> (8 * b));
  const int deflated = deflateFixed(changes, changed, packed + kHeaderBytes, kMaxDeflatedBytes);
  if (deflated < 0) return -1;
  const int n = kHeaderBytes + deflated;
  int at = 0;
  for (int i = 0; i < n; i += 3) {
    const uint32_t group = static_cast<uint32_t>(packed[i]) << 16 |
                           (i + 1 < n ? static_cast<uint32_t>(packed[i + 1]) << 8 : 0) |
                           (i + 2 < n ? packed[i + 2] : 0);
    const int chars = i + 2 < n ? 4 : i + 1 < n ? 3 : 2;
    for (int c = 0; c < chars; ++c) {
      if (at + 1 >= codeSize) return -1;
      code[at++] = kAlphabet[(group >> (18 - 6 * c)) & 0x3F];
    }
  }
  code[at] = '\0';
  return at;
}

int looksLikeReplayLink(const char* text) {
  if (std::strstr(text, "#r=") != NULL || std::strstr(text, "://") != NULL) return 1;
  int first = 0;
  int end = 0;
  trimmed(text, first, end);
  for (int i = first; i < end; ++i) {
    if (base64Value(text[i]) < 0) return 0;
  }
  return end - first >= 20 ? 1 : 0;
}

int decodeReplayLink(const char* text, int* world, int* room, char* why, int whySize) {
  int start = 0;
  int end = 0;
  trimmed(text, start, end);
  const char* mark = std::strstr(text, "#r=");
  if (mark == NULL && std::strstr(text, "://") != NULL) {
    return damaged(why, whySize, "it is an address without a game (no #r= and a code after it)");
  }
  const char* code = mark != NULL ? mark + 3 : text + start;
  const int codeEnd = end - static_cast<int>(code - text);
  int n = 0;
  while (n < codeEnd && code[n] != '&') {
    if (n >= kReplayCodeMaxChars) return damaged(why, whySize, "it is too long for a replay");
    if (base64Value(code[n]) < 0) {
      return damaged(why, whySize, "it holds a character no replay code has");
    }
    ++n;
  }
  if (n % 4 == 1) return damaged(why, whySize, "it is cut short");
  int bytes = 0;
  uint32_t group = 0;
  int groupBits = 0;
  for (int i = 0; i < n; ++i) {
    group = group << 6 | static_cast<uint32_t>(base64Value(code[i]));
    groupBits += 6;
    if (groupBits >= 8) {
      groupBits -= 8;
      if (bytes >= kMaxCodeBytes) return damaged(why, whySize, "it is too long for a replay");
      packed[bytes++] = static_cast<unsigned char>(group >> groupBits);
      group &= (1u << groupBits) - 1;
    }
  }
  if (bytes < kHeaderBytes) return damaged(why, whySize, "it is cut short");
  if (packed[0] != kVersion) {
    char what[80];
    std::snprintf(what, sizeof what, "it is of version %d, and this game reads version %d",
                  packed[0], kVersion);
    return damaged(why, whySize, what);
  }
  const char* inflateWhy = "";
  const int changed = inflateRaw(packed + kHeaderBytes, bytes - kHeaderBytes, changes,
                                 kMaxChangeBytes, &inflateWhy);
  if (changed < 0) return damaged(why, whySize, inflateWhy);
  std::memset(ReplayBuffer, 0, sizeof ReplayBuffer);
  int at = 0;
  int frame = 0;
  unsigned held = 0;
  bool first = true;
  while (at < changed) {
    unsigned gap = 0;
    unsigned buttons = 0;
    if (readNumber(changes, changed, at, gap) != 0 ||
        readNumber(changes, changed, at, buttons) != 0 || (gap == 0 && !(first && frame == 0)) ||
        buttons == 0 || buttons >= 1u << kLinkButtons ||
        static_cast<int>(gap) >= kReplayFrames - frame) {
      return damaged(why, whySize, "its buttons are not a game's");
    }
    // The buttons held until this change.
    for (int f = frame; f < frame + static_cast<int>(gap); ++f) {
      for (int b = 0; b < kLinkButtons; ++b) {
        if ((held >> b & 1u) != 0) ReplayBuffer[f * kReplayFrameWords + kLinkIds[b]] = 1;
      }
    }
    frame += static_cast<int>(gap);
    held ^= buttons;
    first = false;
  }
  for (int f = frame; f < kReplayFrames; ++f) {
    for (int b = 0; b < kLinkButtons; ++b) {
      if ((held >> b & 1u) != 0) ReplayBuffer[f * kReplayFrameWords + kLinkIds[b]] = 1;
    }
  }
  uint64_t position = 0;
  for (int b = 0; b < 8; ++b) position |= static_cast<uint64_t>(packed[3 + b]) << (8 * b);
  ReplayBuffer[kReplaySpareId] = static_cast<int32_t>(static_cast<uint32_t>(position));
  ReplayBuffer[kReplayFrameWords + kReplaySpareId] =
      static_cast<int32_t>(static_cast<uint32_t>(position >> 32));
  uint32_t crc = 0;
  for (int b = 0; b < 4; ++b) crc |= static_cast<uint32_t>(packed[11 + b]) << (8 * b);
  if (crc != replayFileCrc(ReplayBuffer))
    return damaged(why, whySize, "its check value does not match its game");
  *world = packed[1];
  *room = packed[2];
  return 0;
}
