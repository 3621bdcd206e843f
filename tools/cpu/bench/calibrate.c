/* Calibrates the instruction count: between two calls of mark() the main thread runs a loop of
 * exactly 2 x 1,000,000 instructions, plus the few that return from the first call. */
__attribute__((noinline)) void mark(void) {
  __asm__ volatile("" ::: "memory");
}

int main(void) {
  mark();
  unsigned n = 1000000;
  __asm__ volatile(
      "1: subs %0, %0, #1\n"
      "bne 1b\n"
      : "+r"(n)::"cc");
  mark();
  return 0;
}
