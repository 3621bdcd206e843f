# The PortMaster port's build: 64-bit ARM with Debian's arm64 compiler against an arm64 Debian 11
# "bullseye" root (build-portmaster-sysroot/, which tools/handhelds/setup.sh unpacks and shows the
# port's own SDL 1.2 and SDL_mixer in), so that the program needs no glibc newer than 2.31's
# symbols and loads on devices from glibc 2.30 up (tools/handhelds/check.sh measures it):
#
#   cmake -S . -B build-portmaster -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/portmaster-debian.cmake \
#     -DVELMORINE_HOST_TOOLS=build/VelmorineHostTools.cmake
if(NOT VELMORINE_SYSROOT)
  get_filename_component(VELMORINE_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-portmaster-sysroot"
    ABSOLUTE)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/arm64-debian.cmake)

# Debian's cross compiler looks in its own /usr/aarch64-linux-gnu (Debian 12's glibc 2.36 headers
# and libraries) before any sysroot; here it sees the root's alone: its C library, and Debian
# 11's C++ runtime and libgcc, which the programs link in (-static-libstdc++ -static-libgcc).
execute_process(COMMAND ${VELMORINE_CROSS_TRIPLE}-gcc -print-file-name=include
  OUTPUT_VARIABLE compiler_include OUTPUT_STRIP_TRAILING_WHITESPACE)
set(root_include "-isystem ${CMAKE_SYSROOT}/usr/include/${VELMORINE_CROSS_TRIPLE}"
  "-isystem ${CMAKE_SYSROOT}/usr/include")
set(cxx_include "-isystem ${CMAKE_SYSROOT}/usr/include/c++/10"
  "-isystem ${CMAKE_SYSROOT}/usr/include/${VELMORINE_CROSS_TRIPLE}/c++/10"
  "-isystem ${CMAKE_SYSROOT}/usr/include/c++/10/backward")
string(JOIN " " CMAKE_C_FLAGS_INIT -nostdinc "-isystem ${compiler_include}" ${root_include})
string(JOIN " " CMAKE_CXX_FLAGS_INIT -nostdinc ${cxx_include} "-isystem ${compiler_include}"
  ${root_include})
string(JOIN " " root_libraries "-B${CMAKE_SYSROOT}/usr/lib/${VELMORINE_CROSS_TRIPLE}/"
  "-L${CMAKE_SYSROOT}/usr/lib/${VELMORINE_CROSS_TRIPLE}"
  "-L${CMAKE_SYSROOT}/lib/${VELMORINE_CROSS_TRIPLE}"
  "-L${CMAKE_SYSROOT}/usr/lib/gcc/${VELMORINE_CROSS_TRIPLE}/10")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${root_libraries}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${root_libraries}")
# zlib is linked in from the root: a device's own libz is not the port's to count on.
set(ZLIB_USE_STATIC_LIBS ON)
