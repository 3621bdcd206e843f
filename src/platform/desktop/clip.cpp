// --clip OUT: the replay written as an animated WebP at twice the game's size instead of shown.
// No window opens and no sound plays; the frames come as fast as the machine makes them, each
// stamped with the game's own 16 ms, so the picture plays at the game's speed wherever it is
// posted. WebP rather than GIF: a GIF's delays are in hundredths of a second, and browsers
// slow any delay under two of them to a tenth of a second, so 16 ms cannot be shown.
#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include "platform/desktop/desktop.h"
#include "platform/files/posix_files.h"
#include "platform/platform.h"

namespace {

const int kClipScale = 2;
const int kClipWidth = kScreenWidthPixels * kClipScale;
const int kClipHeight = kScreenHeightPixels * kClipScale;
const int kFrameMs = 16;
// A progress line every second of play.
const int kProgressFrames = 60;
// The stage's start frames show the scene before its panel is drawn. A clip's first picture is
// the one a chat app shows for it, so the first whole frame starts the clip and takes their time.
const int kHalfDrawnFrames = 2;

char clipPath[kDesktopPathBytes];
// The clip is written here first, made when the clip is named, and renamed to clipPath once whole.
char partPath[kDesktopPathBytes + 8];
int partFile = -1;
bool published = false;
// A signal asks the clip to stop: the game ends at the frame's end, and nothing is published.
volatile sig_atomic_t endRequested = 0;
bool replayWhole = false;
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
  if (frames < kHalfDrawnFrames) {
    ++frames;
    return;
  }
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
  const int startMs = frames == kHalfDrawnFrames ? 0 : frames * kFrameMs;
  if (!WebPAnimEncoderAdd(encoder, &picture, startMs, &config)) {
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

// The replay has been shown to its end, unless a signal cut it short: the run ends here rather
// than going on to the title.
int clipReplayEnded() {
  replayWhole = endRequested == 0;
  return 1;
}

int clipFrameEnded() {
  return endRequested != 0 ? 1 : 0;
}

// However the program ends, a clip not published leaves no part file behind.
void removeUnpublishedPart() {
  if (published || partPath[0] == '\0') return;
  if (partFile >= 0) close(partFile);
  partFile = -1;
  unlink(partPath);
}

// The part file's bytes reach the disk before it takes the clip's name, so a power cut cannot
// leave an empty clip under that name. Returns 0, the reason it failed, or -1 when the run was
// asked to end meanwhile.
int publish(const uint8_t* bytes, size_t size) {
  int error = writeAll(partFile, bytes, size);
  if (error == 0 && fsync(partFile) != 0) error = errno;
  const int closed = close(partFile);
  partFile = -1;
  if (error == 0 && closed != 0) error = errno;
  if (error != 0) return error;
  // Asked to end while the clip was being assembled: the player no longer wants it.
  if (endRequested != 0) return -1;
  if (rename(partPath, clipPath) != 0) return errno;
  published = true;
  return 0;
}

// Once renamed the clip is there, but only a flushed folder keeps its new name through a power
// cut: a folder that cannot be flushed is reported, and the clip stays.
void flushClipFolder() {
  char folder[kDesktopPathBytes];
  strcpy(folder, clipPath);
  char* slash = strrchr(folder, '/');
  slash[slash == folder ? 1 : 0] = '\0';
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0 && fsync(fd) != 0) error = errno;
  if (fd >= 0) close(fd);
  if (error != 0 && error != EINVAL && error != EROFS) {
    fprintf(stderr, "velmorine: the clip %s is written, but its folder could not be flushed: %s\n",
            clipPath, strerror(error));
  }
}

// Last, once the game has shut down: the clip assembled and written whole under a name of its
// own, then given its real name, so that a clip cut short never passes for a whole one.
void finishClip() {
  if (endRequested != 0) {
    fprintf(stderr, "\nvelmorine: asked to end before the clip was whole: no clip written\n");
    failed = true;
  } else if (!failed && encoder == NULL) {
    fprintf(stderr, "velmorine: no frame of the replay was shown: no clip written\n");
    failed = true;
  } else if (!failed && !replayWhole) {
    fprintf(stderr, "\nvelmorine: the replay did not play to its end: no clip written\n");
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
    const int error = publish(data.bytes, data.size);
    if (error < 0) {
      fprintf(stderr, "\nvelmorine: asked to end before the clip was whole: no clip written\n");
      failed = true;
    } else if (error != 0) {
      fprintf(stderr, "\nvelmorine: cannot write the clip %s: %s\n", clipPath, strerror(error));
      failed = true;
    } else {
      fprintf(stderr, "\rvelmorine: the clip is written: %s, %d frames at %dx%d, %.2f s, %lu KB\n",
              clipPath, frames, kClipWidth, kClipHeight, frames * kFrameMs / 1000.0,
              static_cast<unsigned long>((data.size + 1023) / 1024));
      flushClipFolder();
    }
  }
  WebPDataClear(&data);
  if (encoder != NULL) WebPAnimEncoderDelete(encoder);
  encoder = NULL;
  WebPPictureFree(&picture);
  if (failed) exit(1);
}

// Whether `clip` is another name of the file `replay` names (a link to it counts as it).
bool sameFile(const char* clip, const char* replay) {
  struct stat one;
  struct stat other;
  return lstat(clip, &one) == 0 && stat(replay, &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

int cannotWriteClip(const char* why) {
  fprintf(stderr, "velmorine: cannot write the clip %s: %s\n", clipPath, why);
  return 1;
}

}  // namespace

int nameClipFile(const char* path, const char* replay) {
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
  // Everything that keeps the clip from its name is found now, before a whole replay has been
  // played for it.
  struct stat there;
  if (clipPath[n - 1] == '/' || (lstat(clipPath, &there) == 0 && S_ISDIR(there.st_mode))) {
    return cannotWriteClip("it is a folder");
  }
  if (replay != NULL && sameFile(clipPath, replay)) {
    fprintf(stderr, "velmorine: the clip %s would replace the replay it is made of\n", clipPath);
    return 2;
  }
  snprintf(partPath, sizeof partPath, "%s.part", clipPath);
  // Made new, never through a link planted under its name, and never over another clip's.
  partFile = open(partPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
  if (partFile < 0) {
    const int error = errno;
    partPath[0] = '\0';
    if (error != EEXIST) return cannotWriteClip(strerror(error));
    fprintf(stderr,
            "velmorine: cannot write the clip %s: %s.part is in the way (another clip being "
            "written, or one cut short: remove it first)\n",
            clipPath, clipPath);
    return 1;
  }
  atexit(removeUnpublishedPart);
  return 0;
}

void useClipPlatform() {
  // Unseen and unheard: SDL's own drivers for that, whatever the desktop offers.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // A signal ends the clip rather than the game the desktop would have shown.
  catchEndRequests(&endRequested);
  platform.ticks = clipTicks;
  platform.sleep = clipSleep;
  platform.framePresented = clipFramePresented;
  platform.frameEnded = clipFrameEnded;
  platform.prepareScreen = clipPrepareScreen;
  platform.openScreen = NULL;
  platform.showScreen = NULL;
  platform.replayEnded = clipReplayEnded;
  platform.relaunchMenu = finishClip;
  // It reads the replay and the settings it is watched with, and writes the clip alone.
  platform.readsSavesOnly = 1;
}
