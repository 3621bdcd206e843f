// A build without libwebp (Windows, the other CPUs' checks) writes no clips, and says so.
#include <stdio.h>

#include "platform/desktop/desktop.h"

int nameClipFile(const char*, const char*) {
  fprintf(stderr, "velmorine: this build writes no clips: it was built without libwebp\n");
  return 2;
}

void useClipPlatform() {}
