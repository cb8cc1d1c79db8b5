# 64-bit RISC-V (RV64GC), Debian's riscv64, with g++-riscv64-linux-gnu and
# qemu-user-static.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(TALLIX_TRIPLET riscv64-linux-gnu)
set(TALLIX_QEMU qemu-riscv64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
