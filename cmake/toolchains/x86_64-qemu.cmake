# The x86-64 build run under qemu-user, so that the tests meet the processor
# models that qemu offers rather than the build machine's: run them with
# QEMU_CPU=Westmere, for example. Like many toolchain files it names no
# processor; the build asks the compiler what it targets.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER x86_64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER x86_64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-x86_64-static)
