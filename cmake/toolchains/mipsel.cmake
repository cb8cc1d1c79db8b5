# 32-bit little-endian MIPS, Debian's mipsel, with g++-mipsel-linux-gnu and
# qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(TALLIX_TRIPLET mipsel-linux-gnu)
set(TALLIX_QEMU qemu-mipsel-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
