# Cross build for the handheld's CPU with Debian's armel compiler (arm-linux-gnueabi-g++): code
# for the ARM920T (ARMv4T, no FPU, soft-float EABI), linked against the armel SDL 1.2 and
# SDL_mixer 1.2 in a sysroot that tools/arm/setup.sh unpacks; anything built here that must run
# runs under qemu-arm. The ARM check and the device benchmark build with it (tools/arm/); the
# device's own program comes from its own toolchain (gp2x-open2x.cmake).
#
#   cmake -S . -B build-armel -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/armel-debian.cmake \
#     -DVELMORINE_HOST_TOOLS=build/VelmorineHostTools.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_C_FLAGS_INIT "-march=armv4t -mtune=arm920t")
set(CMAKE_CXX_FLAGS_INIT "-march=armv4t -mtune=arm920t")

# The sysroot lives beside the build directories unless another is named.
if(NOT VELMORINE_ARMEL_SYSROOT)
  get_filename_component(VELMORINE_ARMEL_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-armel-sysroot"
    ABSOLUTE)
endif()
set(VELMORINE_ARMEL_SYSROOT "${VELMORINE_ARMEL_SYSROOT}" CACHE PATH "The armel sysroot")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORINE_ARMEL_SYSROOT)
if(NOT EXISTS "${VELMORINE_ARMEL_SYSROOT}/usr/lib/arm-linux-gnueabi/libSDL.so")
  message(FATAL_ERROR "No armel sysroot at ${VELMORINE_ARMEL_SYSROOT}: run tools/arm/setup.sh")
endif()
set(CMAKE_SYSROOT "${VELMORINE_ARMEL_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files and prefixes their paths with it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR}
  "${CMAKE_SYSROOT}/usr/lib/arm-linux-gnueabi/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")

# Debian's armel libraries are ARMv5TE code, but the SDL2 beneath sdl12-compat issues one ARMv6
# CP15 barrier that qemu's ARMv5 CPUs reject: arm1136 (ARMv6) runs it all; our own code is ARMv4T.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm1136 -L "${CMAKE_SYSROOT}")
