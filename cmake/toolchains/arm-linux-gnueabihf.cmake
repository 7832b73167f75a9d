# 32-bit ARM Linux, hard float (Debian armhf), with g++-arm-linux-gnueabihf; runs under
# qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(S32CONV_TRIPLE arm-linux-gnueabihf)
set(S32CONV_QEMU_ARCH arm)
set(S32CONV_LOADER ld-linux-armhf.so.3)
set(S32CONV_DEBIAN_ARCH armhf)
include(${CMAKE_CURRENT_LIST_DIR}/DebianCross.cmake)
