/* Decodes one Ogg Vorbis file to 16-bit PCM and throws it away, as the mixer's music player
 * does: with libvorbisfile (floating point), or with Tremor (integer) when built with -DTREMOR.
 * The decoding alone lies between the two calls of mark(); prints the samples decoded.
 * Usage: decode FILE.ogg */
#include <stdio.h>

#ifdef TREMOR
#include <tremor/ivorbisfile.h>
#else
#include <vorbis/vorbisfile.h>
#endif

__attribute__((noinline)) void mark(void) {
  __asm__ volatile("" ::: "memory");
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: decode FILE.ogg\n");
    return 2;
  }
  FILE* f = fopen(argv[1], "rb");
  OggVorbis_File vf;
  if (f == NULL || ov_open(f, &vf, NULL, 0) != 0) {
    fprintf(stderr, "decode: cannot open %s\n", argv[1]);
    return 1;
  }
  const vorbis_info* info = ov_info(&vf, -1);
  static char pcm[4096];
  long bytes = 0;
  int section = 0;
  mark();
  for (;;) {
#ifdef TREMOR
    const long got = ov_read(&vf, pcm, sizeof pcm, &section);
#else
    const long got = ov_read(&vf, pcm, sizeof pcm, 0, 2, 1, &section);
#endif
    if (got <= 0) break;
    bytes += got;
  }
  mark();
  printf("rate %ld channels %d frames %ld\n", (long)info->rate, info->channels,
         bytes / 2 / info->channels);
  ov_clear(&vf);
  return 0;
}
