# A Linux build that ships nothing: there for the tests alone, such as the
# big-endian s390x, and checked for the hardening its record names.
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)

# ballon_test_build(NAME VERSION version ENV command... PROGRAM var [DOWNLOAD var])
# DOWNLOAD is set to nothing: it ships nothing.
function(ballon_test_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;DOWNLOAD" "ENV")
  ballon_linux_build(${name} VERSION ${arg_VERSION} ENV ${arg_ENV} PROGRAM program)
  set(${arg_PROGRAM} ${program} PARENT_SCOPE)
  if(arg_DOWNLOAD)
    set(${arg_DOWNLOAD} "" PARENT_SCOPE)
  endif()
endfunction()

# ballon_test_tests(NAME VERSION version PROGRAM file)
function(ballon_test_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;DOWNLOAD" "")
  ballon_linux_tests(${name} KIND test CHECK hardening VERSION ${arg_VERSION} PROGRAM ${arg_PROGRAM})
endfunction()
