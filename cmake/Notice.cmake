# The license notice that --version, the man pages and the packages' copyright files show,
# read from LICENSE so that its copyright line is written down once:
#   S32CONV_LICENSE    the SPDX identifier (MIT)
#   S32CONV_COPYRIGHT  the years and the holder ("2026 The s32conv developers")
set(S32CONV_LICENSE_FILE ${PROJECT_SOURCE_DIR}/LICENSE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${S32CONV_LICENSE_FILE})
file(STRINGS ${S32CONV_LICENSE_FILE} license_head LIMIT_COUNT 1)
if(NOT license_head STREQUAL "MIT License")
  message(FATAL_ERROR "LICENSE: the first line is not \"MIT License\"; the notices of "
                      "--version, the man pages and the packages say MIT")
endif()
set(S32CONV_LICENSE MIT)
file(STRINGS ${S32CONV_LICENSE_FILE} copyright_line REGEX "^Copyright \\(c\\) " LIMIT_COUNT 1)
if(NOT copyright_line MATCHES "^Copyright \\(c\\) ([0-9][0-9, -]*[0-9] .+)$")
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) YEAR HOLDER\"")
endif()
set(S32CONV_COPYRIGHT "${CMAKE_MATCH_1}")
