# IBM Z, big-endian, with Debian's g++-s390x-linux-gnu and qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TALLIX_TRIPLET s390x-linux-gnu)
set(TALLIX_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
