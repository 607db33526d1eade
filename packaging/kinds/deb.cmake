# A .deb: the program linked against the system's C and C++ libraries, as
# Debian policy wants, packed by packaging/pack.sh with dpkg-deb; checked with
# lintian, for its Depends, its files, its hardening and its runs, and, with a
# DEBIAN_ROOT, installed, run and purged in a fresh Debian root.
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)

# ballon_deb_build(NAME VERSION version ENV command... PROGRAM var DOWNLOAD var)
function(ballon_deb_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;DOWNLOAD" "ENV")
  ballon_linux_build(${name} VERSION ${arg_VERSION} ENV ${arg_ENV} PACKAGE deb
    PROGRAM program DOWNLOAD download)
  set(${arg_PROGRAM} ${program} PARENT_SCOPE)
  set(${arg_DOWNLOAD} ${download} PARENT_SCOPE)
endfunction()

# ballon_deb_tests(NAME VERSION version PROGRAM file DOWNLOAD file)
function(ballon_deb_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;DOWNLOAD" "")
  ballon_record(${name} ${arg_VERSION})
  ballon_require(${name} DEPENDS)
  list(JOIN t_DEPENDS " " depends)
  ballon_linux_tests(${name} KIND deb CHECK package VERSION ${arg_VERSION} PROGRAM ${arg_PROGRAM}
    ARGS download=${arg_DOWNLOAD} "depends=${depends}")
  if(t_DEBIAN_ROOT)
    # The root is made once and kept in the build folder, about 200 MB.
    add_test(NAME ${name}.debian-root
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/debian_root.sh ${arg_DOWNLOAD} ${t_DEBIAN_ROOT}
              ${CMAKE_BINARY_DIR}/debian-root $<TARGET_FILE:ballon_jaune> $<TARGET_FILE:make_sample>)
    set_tests_properties(${name}.debian-root PROPERTIES TIMEOUT 1200 SKIP_RETURN_CODE 77)
  endif()
endfunction()
