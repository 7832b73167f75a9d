# What Debian keeps in /usr/share/doc/<package>/ of both packages, made from the files at
# the top of the tree:
#   copyright            LICENSE as a machine-readable copyright file (DEP-5)
#   changelog.gz         CHANGELOG, the upstream changes
#   changelog.Debian.gz  an entry per release of CHANGELOG for its package version
# and lintian's overrides of each package. The MIT License asks for its notice to go with
# every copy: a `cmake --install` elsewhere puts the first two into share/doc/<package>/.
set(changelog_file ${PROJECT_SOURCE_DIR}/CHANGELOG)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog_file})
set(S32CONV_DOC_DIR ${CMAKE_CURRENT_BINARY_DIR}/doc)

# Writes a generated file only when its text changes, so that a new configure run does not
# compress and install it again.
function(write_if_changed path text)
  file(WRITE ${path}.new "${text}")
  file(COPY_FILE ${path}.new ${path} ONLY_IF_DIFFERENT)
  file(REMOVE ${path}.new)
endfunction()

# copyright: the license's terms, each line indented by one blank and an empty one as " .".
file(READ ${S32CONV_LICENSE_FILE} license_text)
if(NOT license_text MATCHES "\n(Permission is hereby granted.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no MIT permission text after the copyright line")
endif()
string(REGEX REPLACE "\n\n" "\n.\n" license_terms "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n" "\n " license_terms " ${license_terms}")
write_if_changed(${S32CONV_DOC_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: s32conv
Upstream-Contact: ${S32CONV_MAINTAINER}

Files: *
Copyright: ${S32CONV_COPYRIGHT}
License: Expat
${license_terms}
")

# YEAR-MONTH-DAY as changelog trailers write dates (date -R), the day of the week from the
# count of days since 1970-01-01 (a Thursday) of the proleptic Gregorian calendar.
function(changelog_date out year month day)
  # Years that start in March, so that a leap day ends its year.
  set(y ${year})
  if(month LESS_EQUAL 2)
    math(EXPR y "${year} - 1")
  endif()
  math(EXPR shifted_month "(${month} + 9) % 12")
  math(EXPR era_days "(${y} / 400) * 146097")
  math(EXPR yoe "${y} % 400")
  math(EXPR doy "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
  math(EXPR days "${era_days} + ${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy} - 719468")
  math(EXPR weekday "(${days} + 4) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${month} - 1")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET months ${month_index} month_name)
  set(dd ${day})
  if(day LESS 10)
    set(dd 0${day})
  endif()
  set(${out} "${weekday_name}, ${dd} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# changelog.Debian: each release of CHANGELOG ("s32conv VERSION (YEAR-MONTH-DAY)" and its
# indented items) becomes the entry of package version VERSION-REVISION.
file(STRINGS ${changelog_file} changelog_lines)
set(debian_changelog)
set(entry_end)
set(S32CONV_CHANGELOG_VERSION)
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^s32conv ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    if(entry_end)
      string(APPEND debian_changelog "${entry_end}\n")
    endif()
    string(APPEND debian_changelog
           "s32conv (${CMAKE_MATCH_1}-${S32CONV_DEBIAN_REVISION}) unstable; urgency=medium\n")
    if(NOT S32CONV_CHANGELOG_VERSION)
      set(S32CONV_CHANGELOG_VERSION ${CMAKE_MATCH_1})
      set(S32CONV_CHANGELOG_DATE ${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4})
    endif()
    math(EXPR day "1${CMAKE_MATCH_4} - 100")  # no leading zero
    math(EXPR month "1${CMAKE_MATCH_3} - 100")
    changelog_date(date ${CMAKE_MATCH_2} ${month} ${day})
    set(entry_end "\n\n -- ${S32CONV_MAINTAINER}  ${date}\n")
  elseif(line MATCHES "^  [^ ]" OR line MATCHES "^    [^ ]")
    string(APPEND debian_changelog "\n${line}")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "CHANGELOG: a line that is neither \"s32conv VERSION (YEAR-MONTH-DAY)\" "
                        "nor an item indented by two blanks (continued by four): ${line}")
  endif()
endforeach()
if(NOT S32CONV_CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG: the newest release is \"${S32CONV_CHANGELOG_VERSION}\", "
                      "the project is ${PROJECT_VERSION}: add its entry at the top")
endif()
if(NOT S32CONV_CHANGELOG_DATE STREQUAL S32CONV_RELEASE_DATE)
  message(FATAL_ERROR "CHANGELOG: release ${PROJECT_VERSION} is of ${S32CONV_CHANGELOG_DATE}, "
                      "${S32CONV_METAINFO} says ${S32CONV_RELEASE_DATE}")
endif()
write_if_changed(${S32CONV_DOC_DIR}/changelog.Debian "${debian_changelog}${entry_end}")

foreach(file changelog changelog.Debian)
  add_custom_command(
    OUTPUT ${S32CONV_DOC_DIR}/${file}.gz
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${file} > ${file}.gz
    DEPENDS ${S32CONV_DOC_DIR}/${file}
    WORKING_DIRECTORY ${S32CONV_DOC_DIR}
    VERBATIM)
endforeach()
configure_file(${changelog_file} ${S32CONV_DOC_DIR}/changelog COPYONLY)
add_custom_target(docs ALL DEPENDS ${S32CONV_DOC_DIR}/changelog.gz
                                   ${S32CONV_DOC_DIR}/changelog.Debian.gz)

# Into each package's own folder, for the component that makes the package. The Debian
# changelog and lintian's overrides go only into an install into /usr, as the packages'
# (cpack installs there); another prefix gets the license and the upstream changes.
function(install_docs component package)
  install(FILES ${S32CONV_DOC_DIR}/copyright ${S32CONV_DOC_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/lintian-overrides.in
                 ${S32CONV_DOC_DIR}/lintian/${package} @ONLY)
  install(CODE "if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/doc/${package}\"
         TYPE FILE FILES \"${S32CONV_DOC_DIR}/changelog.Debian.gz\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lintian/overrides\"
         TYPE FILE FILES \"${S32CONV_DOC_DIR}/lintian/${package}\")
  endif()" COMPONENT ${component})
endfunction()
install_docs(cli s32conv-cli)
if(S32CONV_WINDOW)
  install_docs(window s32conv)
endif()
