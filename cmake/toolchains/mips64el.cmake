# 64-bit little-endian MIPS (the n64 ABI), Debian's mips64el, with
# g++-mips64el-linux-gnuabi64 and qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(TALLIX_TRIPLET mips64el-linux-gnuabi64)
set(TALLIX_QEMU qemu-mips64el-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
