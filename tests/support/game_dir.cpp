// Temporary game directories and hand-written fixture files for the tests.
#include "support/game_dir.h"

#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "shell/video.h"

namespace fs = std::filesystem;

namespace {

// Builds a throwaway directory for a test to run in, and assembles picture, sound and binary
// fixtures as bytes in memory before writing them out. The constructor makes that directory the
// working directory of the whole process, and the destructor changes back before deleting it.
// Binary fields are appended by the little-endian put helpers and read back by get32, while slurp
// and spill do the file access beneath the GameDir methods. The two image readers at the end both
// return palette indices with the top row first, so a BMP on disk and a captured screen can be
// compared directly.
void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFFu);
  put16(out, v >> 16);
}

// The caller must make sure that four bytes exist from `at`, because the indexing is unchecked.
// The top byte is widened to unsigned first, since 128 or more shifted by 24 does not fit a signed
// int.
std::uint32_t get32(const std::vector<std::uint8_t>& in, std::size_t at) {
  return in[at] | (in[at + 1] << 8) | (in[at + 2] << 16) |
         (static_cast<std::uint32_t>(in[at + 3]) << 24);
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<std::uint8_t> slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Creates missing parent folders, so a fixture may go where the constructor made none, and
// replaces an earlier file of the same name.
void spill(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Red rises and green falls with the index, so the entries stay distinct: 50 is (50, 205, 25), and
// 255 is (255, 0, 127), which differs from the key colour in blue.
SDL_Color fixturePaletteColor(int index) {
  if (index == 0) return SDL_Color{255, 0, 255, 0};
  return SDL_Color{static_cast<Uint8>(index), static_cast<Uint8>(255 - index),
                   static_cast<Uint8>(index / 2), 0};
}

GameDir::GameDir() {
  char cwd[4096];
  // If getcwd fails, previous_ stays empty and the destructor skips changing back.
  if (getcwd(cwd, sizeof cwd) != nullptr) previous_ = cwd;
  std::string base = (fs::temp_directory_path() / "velmorine-test-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so path_ can only be taken from base after
  // this call.
  if (mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = base;
  for (const char* d :
       {"image/title", "image/player", "image/sys", "sound/bgm", "sound/se", "save", "replay/0"}) {
    fs::create_directories(fs::path(path_) / d);
  }
  if (chdir(path_.c_str()) != 0) throw std::runtime_error("chdir failed");
}

GameDir::~GameDir() {
  // The process leaves the directory before it is deleted. A destructor must not throw, hence the
  // printed message here and the error_code overload below.
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::perror("chdir");
  std::error_code ec;
  // Setting this variable to any value, even an empty one, keeps the directory for inspection.
  if (std::getenv("VELMORINE_KEEP_TEST_DIRS") == nullptr) fs::remove_all(path_, ec);
}

void GameDir::writeBmp(const std::string& relative, int w, int h, std::uint8_t fill) const {
  writeBmpPixels(relative, w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), fill));
}

// `pixels` must hold at least w * h values, as it is indexed without a check.
void GameDir::writeBmpPixels(const std::string& relative, int w, int h,
                             const std::vector<std::uint8_t>& pixels) const {
  // BMP rows are padded to a multiple of four bytes: width 5 gives 8, and width 8 stays 8.
  const int stride = (w + 3) & ~3;
  // The pixels follow the 14-byte file header, the 40-byte info header and 256 four-byte palette
  // entries, so they start at byte 1078.
  const std::uint32_t offset = 14 + 40 + 256 * 4;
  std::vector<std::uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  put32(out, offset + static_cast<std::uint32_t>(stride * h));
  put32(out, 0);
  put32(out, offset);
  put32(out, 40);
  put32(out, static_cast<std::uint32_t>(w));
  // A positive height declares the rows as stored bottom-up, so the pixel loop must run from the
  // last row to the first.
  put32(out, static_cast<std::uint32_t>(h));
  put16(out, 1);
  put16(out, 8);
  put32(out, 0);  // uncompressed
  put32(out, static_cast<std::uint32_t>(stride * h));
  // Horizontal and vertical resolution in pixels per metre, about 72 per inch.
  put32(out, 2835);
  put32(out, 2835);
  put32(out, 256);
  put32(out, 0);
  for (int i = 0; i < 256; ++i) {
    const SDL_Color c = fixturePaletteColor(i);
    // BMP stores a palette entry as blue, green, red and a reserved byte, the reverse of
    // SDL_Color's order.
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < stride; ++x) {
      out.push_back(x < w ? pixels[static_cast<std::size_t>(y * w + x)] : 0);
    }
  }
  spill(file(relative), out);
}

void GameDir::writeWav(const std::string& relative, int frames) const {
  // One sample frame is two 16-bit samples, so 4410 frames make 17640 bytes, a tenth of a second.
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames) * 4;
  std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
  // The RIFF size leaves out its own field and the tag before it: 44 header bytes less 8 is 36.
  put32(out, 36 + dataBytes);
  for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 2);
  put32(out, 44100);
  put32(out, 44100 * 4);
  put16(out, 4);
  put16(out, 16);
  for (char c : std::string("data")) out.push_back(static_cast<std::uint8_t>(c));
  put32(out, dataBytes);
  for (int i = 0; i < frames; ++i) {
    // The sign flips every 50 frames, so a cycle takes 100 frames and the tone is 441 Hz.
    const int v = (i / 50) % 2 == 0 ? 8000 : -8000;  // a quiet square wave
    // Both channels get the same sample; -8000 is stored as 0xE0C0, low byte first.
    put16(out, static_cast<unsigned>(v) & 0xFFFFu);
    put16(out, static_cast<unsigned>(v) & 0xFFFFu);
  }
  spill(file(relative), out);
}

