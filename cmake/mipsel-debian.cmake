# Cross build for little-endian MIPS, the CPU of today's 320x240 handhelds, with Debian's mipsel
# compiler (mipsel-linux-gnu-g++), run under qemu-mipsel: the CPU check plays the game on it
# (tools/cpu/). The rest: debian-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(VELMORINE_CROSS_ARCH mipsel)
set(VELMORINE_CROSS_TRIPLE mipsel-linux-gnu)
set(VELMORINE_CROSS_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
