# 32-bit ARM with hardware floating point, Debian's armhf, with
# g++-arm-linux-gnueabihf and qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(TALLIX_TRIPLET arm-linux-gnueabihf)
set(TALLIX_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
