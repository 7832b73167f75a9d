# Shared part of the cross toolchains: Debian's cross compiler for S32CONV_TRIPLE, its
# libraries under /usr/<triple>, and qemu-user to run what is built (tests, test discovery)
# with that folder as the root for the target's dynamic loader and libraries.
# S32CONV_LOADER is the target's dynamic loader, S32CONV_DEBIAN_ARCH its Debian architecture
# (for the packages).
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

# pkg-config, the host's program, reads the .pc files of the target's packages (libsndfile,
# TagLib and libsoxr for the media layer), not the host's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${S32CONV_TRIPLE}/pkgconfig:/usr/share/pkgconfig)

# The programs start through the toolchain's own dynamic loader (S32CONV_LOADER), told to
# take the libraries beside it first. Once the target's libc6 is installed as well (the
# packages need it), the loader's default folders /lib/<triple> would find that libc, of
# another build than the loader, and a program that forks hangs. The target's packages'
# other libraries (libsndfile, its codecs, TagLib, libsoxr) are found in /usr/lib/<triple>
# after it.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${S32CONV_QEMU_ARCH} -L /usr/${S32CONV_TRIPLE}
    /usr/${S32CONV_TRIPLE}/lib/${S32CONV_LOADER}
    --library-path /usr/${S32CONV_TRIPLE}/lib:/usr/lib/${S32CONV_TRIPLE})
