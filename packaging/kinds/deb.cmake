# A .deb: the program linked against the system's C and C++ libraries, as
# Debian policy wants, packed by packaging/pack.sh with dpkg-deb; checked with
# lintian, for its Depends, its files, its hardening and its runs.
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)

function(ballon_deb_build name)
  ballon_linux_build(${name} deb)
endfunction()

function(ballon_deb_tests name)
  ballon_record(${name} ${version})
  ballon_require(${name} DEPENDS)
  list(JOIN t_DEPENDS " " depends)
  ballon_linux_tests(${name} deb package download=${staging}/${t_DOWNLOAD} "depends=${depends}")
endfunction()