void GameDir::writeOgg(const std::string& relative, int frames) const {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 2, 44100, 0.1f) != 0) throw std::runtime_error("vorbis init");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  // The block depends on the analysis state and that state on info, so the clearing calls at the
  // end run in the opposite order.
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  std::vector<std::uint8_t> out;
  ogg_page page;
  // Without flush, a page comes out only once libogg considers it ready; with flush, a partly
  // filled one is forced out. The page points into the stream's own memory, so its bytes are
  // copied at once.
  auto takePages = [&](bool flush) {
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      out.insert(out.end(), page.header, page.header + page.header_len);
      out.insert(out.end(), page.body, page.body + page.body_len);
    }
  };
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  // Vorbis audio must begin on a fresh page, so the three header packets are flushed before any
  // samples go in.
  takePages(true);
  constexpr int kChunk = 1024;
  for (int done = 0; done <= frames; done += kChunk) {
    const int n = done == frames ? 0 : std::min(kChunk, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, n);
      for (int i = 0; i < n; ++i) {
        const float v = ((done + i) / 50) % 2 == 0 ? 0.1f : -0.1f;
        buffer[0][i] = v;
        buffer[1][i] = v;
      }
    }
    vorbis_analysis_wrote(&dsp, n);
    // The encoder gathers samples into overlapping windows, so one chunk may yield no block or
    // several.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      // The null packet leaves delivery to the bitrate manager, which hands out the finished
      // packets in the loop below.
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        takePages(false);
      }
    }
    if (n == 0) break;
  }
  takePages(true);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  spill(file(relative), out);
}

void GameDir::writeAllEffects(int frames) const {
  for (const char* name :
       {"atk1", "damage", "l1", "landing", "msg", "select", "sw", "jump", "puwa"}) {
    writeWav(std::string("sound/se/") + name + ".wav", frames);
  }
}

void GameDir::writeText(const std::string& relative, const std::string& text) const {
  spill(file(relative), std::vector<std::uint8_t>(text.begin(), text.end()));
}

void GameDir::writeBytes(const std::string& relative,
                         const std::vector<std::uint8_t>& bytes) const {
  spill(file(relative), bytes);
}

