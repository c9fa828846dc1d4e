# Helpers shared by every folder of the build.

set(QAD_WARNINGS -Wall -Wextra)

# qad_library(<name> SOURCES ... [DEPS ...])
# One static library per subsystem folder; its folder is its include root.
function(qad_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${QAD_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# qad_test(<name> LABEL <label> SOURCES ... [DEPS ...])
# A GoogleTest program with a QCoreApplication-creating main, registered with
# CTest under the subsystem's label, built after the staged editor folder.
function(qad_test name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${QAD_WARNINGS})
  target_link_libraries(${name} PRIVATE qad_testmain ${ARG_DEPS})
  # Tests read the staged editor folder and load the plug-ins it was made with.
  add_dependencies(${name} editor_folder)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${QAD_BIN_DIR}
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 120)
endfunction()

# qad_fuzz(<name> LABEL <label> CORPUS <folder> SOURCES ... [DEPS ...])
# A fuzz target. Built with libFuzzer when QAD_FUZZ is on (clang); otherwise
# with a driver that replays the seed corpus. Either way CTest runs the seeds
# once as <name>_seeds, which keeps CI short. scripts/fuzz.sh runs it for long.
function(qad_fuzz name)
  cmake_parse_arguments(ARG "" "LABEL;CORPUS" "SOURCES;DEPS" ${ARGN})
  if(QAD_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}_seeds COMMAND ${name} -runs=0 ${ARG_CORPUS})
  else()
    add_executable(${name} ${ARG_SOURCES}
      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tests/support/replayMain.cpp)
    add_test(NAME ${name}_seeds COMMAND ${name} ${ARG_CORPUS})
    # A fuzzer flag is refused by name, not taken for a folder.
    add_test(NAME ${name}_refusesFuzzerFlags COMMAND ${name} -max_total_time=1 ${ARG_CORPUS})
    set_tests_properties(${name}_refusesFuzzerFlags PROPERTIES
      PASS_REGULAR_EXPRESSION "is a fuzzer flag" LABELS ${ARG_LABEL})
  endif()
  target_compile_options(${name} PRIVATE ${QAD_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_tests_properties(${name}_seeds PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 120)
endfunction()
