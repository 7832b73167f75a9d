# The data files checked as their users' tools read them; ctest -L packaging runs them all.
set(check_data bash ${CMAKE_CURRENT_SOURCE_DIR}/check-data.sh)
set(completion ${S32CONV_DATA_DIR}/completion/s32conv-cli)

set(checks)
# The completion reads the built program's --help: a native build's check (a cross build's
# program runs only behind its emulator, and its --help is the same). It must offer the
# --ch34 words of the mode table as CMake read it. That the man page and the completion
# have every option of the option table, the CLI's tests check.
if(NOT CMAKE_CROSSCOMPILING)
  add_test(NAME packaging.completion
    COMMAND ${check_data} completion ${completion} $<TARGET_FILE:s32conv-cli>
            ${S32CONV_CH34_WORDS})
  list(APPEND checks packaging.completion)
endif()
foreach(page IN LISTS man_pages)
  add_test(NAME packaging.man.${page} COMMAND ${check_data} man ${S32CONV_MAN_DIR}/${page}.1)
  list(APPEND checks packaging.man.${page})
endforeach()
if(S32CONV_WINDOW)
  add_test(NAME packaging.desktop_entry
    COMMAND ${check_data} desktop ${S32CONV_DATA_DIR}/s32conv.desktop)
  add_test(NAME packaging.metainfo
    COMMAND ${check_data} metainfo ${S32CONV_DATA_DIR}/${S32CONV_METAINFO})
  list(APPEND checks packaging.desktop_entry packaging.metainfo)
endif()
set_tests_properties(${checks} PROPERTIES LABELS packaging TIMEOUT 60)
