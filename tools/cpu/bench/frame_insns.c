/* frame_insns: a qemu TCG plugin that counts the guest instructions each thread executes and cuts
 * the main thread's count into frames at the entry of one function (the frame pace) and each frame
 * in two at the entry of another (the screen's presentation).
 *
 *   qemu-arm -plugin frame_insns.so,mark=0xADDR[,split=0xADDR][,out=FILE] PROGRAM ...
 *
 * Writes one line per frame, "frame N total T game G present P": T instructions from the previous
 * mark to this one, G of them before the split, P after it; then "rest" (after the last mark) and
 * one "thread" total per guest thread. Every instruction of an executed block counts, a
 * condition-failed one too (it takes its cycle on the ARM920T as well). */
#include <inttypes.h>
#include <qemu-plugin.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

enum { kMaxThreads = 256 };
enum { kMark = 1, kSplit = 2 };

/* Each guest thread is a vCPU of its own and adds only to its own counter. */
static uint64_t executed[kMaxThreads];
static uint64_t markAddr;
static uint64_t splitAddr;
static FILE* out;

/* The main thread's frame in progress. */
static uint64_t frameStart;
static uint64_t splitAt;
static int splitSeen;
static long frame;

static void onBlock(unsigned int vcpu, void* udata) {
  executed[vcpu % kMaxThreads] += (uintptr_t)udata;
}

/* A block's count is added as it starts, so a marked instruction subtracts the ones of its block
 * still to come (itself included): the count stops exactly before it. */
static void onMarker(unsigned int vcpu, void* udata) {
  if (vcpu != 0) return;
  const uintptr_t data = (uintptr_t)udata;
  const uint64_t now = executed[0] - (data & 0xFFFFu);
  if ((data >> 16) == kSplit) {
    splitAt = now;
    splitSeen = 1;
    return;
  }
  const uint64_t total = now - frameStart;
  const uint64_t game = splitSeen ? splitAt - frameStart : total;
  ++frame;
  fprintf(out, "frame %ld total %" PRIu64 " game %" PRIu64 " present %" PRIu64 "\n", frame, total,
          game, total - game);
  frameStart = now;
  splitSeen = 0;
}

static void onTranslate(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
  (void)id;
  const size_t n = qemu_plugin_tb_n_insns(tb);
  qemu_plugin_register_vcpu_tb_exec_cb(tb, onBlock, QEMU_PLUGIN_CB_NO_REGS, (void*)(uintptr_t)n);
  for (size_t i = 0; i < n; ++i) {
    struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
    const uint64_t addr = qemu_plugin_insn_vaddr(insn);
    int kind = 0;
    if (addr == markAddr) kind = kMark;
    if (splitAddr != 0 && addr == splitAddr) kind = kSplit;
    if (kind == 0) continue;
    const uintptr_t data = ((uintptr_t)kind << 16) | (uintptr_t)(n - i);
    qemu_plugin_register_vcpu_insn_exec_cb(insn, onMarker, QEMU_PLUGIN_CB_NO_REGS, (void*)data);
  }
}

static void onExit(qemu_plugin_id_t id, void* p) {
  (void)id;
  (void)p;
  fprintf(out, "rest %" PRIu64 "\n", executed[0] - frameStart);
  for (int t = 0; t < kMaxThreads; ++t) {
    if (executed[t] != 0) fprintf(out, "thread %d %" PRIu64 "\n", t, executed[t]);
  }
  if (out != stderr) fclose(out);
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc,
                                           char** argv) {
  (void)info;
  const char* path = NULL;
  for (int i = 0; i < argc; ++i) {
    if (strncmp(argv[i], "mark=", 5) == 0) {
      markAddr = strtoull(argv[i] + 5, NULL, 0);
    } else if (strncmp(argv[i], "split=", 6) == 0) {
      splitAddr = strtoull(argv[i] + 6, NULL, 0);
    } else if (strncmp(argv[i], "out=", 4) == 0) {
      path = argv[i] + 4;
    } else {
      fprintf(stderr, "frame_insns: unknown argument %s\n", argv[i]);
      return -1;
    }
  }
  if (markAddr == 0) {
    fprintf(stderr, "frame_insns: mark=ADDRESS is needed\n");
    return -1;
  }
  out = path != NULL ? fopen(path, "w") : stderr;
  if (out == NULL) return -1;
  qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
  qemu_plugin_register_atexit_cb(id, onExit, NULL);
  return 0;
}
