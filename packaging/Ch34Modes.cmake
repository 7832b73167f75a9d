# The channel-3/4 modes, read from the table in src/conv/Ch34Modes.h at configure time, so
# that the man page and the data checks follow the table that the program is built from:
#   S32CONV_CH34_WORDS        the command-line words, in table order
#   S32CONV_CH34_DEFAULT      the word of the Stereo row (what --ch34 is without the option)
#   S32CONV_CH34_MAN_ENTRIES  the man page's list of them: .TP, the word, its description
set(table_header ${PROJECT_SOURCE_DIR}/src/conv/Ch34Modes.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table_header})
file(READ ${table_header} table_source)

# The initializer of kCh34Modes, then its rows: {Mode, "combo text", "word", source,
# source, "description"}, each on one line or more.
if(NOT table_source MATCHES "kCh34Modes\\[\\][ \t\r\n]*=[ \t\r\n]*{(.*)}[ \t\r\n]*;")
  message(FATAL_ERROR "${table_header}: no initializer of kCh34Modes[] found")
endif()
string(REGEX MATCHALL "{[^{}]*}" rows "${CMAKE_MATCH_1}")

# roff text: backslashes and dashes escaped, a leading dot or quote kept from being a request.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(S32CONV_CH34_WORDS)
set(S32CONV_CH34_DEFAULT)
set(entries)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "[ \t\r\n]+" " " row "${row}")
  set(string_literal "\"(([^\"\\\\]|\\\\.)*)\"")
  if(NOT row MATCHES "^{ ?([A-Za-z0-9_]+) ?, ?${string_literal} ?, ?${string_literal} ?,.*, ?${string_literal} ?,? ?}$")
    message(FATAL_ERROR "${table_header}: a row of kCh34Modes that is not "
                        "{Mode, \"combo text\", \"word\", ch3, ch4, \"description\"}: ${row}")
  endif()
  set(mode ${CMAKE_MATCH_1})
  set(word "${CMAKE_MATCH_4}")
  set(description "${CMAKE_MATCH_6}")
  if(NOT word MATCHES "^[a-z0-9][a-z0-9-]*$")
    message(FATAL_ERROR "${table_header}: the command-line word \"${word}\" is not one of "
                        "lowercase letters, digits and dashes")
  endif()
  list(APPEND S32CONV_CH34_WORDS ${word})
  roff_text(description "${description}")
  if(mode STREQUAL "Stereo")
    set(S32CONV_CH34_DEFAULT ${word})
    string(APPEND description " (the default)")
  endif()
  string(REPLACE "-" "\\-" word_roff "${word}")
  list(APPEND entries ".TP\n.B ${word_roff}\n${description}")
endforeach()
if(NOT S32CONV_CH34_WORDS)
  message(FATAL_ERROR "${table_header}: kCh34Modes has no rows")
endif()
if(NOT S32CONV_CH34_DEFAULT)
  message(FATAL_ERROR "${table_header}: kCh34Modes has no Stereo row, the default mode")
endif()
# One entry per row, joined as a sentence: "...;" between them, "." after the last.
list(JOIN entries ";\n" S32CONV_CH34_MAN_ENTRIES)
string(APPEND S32CONV_CH34_MAN_ENTRIES ".")
