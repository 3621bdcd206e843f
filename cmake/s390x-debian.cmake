# Cross build for big-endian s390x with Debian's compiler (s390x-linux-gnu-g++), run under
# qemu-s390x: the CPU check plays the game on it (tools/cpu/) to prove that the files are the same
# little-endian words on a big-endian CPU. The rest: debian-cross.cmake.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VELMORINE_CROSS_ARCH s390x)
set(VELMORINE_CROSS_TRIPLE s390x-linux-gnu)
set(VELMORINE_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
