# 64-bit ARM Linux (Debian arm64), with g++-aarch64-linux-gnu; runs under qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(S32CONV_TRIPLE aarch64-linux-gnu)
set(S32CONV_QEMU_ARCH aarch64)
set(S32CONV_LOADER ld-linux-aarch64.so.1)
set(S32CONV_DEBIAN_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
