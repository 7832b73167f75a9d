# Shared part of the cross toolchains: Debian's cross compiler for S32CONV_TRIPLE, its
# libraries under /usr/<triple>, and qemu-user to run what is built (tests, test discovery)
# with that folder as the root for the target's dynamic loader and libraries.
# S32CONV_DEBIAN_ARCH names the target's Debian architecture, for the packages.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${S32CONV_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${S32CONV_TRIPLE}-g++)

# The target's own Debian packages (dpkg --add-architecture), Qt 6 among them, keep their
# libraries and CMake files in /usr/lib/<triple>, under the second root; the compiler
# searches there too.
set(CMAKE_FIND_ROOT_PATH /usr/${S32CONV_TRIPLE} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)  # programs (sox, ffmpeg) are the host's
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${S32CONV_QEMU_ARCH} -L /usr/${S32CONV_TRIPLE})
