# Cross build for 64-bit Windows with Debian's mingw-w64 compiler (the win32 thread model, which
# needs no threading DLL), linked against classic SDL 1.2 (SDL.dll), SDL_mixer 1.2 and Vorbis in
# the prefix that tools/windows/setup.sh builds and prints; anything built here that must run
# runs under wine. tools/windows/check.sh builds with it:
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw64.cmake \
#     -DVELMORINE_WINDOWS_PREFIX="$(tools/windows/setup.sh | tail -1)" \
#     -DVELMORINE_HOST_TOOLS=build/VelmorineHostTools.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(VELMORINE_WINDOWS_PREFIX "${VELMORINE_WINDOWS_PREFIX}" CACHE PATH
  "The prefix with SDL 1.2 and SDL_mixer for Windows (tools/windows/setup.sh prints it)")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORINE_WINDOWS_PREFIX)
if(NOT EXISTS "${VELMORINE_WINDOWS_PREFIX}/bin/SDL.dll")
  message(FATAL_ERROR "No Windows SDL at '${VELMORINE_WINDOWS_PREFIX}': run tools/windows/setup.sh "
    "and pass the prefix it prints as -DVELMORINE_WINDOWS_PREFIX")
endif()
set(CMAKE_FIND_ROOT_PATH "${VELMORINE_WINDOWS_PREFIX}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's own .pc files, which name their real paths.
set(ENV{PKG_CONFIG_LIBDIR} "${VELMORINE_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The C and C++ runtimes go into the program, so the zip needs no compiler DLLs beside SDL.dll.
# No link time in the program's header: the same source links to the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
