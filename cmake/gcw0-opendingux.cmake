# Cross build for OpenDingux (the gcw0 family: RG350, RG280, GCW Zero, PocketGo2; the lepus
# family's RG300 and RS-97 run the same package) with OpenDingux's own toolchain: mipsel-gcw0-
# linux-uclibc gcc and its sysroot, whose SDL 1.2 and SDL_mixer 1.2 the device has. It builds the
# package only; the pictures, sounds and icon come from a host build.
#
#   cmake -S . -B build-gcw0 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/gcw0-opendingux.cmake \
#     -DGCW0_TOOLCHAIN=/opt/gcw0-toolchain \
#     -DVELMORINE_BUNDLE_ASSETS=$PWD/build/game \
#     -DVELMORINE_OPK_ICON=$PWD/build/icons/hicolor/32x32/apps/velmorine.png
#   cmake --build build-gcw0 --target opk
#
# GCW0_TOOLCHAIN is where OpenDingux's toolchain was unpacked (bin/mipsel-gcw0-linux-uclibc-gcc
# and mipsel-gcw0-linux-uclibc/sysroot/ with usr/lib/pkgconfig/sdl.pc and SDL_mixer.pc);
# GCW0_SYSROOT names another sysroot. mksquashfs (squashfs-tools) comes from the build machine.
# The handhelds check (tools/handhelds/) builds the package with Debian's mipsel compiler and
# everything linked statically instead (cmake/opendingux-static.cmake), to run it under qemu.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)

# CMake reads this file again for its compiler checks; these must reach them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GCW0_TOOLCHAIN GCW0_SYSROOT)
if(NOT GCW0_TOOLCHAIN)
  set(GCW0_TOOLCHAIN /opt/gcw0-toolchain)
endif()
if(NOT GCW0_SYSROOT)
  set(GCW0_SYSROOT ${GCW0_TOOLCHAIN}/mipsel-gcw0-linux-uclibc/sysroot)
endif()
if(NOT EXISTS ${GCW0_SYSROOT}/usr/include/SDL/SDL.h)
  message(FATAL_ERROR "No OpenDingux sysroot with SDL 1.2 at ${GCW0_SYSROOT}: set GCW0_TOOLCHAIN "
    "(or GCW0_SYSROOT)")
endif()

set(CMAKE_C_COMPILER ${GCW0_TOOLCHAIN}/bin/mipsel-gcw0-linux-uclibc-gcc)
set(CMAKE_CXX_COMPILER ${GCW0_TOOLCHAIN}/bin/mipsel-gcw0-linux-uclibc-g++)
set(CMAKE_SYSROOT ${GCW0_SYSROOT})

# Libraries and headers from the sysroot only; programs (pkg-config, mksquashfs) from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${GCW0_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} ${GCW0_SYSROOT}/usr/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The runner, tools and tests are the build machine's; the package is the OpenDingux program's.
set(VELMORINE_TOOLS OFF CACHE BOOL "Build the headless runner and the asset tools")
set(VELMORINE_TESTS OFF CACHE BOOL "Build the tests")
