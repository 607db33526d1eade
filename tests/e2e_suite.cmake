# e2e_suite(NAME [PREFIX p] [SCALE n] [FIXTURE f] [ENVIRONMENT VAR=value...])
# Registers the end-to-end tests of e2e_tests (tests/CMakeLists.txt) once
# more, their names after PREFIX, in the directory that calls it. The
# environment picks the program and what it runs under (see harness.h), and
# SCALE stretches every time limit for a slow wrapper or emulator.
#
# The tests are listed as CTest starts, not as e2e_tests is linked, so that
# a directory other than the one of e2e_tests can register them: the release
# registers one suite a program.
include_guard(GLOBAL)

function(e2e_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PREFIX;SCALE;FIXTURE" "ENVIRONMENT")
  # Here, as the module leaves the path of its script in the scope that
  # includes it.
  include(GoogleTest)
  if(NOT arg_SCALE)
    set(arg_SCALE 1)
  endif()
  # Time limits in seconds for a native run, 10 to 20 times what each test
  # took on a 2-core virtual machine: 1.4 s for the 144 runs of the phase
  # table, 20 s to write and read back 2 GiB, under 0.5 s for each other test.
  set(default_limit 10)
  set(limits
    Bytes.EveryOffsetPhaseAndTailLength 30
    Bytes.LastGroupOfTheLargestSize 200)
  gtest_discover_tests(e2e_tests TEST_PREFIX "${arg_PREFIX}" TEST_LIST ${name}_tests
    DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

  # The tests are known only once e2e_tests lists them, so their properties
  # are set by a script that CTest runs after the list. (PROPERTIES above
  # would split a list of variables.)
  math(EXPR limit "${default_limit} * ${arg_SCALE}")
  # The harness stretches its own deadline by the same scale.
  set(script "set_tests_properties(\${${name}_tests} PROPERTIES TIMEOUT ${limit}")
  set(environment BALLON_TIME_SCALE=${arg_SCALE} ${arg_ENVIRONMENT})
  string(APPEND script " ENVIRONMENT [==[${environment}]==]")
  if(arg_FIXTURE)
    string(APPEND script " FIXTURES_REQUIRED ${arg_FIXTURE}")
  endif()
  string(APPEND script ")\n")
  while(limits)
    list(POP_FRONT limits test seconds)
    math(EXPR limit "${seconds} * ${arg_SCALE}")
    # A test renamed without its limit shows as a failure.
    string(APPEND script "list(FIND ${name}_tests ${arg_PREFIX}${test} at)
if(at LESS 0)
  add_test(${arg_PREFIX}${test}.limit sh -c \"echo tests/e2e_suite.cmake sets a time limit for ${test}, which e2e_tests does not list; exit 1\")
  set_tests_properties(${arg_PREFIX}${test}.limit PROPERTIES TIMEOUT 10)
else()
  set_tests_properties(${arg_PREFIX}${test} PROPERTIES TIMEOUT ${limit})
endif()\n")
  endwhile()
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
endfunction()
