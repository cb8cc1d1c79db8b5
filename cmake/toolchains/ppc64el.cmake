# 64-bit little-endian POWER (POWER8 and later), Debian's ppc64el, with
# g++-powerpc64le-linux-gnu and qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(TALLIX_TRIPLET powerpc64le-linux-gnu)
set(TALLIX_QEMU qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
