# `cpack -G DEB` in the build folder: s32conv-cli_<version>_<arch>.deb (headless, no Qt)
# and, with the window, s32conv_<version>_<arch>.deb, which depends on the former.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME s32conv)
set(CPACK_PACKAGE_VENDOR "The s32conv developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(S32CONV_WINDOW)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()

# A cross build's packages are labelled with the target's architecture (cpack would take
# this machine's), and dpkg-shlibdeps takes their dependencies from that architecture's
# packages in /usr/lib/<triple> (from dpkg --add-architecture): the project config file sets
# DEB_HOST_ARCH while cpack runs, so that it searches there and reads the files with the
# target's objdump. The cross toolchain's own copies under /usr/<triple>/lib belong to its
# -cross packages, which no board has; dpkg-shlibdeps is given no path there.
if(CMAKE_CROSSCOMPILING)
  if(NOT S32CONV_DEBIAN_ARCH)
    message(WARNING "A cross build without S32CONV_DEBIAN_ARCH (the toolchain files in "
                    "cmake/toolchains/ set it): cpack makes no packages")
    set(S32CONV_DEBIAN_ARCH NONE)
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${S32CONV_DEBIAN_ARCH})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/CrossPackage.cmake.in
                 ${CMAKE_CURRENT_BINARY_DIR}/CrossPackage.cmake @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CrossPackage.cmake)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${S32CONV_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${S32CONV_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time dependencies from the binaries' shared libraries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A component's DEPENDS become "Depends: <package> (= <version>)".
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# The first line of a description is the package summary.
set(CPACK_DEBIAN_CLI_PACKAGE_NAME s32conv-cli)
set(CPACK_COMPONENT_CLI_DESCRIPTION
    "converts 16/24-bit stereo WAV files to 32-bit WAV, without a window
s32conv-cli turns stereo PCM WAV files of packed 24-bit (S24_3LE) or 16-bit
(S16_LE) samples into WAV files of 32-bit samples (S32_LE), for DACs and
multichannel amplifiers that take S32_LE only: the same channels, or four
channels (1 and 2 from the input or silent, 3 and 4 stereo, a mono mix, or
the mix and its negation). It takes the steps of the s32conv window and
needs no display and no Qt, for headless machines and scripts. FLAC, Ogg
Vorbis and Opus, MP3 and AIFF files, and WAV files of float or 32-bit
samples, it converts as decoded by libsndfile, their tags kept through TagLib.")

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME s32conv)
set(CPACK_COMPONENT_WINDOW_DEPENDS cli)
# Every caption of the window is Japanese, and neither Qt nor Debian's desktops bring a face
# with those glyphs: without one they are boxes. The first is the window's first choice of
# face (src/vcl/qt/QtFonts.cpp) and among the smallest; the others cover the same glyphs.
# scripts/check-packages.sh knows this list.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic")
set(CPACK_COMPONENT_WINDOW_DESCRIPTION
    "converts 16/24-bit stereo WAV files to 32-bit WAV, in a window
s32conv turns stereo PCM WAV files of packed 24-bit (S24_3LE) or 16-bit
(S16_LE) samples into WAV files of 32-bit samples (S32_LE), for DACs and
multichannel amplifiers that take S32_LE only: the same channels, or four
channels (1 and 2 from the input or silent, 3 and 4 stereo, a mono mix, or
the mix and its negation). This package holds the Qt window with its menu
entry; the command-line tool is in s32conv-cli.")

include(CPack)
