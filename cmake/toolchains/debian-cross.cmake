# What Debian's cross toolchains have in common, included by a toolchain
# file once it has set TALLIX_TRIPLET (the GNU triplet that prefixes the
# compilers of g++-TRIPLET) and, for a target that this machine cannot run
# by itself, TALLIX_QEMU (the qemu-user emulator of the target). binfmt need
# not be registered: ctest, GoogleTest's test discovery and the end-to-end
# tests start target programs through the emulator, which finds the
# target's dynamic loader and libraries under /usr/TRIPLET.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${TALLIX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TALLIX_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TALLIX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(DEFINED TALLIX_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TALLIX_QEMU} -L /usr/${TALLIX_TRIPLET})
endif()
