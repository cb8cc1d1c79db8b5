# 32-bit ARM with software floating point, Debian's armel (ARMv5TE), with
# g++-arm-linux-gnueabi and qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR armv5tel)
set(TALLIX_TRIPLET arm-linux-gnueabi)
set(TALLIX_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
