# Cross build for the handheld's CPU with Debian's armel compiler (arm-linux-gnueabi-g++): code
# for the ARM920T (ARMv4T, no FPU, soft-float EABI), run under qemu-arm. The CPU check and the
# device benchmark build with it (tools/cpu/); the device's own program comes from its own
# toolchain (gp2x-open2x.cmake). The rest is shared: debian-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(VELMORINE_CROSS_ARCH armel)
set(VELMORINE_CROSS_TRIPLE arm-linux-gnueabi)
set(CMAKE_C_FLAGS_INIT "-march=armv4t -mtune=arm920t")
set(CMAKE_CXX_FLAGS_INIT "-march=armv4t -mtune=arm920t")
# Debian's armel libraries are ARMv5TE code, but the SDL2 beneath sdl12-compat issues one ARMv6
# CP15 barrier that qemu's ARMv5 CPUs reject: arm1136 (ARMv6) runs it all; our own code is ARMv4T.
set(VELMORINE_CROSS_QEMU qemu-arm -cpu arm1136)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