void GameDir::writeWords(const std::string& relative,
                         const std::vector<std::int32_t>& words) const {
  std::vector<std::uint8_t> bytes;
  for (std::int32_t w : words) {
    // Shifting the unsigned value gives the low byte first whatever the host's byte order; -2
    // becomes FE FF FF FF.
    for (int b = 0; b < 4; ++b)
      bytes.push_back(static_cast<std::uint8_t>(std::uint32_t(w) >> (8 * b)));
  }
  spill(file(relative), bytes);
}

bool GameDir::exists(const std::string& relative) const {
  return fs::exists(file(relative));
}

std::vector<std::string> GameDir::listing() const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path_)) {
    // Named as it lies: a link is not followed (one may loop).
    names.push_back(entry.path().lexically_relative(path_).string());
  }
  // Directory iteration has no fixed order, so sorting is what makes two listings comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> GameDir::readBytes(const std::string& relative) const {
  return slurp(file(relative));
}

std::vector<std::int32_t> GameDir::readWords(const std::string& relative) const {
  const std::vector<std::uint8_t> bytes = readBytes(relative);
  std::vector<std::int32_t> words;
  // A tail of fewer than four bytes is dropped: 10 bytes give two words. Adding to `at` avoids the
  // wrap that size() - 4 would suffer on a short file.
  for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4) {
    words.push_back(static_cast<std::int32_t>(get32(bytes, at)));
  }
  return words;
}

std::string readTextFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeShellScript(const std::string& path, const std::string& body) {
  // The unnamed stream closes at the end of this statement, so the script is fully written before
  // its permissions change.
  std::ofstream(path) << "#!/bin/sh\n" << body;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add);
}

IndexedImage readIndexedBmp(const std::string& path) {
  IndexedImage image;
  const std::vector<std::uint8_t> in = slurp(path);
  // The 54 bytes cover both headers, so the fixed-offset reads below stay inside the vector.
  if (in.size() < 54 || in[0] != 'B' || in[1] != 'M') return image;
  const std::uint32_t offset = get32(in, 10);
  const std::int32_t w = static_cast<std::int32_t>(get32(in, 18));
  // The sign carries the row order: a negative height means that the top row is stored first.
  const std::int32_t rawH = static_cast<std::int32_t>(get32(in, 22));
  const int bpp = in[28] | (in[29] << 8);
  if (bpp != 8 || w <= 0 || rawH == 0) return image;
  const bool bottomUp = rawH > 0;
  const int h = bottomUp ? rawH : -rawH;
  const int stride = (w + 3) & ~3;
  if (in.size() < offset + static_cast<std::size_t>(stride * h)) return image;
  image.w = w;
  image.h = h;
  image.pixels.resize(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    // In a bottom-up file of height 4, output row 0 comes from stored row 3.
    const int row = bottomUp ? h - 1 - y : y;
    for (int x = 0; x < w; ++x) {
      image.pixels[static_cast<std::size_t>(y * w + x)] =
          in[offset + static_cast<std::size_t>(row * stride + x)];
    }
  }
  return image;
}

IndexedImage captureScreen() {
  IndexedImage image;
  if (drawTarget == nullptr || drawTarget->format->BitsPerPixel != 8) return image;
  // Some SDL surfaces have a valid pixel pointer only while locked, so `pixels` is read after this
  // call.
  SDL_LockSurface(drawTarget);
  image.w = drawTarget->w;
  image.h = drawTarget->h;
  image.pixels.resize(static_cast<std::size_t>(image.w * image.h));
  const auto* base = static_cast<const std::uint8_t*>(drawTarget->pixels);
  for (int y = 0; y < image.h; ++y) {
    for (int x = 0; x < image.w; ++x) {
      // Surface rows lie `pitch` bytes apart, which may be more than the width, while the result
      // is packed.
      image.pixels[static_cast<std::size_t>(y * image.w + x)] = base[y * drawTarget->pitch + x];
    }
  }
  SDL_UnlockSurface(drawTarget);
  return image;
}
