// --clip OUT: the replay written as an animated WebP at twice the game's size instead of shown.
// No window opens and no sound plays; the frames come as fast as the machine makes them, each
// stamped with the game's own 16 ms, so the picture plays at the game's speed wherever it is
// posted. WebP rather than GIF: a GIF's delays are in hundredths of a second, and browsers
// slow any delay under two of them to a tenth of a second, so 16 ms cannot be shown.
#include <SDL.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "platform/desktop/desktop.h"
#include "platform/platform.h"

namespace {

const int kClipScale = 2;
const int kClipWidth = kScreenWidthPixels * kClipScale;
const int kClipHeight = kScreenHeightPixels * kClipScale;
const int kFrameMs = 16;
// A progress line every second of play.
const int kProgressFrames = 60;

char clipPath[kDesktopPathBytes];
WebPAnimEncoder* encoder = NULL;
WebPPicture picture;
WebPConfig config;
int frames = 0;
uint32_t virtualMs = 0;
bool failed = false;

uint32_t clipTicks() {
  return virtualMs;
}

// No frame waits for the clock: the game's pacing sees the time it asked for pass at once.
void clipSleep(uint32_t ms) {
  virtualMs += ms;
}

// A window is never wanted; the screen is the game's own 8-bit one.
uint32_t clipPrepareScreen(int) {
  return 0;
}

int startEncoder() {
  WebPAnimEncoderOptions options;
  if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config) ||
      !WebPPictureInit(&picture)) {
    return -1;
  }
  // The game's few flat colours pack tightly without loss, every pixel as the game drew it.
  config.lossless = 1;
  config.method = 4;
  config.quality = 50;
  config.exact = 1;
  options.anim_params.loop_count = 0;
  picture.use_argb = 1;
  picture.width = kClipWidth;
  picture.height = kClipHeight;
  if (!WebPPictureAlloc(&picture)) return -1;
  encoder = WebPAnimEncoderNew(kClipWidth, kClipHeight, &options);
  return encoder != NULL ? 0 : -1;
}

void clipFramePresented() {
  if (failed) return;
  SDL_Surface* screen = SDL_GetVideoSurface();
  if (screen == NULL || screen->format->palette == NULL) return;
  if (encoder == NULL && startEncoder() != 0) {
    fprintf(stderr, "\nvelmorine: cannot start the clip: out of memory\n");
    failed = true;
    return;
  }
  const SDL_Color* colours = screen->format->palette->colors;
  if (SDL_MUSTLOCK(screen)) SDL_LockSurface(screen);
  for (int y = 0; y < kScreenHeightPixels; ++y) {
    const Uint8* from = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch;
    uint32_t* to = picture.argb + y * kClipScale * picture.argb_stride;
    for (int x = 0; x < kScreenWidthPixels; ++x) {
      const SDL_Color c = colours[from[x]];
      const uint32_t argb =
          0xFF000000u | static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
      to[kClipScale * x] = argb;
      to[kClipScale * x + 1] = argb;
    }
    memcpy(to + picture.argb_stride, to, kClipWidth * sizeof *to);
  }
  if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
  if (!WebPAnimEncoderAdd(encoder, &picture, frames * kFrameMs, &config)) {
    fprintf(stderr, "\nvelmorine: cannot add frame %d to the clip: %s\n", frames,
            WebPAnimEncoderGetError(encoder));
    failed = true;
    return;
  }
  ++frames;
  if (frames % kProgressFrames == 0) {
    fprintf(stderr, "\rvelmorine: writing the clip: %d frames, %.1f s of play", frames,
            frames * kFrameMs / 1000.0);
    fflush(stderr);
  }
}

// The replay has been shown whole: the run ends here rather than going on to the title.
int clipReplayEnded() {
  return 1;
}

int writeWhole(const char* path, const uint8_t* bytes, size_t size) {
  FILE* file = fopen(path, "wb");
  if (file == NULL) return -1;
  const bool written = fwrite(bytes, 1, size, file) == size;
  if (fclose(file) != 0 || !written) {
    const int error = errno;
    remove(path);
    errno = error;
    return -1;
  }
  return 0;
}

// Last, once the game has shut down: the clip assembled and written whole under a name of its
// own, then given its real name, so that a clip cut short never passes for a whole one.
void finishClip() {
  if (!failed && frames == 0) {
    fprintf(stderr, "velmorine: no frame of the replay was shown: no clip written\n");
    failed = true;
  }
  WebPData data;
  WebPDataInit(&data);
  if (!failed && (!WebPAnimEncoderAdd(encoder, NULL, frames * kFrameMs, NULL) ||
                  !WebPAnimEncoderAssemble(encoder, &data))) {
    fprintf(stderr, "\nvelmorine: cannot make the clip: %s\n", WebPAnimEncoderGetError(encoder));
    failed = true;
  }
  if (!failed) {
    char part[kDesktopPathBytes + 8];
    snprintf(part, sizeof part, "%s.part", clipPath);
    if (writeWhole(part, data.bytes, data.size) != 0 || rename(part, clipPath) != 0) {
      fprintf(stderr, "\nvelmorine: cannot write the clip %s: %s\n", clipPath, strerror(errno));
      remove(part);
      failed = true;
    } else {
      fprintf(stderr, "\rvelmorine: the clip is written: %s, %d frames at %dx%d, %.2f s, %lu KB\n",
              clipPath, frames, kClipWidth, kClipHeight, frames * kFrameMs / 1000.0,
              static_cast<unsigned long>((data.size + 1023) / 1024));
    }
  }
  WebPDataClear(&data);
  if (encoder != NULL) WebPAnimEncoderDelete(encoder);
  encoder = NULL;
  WebPPictureFree(&picture);
  if (failed) exit(1);
}

}  // namespace

int nameClipFile(const char* path) {
  char where[kDesktopPathBytes];
  if (path[0] == '/') {
    where[0] = '\0';
  } else if (getcwd(where, sizeof where) == NULL) {
    fprintf(stderr, "velmorine: cannot write the clip %s: %s\n", path, strerror(errno));
    return 1;
  }
  const int n = snprintf(clipPath, sizeof clipPath, "%s%s%s", where, where[0] ? "/" : "", path);
  if (n < 0 || n >= static_cast<int>(sizeof clipPath)) {
    fprintf(stderr, "velmorine: the clip's name is too long: %s\n", path);
    return 2;
  }
  // Its folder must take the file: found now, before a whole replay has been played for it.
  char folder[kDesktopPathBytes];
  strcpy(folder, clipPath);
  char* slash = strrchr(folder, '/');
  if (slash == folder)
    slash[1] = '\0';
  else
    *slash = '\0';
  if (access(folder, W_OK) != 0) {
    fprintf(stderr, "velmorine: cannot write the clip %s: %s\n", clipPath, strerror(errno));
    return 1;
  }
  return 0;
}

void useClipPlatform() {
  // Unseen and unheard: SDL's own drivers for that, whatever the desktop offers.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform.ticks = clipTicks;
  platform.sleep = clipSleep;
  platform.framePresented = clipFramePresented;
  platform.prepareScreen = clipPrepareScreen;
  platform.openScreen = NULL;
  platform.showScreen = NULL;
  platform.replayEnded = clipReplayEnded;
  platform.relaunchMenu = finishClip;
}
