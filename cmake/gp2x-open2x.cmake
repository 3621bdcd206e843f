# Cross build for the GP2X with its community's open2x toolchain: arm-open2x-linux- gcc 4.1
# (old ARM ABI, glibc 2.3), for the ARM920T, linked statically so the program needs nothing
# from the firmware. It builds the program only; the pictures and sounds come from a host build.
#
#   cmake -S . -B build-gp2x -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/gp2x-open2x.cmake \
#     -DGP2X_SYSROOT=/opt/open2x/gcc-4.1.1-glibc-2.3.6/arm-open2x-linux \
#     -DVELMORINE_BUNDLE_ASSETS=$PWD/build/game
#   cmake --build build-gp2x --target bundle
#
# GP2X_SYSROOT is the prefix the device libraries were installed into (configure
# --prefix=GP2X_SYSROOT): include/ and lib/ with static SDL 1.2, SDL_mixer 1.2 built with
# Tremor, Tremor (libvorbisidec) and libogg, and lib/pkgconfig/ with sdl.pc and SDL_mixer.pc.
# The compilers are arm-open2x-linux-gcc and -g++ from PATH, or GP2X_TOOLCHAIN_PREFIX names
# them with a directory (e.g. /opt/open2x/gcc-4.1.1-glibc-2.3.6/bin/arm-open2x-linux-).

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

# CMake reads this file again for its compiler checks; these two must reach them.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GP2X_SYSROOT GP2X_TOOLCHAIN_PREFIX)
if(NOT GP2X_SYSROOT)
  message(FATAL_ERROR "Set GP2X_SYSROOT to the prefix holding the device's SDL libraries")
endif()
if(NOT DEFINED GP2X_TOOLCHAIN_PREFIX)
  set(GP2X_TOOLCHAIN_PREFIX arm-open2x-linux-)
endif()

set(CMAKE_C_COMPILER ${GP2X_TOOLCHAIN_PREFIX}gcc)
set(CMAKE_CXX_COMPILER ${GP2X_TOOLCHAIN_PREFIX}g++)
set(CMAKE_C_FLAGS_INIT "-mcpu=arm920t")
set(CMAKE_CXX_FLAGS_INIT "-mcpu=arm920t")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -L${GP2X_SYSROOT}/lib")
# Static archives do not name what they need: SDL_mixer plays Ogg through Tremor and libogg,
# and SDL needs threads. Ending every link with the whole chain resolves it in any order.
set(CMAKE_CXX_STANDARD_LIBRARIES "-lSDL_mixer -lvorbisidec -logg -lSDL -lpthread -lm -ldl")

# Libraries and headers from the device prefix only; programs (pkg-config) from the host.
set(CMAKE_FIND_ROOT_PATH ${GP2X_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${GP2X_SYSROOT}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The handheld's platform and sound buffer; the runner, tools and tests are the build machine's.
set(VELMORINE_DEVICE ON CACHE BOOL "Build for the handheld")
set(VELMORINE_TOOLS OFF CACHE BOOL "Build the headless runner and the asset tools")
set(VELMORINE_TESTS OFF CACHE BOOL "Build the tests")
