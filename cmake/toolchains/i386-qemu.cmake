# The i386 build run under qemu-user, so that the tests meet the processor
# models that qemu offers rather than the build machine's: run them with
# QEMU_CPU=pentium3, for example.
include(${CMAKE_CURRENT_LIST_DIR}/i386.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386-static)
