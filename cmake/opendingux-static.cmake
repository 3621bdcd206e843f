# Cross build of the OpenDingux package whose program needs nothing from the device but its
# kernel: Debian's mipsel compiler, everything linked statically (glibc's libc.a, the C++ runtime,
# and the classic SDL 1.2, SDL_mixer 1.2, Vorbis and ALSA libraries that
# tools/handhelds/opendingux_libs.sh builds into build-opendingux-libs/). The program has no
# loader to ask for and no library to look up, so the same file starts on the gcw0 family's
# uClibc and the lepus family's musl; anything built here runs under qemu-mipsel as it is.
#
#   cmake -S . -B build-opendingux -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/opendingux-static.cmake \
#     -DVELMORINE_HOST_TOOLS=build/VelmorineHostTools.cmake
#   cmake --build build-opendingux --target opk
#
# (cmake/gcw0-opendingux.cmake builds the same package with OpenDingux's own toolchain instead.)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)

if(NOT VELMORINE_OPENDINGUX_LIBS)
  get_filename_component(VELMORINE_OPENDINGUX_LIBS
    "${CMAKE_CURRENT_LIST_DIR}/../build-opendingux-libs" ABSOLUTE)
endif()
set(VELMORINE_OPENDINGUX_LIBS "${VELMORINE_OPENDINGUX_LIBS}" CACHE PATH
  "The static SDL 1.2, SDL_mixer, Vorbis and ALSA for OpenDingux")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELMORINE_OPENDINGUX_LIBS)
if(NOT EXISTS "${VELMORINE_OPENDINGUX_LIBS}/lib/libSDL.a")
  message(FATAL_ERROR "No static SDL 1.2 at ${VELMORINE_OPENDINGUX_LIBS}: run "
    "tools/handhelds/opendingux_libs.sh")
endif()
# Libraries are looked up in the prefix only: the C library's (libm, libpthread) are left to the
# compiler, which links its static ones, where a search would find their shared ones. No sysroot
# of a device: the compiler's own C library is the one linked in.
set(CMAKE_FIND_ROOT_PATH "${VELMORINE_OPENDINGUX_LIBS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's own .pc files, with the libraries a static link needs.
set(ENV{PKG_CONFIG_LIBDIR} "${VELMORINE_OPENDINGUX_LIBS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# The package carries the licences of everything linked in (dist/CMakeLists.txt).
set(VELMORINE_OPK_LINKED_LICENSES "${VELMORINE_OPENDINGUX_LIBS}/licenses")

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel)
