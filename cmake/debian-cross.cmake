# What the Debian cross builds share (armel-debian.cmake, arm64-debian.cmake, mipsel-debian.cmake,
# s390x-debian.cmake set the CPU, then include this): Debian's cross compiler for the CPU's triple,
# linked against that architecture's SDL 1.2 and SDL_mixer 1.2 in a sysroot that
# tools/cpu/setup.sh unpacks, and qemu-user as the emulator for anything built here that must run.
#
#   cmake -S . -B build-s390x -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-debian.cmake \
#     -DVELMORINE_HOST_TOOLS=build/VelmorineHostTools.cmake
#
# Set before including: VELMORINE_CROSS_ARCH (Debian's name), VELMORINE_CROSS_TRIPLE and
# VELMORINE_CROSS_QEMU (the qemu-user command, with any CPU option).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VELMORINE_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${VELMORINE_CROSS_TRIPLE}-g++)

# The sysroot lives beside the build directories unless another is named.
if(NOT VELMORINE_SYSROOT)
  get_filename_component(VELMORINE_SYSROOT
    "${CMAKE_CURRENT_LIST_DIR}/../build-${VELMORINE_CROSS_ARCH}-sysroot" ABSOLUTE)
endif()
set(VELMORINE_SYSROOT "${VELMORINE_SYSROOT}" CACHE PATH "The ${VELMORINE_CROSS_ARCH} sysroot")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORINE_SYSROOT)
if(NOT EXISTS "${VELMORINE_SYSROOT}/usr/lib/${VELMORINE_CROSS_TRIPLE}/libSDL.so")
  message(FATAL_ERROR "No ${VELMORINE_CROSS_ARCH} sysroot at ${VELMORINE_SYSROOT}: "
    "run tools/cpu/setup.sh ${VELMORINE_CROSS_ARCH}")
endif()
set(CMAKE_SYSROOT "${VELMORINE_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the sysroot's .pc files and prefixes their paths with it.
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/lib/${VELMORINE_CROSS_TRIPLE}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")

set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORINE_CROSS_QEMU} -L "${CMAKE_SYSROOT}")
