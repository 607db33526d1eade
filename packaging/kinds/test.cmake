# A Linux build that ships nothing: there for the tests alone, such as the
# big-endian s390x, and checked for the hardening its record names.
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)

function(ballon_test_build name)
  ballon_linux_build(${name})
endfunction()

function(ballon_test_tests name)
  ballon_linux_tests(${name} test hardening)
endfunction()
