# 32-bit x86, Debian's i386 (i686, whose baseline has no SSE2), with
# g++-i686-linux-gnu. The build machine runs its programs itself, as an
# x86-64 Linux system does, once Debian's 32-bit runtime (libc6-i386,
# lib32stdc++6, lib32gcc-s1) is installed; so no emulator.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TALLIX_TRIPLET i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
