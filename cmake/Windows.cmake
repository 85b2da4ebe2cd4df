# The Windows build's own part of the top CMakeLists.txt, included when
# WIN32 after the layers and vorlanx-drop: the window (win32/), the
# Windows package, and the tests that run under Wine on the build machine.

include(packaging/windows/WindowsPackage.cmake)

if(NOT BUILD_TESTING)
  return()
endif()

# GoogleTest is not packaged for MinGW: built here from Debian's sources
# (package googletest).
set(VORLANX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${VORLANX_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are not in ${VORLANX_GOOGLETEST_SOURCE} "
                      "(Debian: apt-get install googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
# GoogleTest's own code is not held to this project's warnings.
set(vorlanx_saved_options ${CMAKE_CXX_FLAGS})
get_directory_property(vorlanx_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${VORLANX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${vorlanx_compile_options}")

enable_testing()
# Wine in a prefix of the build's own (scripts/windows_tests.sh makes it),
# quiet, without the Mono and Gecko installers' dialogs.
set(VORLANX_WINE_ENVIRONMENT
    "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")

# Test doubles that need no POSIX (the Linux build's also run programs).
add_library(vorlanx_test_support STATIC
  tests/support/headless_platform.cpp
  tests/support/samples.cpp
  tests/support/test_platform.cpp)
vorlanx_sees_all(vorlanx_test_support NAME test_support EXTRA tests/support)
target_link_libraries(vorlanx_test_support PUBLIC vorlanx_host vorlanx_app)
target_compile_definitions(vorlanx_test_support PRIVATE
  VORLANX_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")

# One test program, run whole under Wine by one test: discovering each
# case would start Wine once per case.
function(vorlanx_windows_test_program name)
  add_executable(${name} ${ARGN})
  vorlanx_sees_all(${name} NAME ${name} EXTRA tests)
  target_link_libraries(${name} PRIVATE vorlanx_test_support gtest gtest_main)
  target_compile_definitions(${name} PRIVATE
    VORLANX_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
    VORLANX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VORLANX_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME Windows.${name} COMMAND ${name})
  set_tests_properties(Windows.${name} PROPERTIES LABELS unit TIMEOUT 600
                       ENVIRONMENT "${VORLANX_WINE_ENVIRONMENT}")
endfunction()

vorlanx_windows_test_program(vorlanx_recognition_tests
  tests/identify_test.cpp
  tests/members_test.cpp
  tests/name_table_test.cpp
  tests/stamp_test.cpp)
vorlanx_windows_test_program(vorlanx_core_tests
  tests/batch_test.cpp
  tests/commands_test.cpp
  tests/config_test.cpp
  tests/golden_test.cpp)
vorlanx_windows_test_program(vorlanx_windows_host_tests
  tests/command_line_test.cpp
  tests/drive_test.cpp
  tests/dropped_path_test.cpp
  tests/folder_index_test.cpp
  tests/host_file_test.cpp
  tests/preflight_test.cpp
  tests/windows_host_test.cpp)

# vorlanx-drop.exe end to end, with a stand-in for DOSBox beside it.
add_executable(vorlanx_dosbox_standin tests/windows/dosbox_standin.cpp)
vorlanx_sees_all(vorlanx_dosbox_standin NAME vorlanx_dosbox_standin EXTRA tests)
target_link_libraries(vorlanx_dosbox_standin PRIVATE vorlanx_host)
vorlanx_windows_test_program(vorlanx_windows_drop_tests tests/windows_drop_test.cpp)
add_dependencies(vorlanx_windows_drop_tests vorlanx-drop vorlanx_dosbox_standin vorlanx_dos_tools)
add_dependencies(vorlanx_windows_host_tests vorlanx_dosbox_standin)
