# Cross build for 64-bit ARM with Debian's arm64 compiler (aarch64-linux-gnu-g++), run under
# qemu-aarch64: the CPU check plays the game on it (tools/cpu/). The rest: debian-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VELMORINE_CROSS_ARCH arm64)
set(VELMORINE_CROSS_TRIPLE aarch64-linux-gnu)
set(VELMORINE_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
