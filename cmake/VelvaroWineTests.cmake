# The Windows build's tests run under Wine (CMAKE_CROSSCOMPILING_EMULATOR), label `windows`. One CTest
# run shares one Wine prefix under the build folder, made afresh by the fixture test
# windows.wine_start together with a persistent wineserver, and ended by windows.wine_stop.
#
# Each GoogleTest program is one CTest test: listing the cases would start every program under Wine
# at build time. gtest_discover_tests is defined here for that, so the test folders register their
# programs the same way for both systems.
find_program(VELVARO_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(VELVARO_WINESERVER NAMES wineserver REQUIRED)
set(VELVARO_WINEPREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(VELVARO_WINE_ENV
  "WINEPREFIX=${VELVARO_WINEPREFIX}" "WINEDEBUG=-all" "WINEDLLOVERRIDES=mscoree,mshtml="
  "VELVARO_WINE=${CMAKE_CROSSCOMPILING_EMULATOR}" "VELVARO_WINESERVER=${VELVARO_WINESERVER}")

add_test(NAME windows.wine_start COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/wine_session start)
add_test(NAME windows.wine_stop COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/wine_session stop)
set_tests_properties(windows.wine_start PROPERTIES FIXTURES_SETUP wine LABELS windows TIMEOUT 300
                                                   ENVIRONMENT "${VELVARO_WINE_ENV}")
set_tests_properties(windows.wine_stop PROPERTIES FIXTURES_CLEANUP wine LABELS windows TIMEOUT 60
                                                  ENVIRONMENT "${VELVARO_WINE_ENV}")

# velvaro_wine_path(<var> <path>): the path as a program under Wine opens it (Wine's Z: is /).
function(velvaro_wine_path var path)
  set(${var} "Z:${path}" PARENT_SCOPE)
endfunction()

# velvaro_wine_test(<name> <command>... [LABELS ...] [ENVIRONMENT ...] [TIMEOUT s])
function(velvaro_wine_test name)
  cmake_parse_arguments(arg "" "TIMEOUT" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  # One at a time: the tests share the prefix's user profile (its roaming application data, where the
  # program's config.json and window state live, its Downloads and its registry).
  set_tests_properties(${name} PROPERTIES
    LABELS "windows;${arg_LABELS}" FIXTURES_REQUIRED wine TIMEOUT ${arg_TIMEOUT} RESOURCE_LOCK wine_profile
    ENVIRONMENT "${VELVARO_WINE_ENV};${arg_ENVIRONMENT}")
endfunction()

function(gtest_discover_tests target)
  cmake_parse_arguments(arg "NO_PRETTY_TYPES;NO_PRETTY_VALUES" "TEST_PREFIX;TEST_SUFFIX;WORKING_DIRECTORY;DISCOVERY_TIMEOUT;DISCOVERY_MODE;TEST_LIST"
                        "EXTRA_ARGS;PROPERTIES" ${ARGN})
  # PROPERTIES arrives flattened (an ENVIRONMENT list spreads over several items): every item up to
  # the next property name belongs to the one before it.
  set(labels)
  set(environment)
  set(timeout)
  set(key)
  foreach(item IN LISTS arg_PROPERTIES)
    if(item MATCHES "^[A-Z_]+$")
      set(key "${item}")
    elseif(key STREQUAL "LABELS")
      list(APPEND labels "${item}")
    elseif(key STREQUAL "ENVIRONMENT")
      list(APPEND environment "${item}")
    elseif(key STREQUAL "TIMEOUT")
      set(timeout "${item}")
    endif()
  endforeach()
  # The target name (not its file) as the command: CTest then puts the emulator in front.
  velvaro_wine_test(windows.${target} COMMAND ${target} ${arg_EXTRA_ARGS}
                    LABELS ${labels} ENVIRONMENT ${environment} TIMEOUT ${timeout})
endfunction()
