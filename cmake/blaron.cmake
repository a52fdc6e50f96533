# Helpers shared by every folder's CMakeLists.txt.

# blaron_unit_test(NAME SOURCES a_test.cpp ... LIBS lib ... [LABELS label ...])
# One GoogleTest binary whose cases ctest lists one by one, labelled "unit"
# and LABELS ("interop": the cases run other programs, and skip without them).
# Nothing is built with BUILD_TESTING off.
function(blaron_unit_test name)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock Threads::Threads)
  if(ARG_LABELS)
    # gtest_discover_tests passes a single label only; the cases are read
    # from the sources instead, and a GTEST_SKIP shows as skipped.
    gtest_add_tests(TARGET ${name} SOURCES ${ARG_SOURCES} TEST_LIST cases)
    set_tests_properties(${cases} PROPERTIES LABELS "unit;${ARG_LABELS}" SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  else()
    gtest_discover_tests(${name} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 30)
  endif()
endfunction()

# blaron_e2e_test(NAME SCRIPT path [TIMEOUT s] [LABELS ...])
# An end-to-end test: a script that runs the built programs against real peers.
# It finds the binaries through BLARON_BIN and exits 77 when the machine cannot
# host it (no network namespaces, say), which ctest reports as skipped.
function(blaron_e2e_test name)
  cmake_parse_arguments(ARG "" "SCRIPT;TIMEOUT" "LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${ARG_SCRIPT})
  set_tests_properties(${name} PROPERTIES
    LABELS "e2e;${ARG_LABELS}"
    TIMEOUT ${ARG_TIMEOUT}
    SKIP_RETURN_CODE 77
    ENVIRONMENT "BLARON_BIN=${CMAKE_BINARY_DIR}/bin;BLARON_SOURCE=${CMAKE_SOURCE_DIR}")
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, so a
# new peer, test or benchmark folder needs no edit of a shared file.
function(blaron_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# blaron_fuzz_target(NAME SOURCES a_fuzz.cpp ... LIBS lib ...)
# A fuzz target: a libFuzzer binary in the fuzzing build (BLARON_FUZZ), else
# the target with a main that replays inputs. Either way a test labelled
# "unit" runs it once on its seed corpus corpus/NAME and on the inputs that
# once broke it, crashes/NAME (both beside the calling CMakeLists.txt).
function(blaron_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(BLARON_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(replay -runs=0)
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    set(replay "")
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})

  set(inputs ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  # A new crash input is picked up without re-running cmake by hand.
  file(GLOB crashes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/crashes/${name}/*)
  if(crashes)
    list(APPEND inputs ${CMAKE_CURRENT_SOURCE_DIR}/crashes/${name})
  endif()
  add_test(NAME ${name}_replay COMMAND ${name} ${replay} ${inputs})
  set_tests_properties(${name}_replay PROPERTIES LABELS "unit;fuzz" TIMEOUT 120)
endfunction()
