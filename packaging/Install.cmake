# Install rules, relative to the install prefix (GNUInstallDirs).

# The metainfo's newest release is this version; its date is the date of the man pages.
file(STRINGS ${S32CONV_DATA_DIR}/${S32CONV_METAINFO} release_line
     REGEX "<release version=" LIMIT_COUNT 1)
if(NOT release_line MATCHES "version=\"([^\"]+)\" date=\"([0-9-]+)\"")
  message(FATAL_ERROR "${S32CONV_METAINFO}: no <release version=... date=...> line")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${S32CONV_METAINFO}: the newest release is ${CMAKE_MATCH_1}, "
                      "the project is ${PROJECT_VERSION}: add a <release> for it")
endif()
set(S32CONV_RELEASE_DATE ${CMAKE_MATCH_2})

# Man pages: the version, date, license notice and --ch34 words filled in, compressed as
# Debian ships them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(man_pages s32conv-cli)
if(S32CONV_WINDOW)
  list(APPEND man_pages s32conv)
endif()
set(S32CONV_MAN_DIR ${CMAKE_CURRENT_BINARY_DIR}/man)
set(man_archives)
foreach(page IN LISTS man_pages)
  configure_file(${S32CONV_DATA_DIR}/man/${page}.1.in ${S32CONV_MAN_DIR}/${page}.1 @ONLY)
  add_custom_command(
    OUTPUT ${S32CONV_MAN_DIR}/${page}.1.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -f -k ${page}.1
    DEPENDS ${S32CONV_MAN_DIR}/${page}.1
    WORKING_DIRECTORY ${S32CONV_MAN_DIR}
    VERBATIM)
  list(APPEND man_archives ${S32CONV_MAN_DIR}/${page}.1.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${man_archives})

# bash-completion loads a command's completion on demand from
# <datadir>/bash-completion/completions of every XDG data folder (its pkg-config
# completionsdir is this folder under /usr), so a /usr/local install is found too.
set(S32CONV_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
    CACHE STRING "Where the bash completion of s32conv-cli goes, relative to the prefix")

# A stripped install (cpack, cmake --install --strip) also drops the compiler's .comment
# section, as Debian's own packages do.
function(install_program target component)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT ${component})
endfunction()

# The headless part.
install_program(s32conv-cli cli)
install(FILES ${S32CONV_MAN_DIR}/s32conv-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES ${S32CONV_DATA_DIR}/completion/s32conv-cli
        DESTINATION ${S32CONV_BASH_COMPLETION_DIR} COMPONENT cli)

# The window and what a desktop needs to show it in its menu and software centre.
if(S32CONV_WINDOW)
  install_program(s32conv window)
  install(FILES ${S32CONV_MAN_DIR}/s32conv.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
  install(FILES ${S32CONV_DATA_DIR}/s32conv.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES ${S32CONV_DATA_DIR}/${S32CONV_METAINFO}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${S32CONV_DATA_DIR}/icons/${size}x${size}/s32conv.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT window)
  endforeach()
  install(FILES ${S32CONV_DATA_DIR}/icons/s32conv.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)
endif()
