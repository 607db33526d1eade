# ballon_require_time_limits(): stops the configure step if a test of the
# calling directory has no TIMEOUT, so that a hung tool fails its own test
# instead of holding the whole run. (The end-to-end tests, listed only as
# CTest starts, get theirs from e2e_suite.)
include_guard(GLOBAL)

function(ballon_require_time_limits)
  get_property(tests DIRECTORY PROPERTY TESTS)
  set(unlimited "")
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      list(APPEND unlimited ${test})
    endif()
  endforeach()
  if(unlimited)
    list(JOIN unlimited " " unlimited)
    message(FATAL_ERROR "These tests have no TIMEOUT: ${unlimited}")
  endif()
endfunction()
