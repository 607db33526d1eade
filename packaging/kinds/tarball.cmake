# A tarball: the same files as a .deb under one folder, with a static
# program that needs nothing of the system, for any Linux of its machine;
# checked for its files, its linking, its hardening and its runs, and run in
# an empty root.
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)

# ballon_tarball_build(NAME VERSION version ENV command... PROGRAM var DOWNLOAD var)
function(ballon_tarball_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;DOWNLOAD" "ENV")
  ballon_linux_build(${name} VERSION ${arg_VERSION} ENV ${arg_ENV} PACKAGE tarball
    PROGRAM program DOWNLOAD download)
  set(${arg_PROGRAM} ${program} PARENT_SCOPE)
  set(${arg_DOWNLOAD} ${download} PARENT_SCOPE)
endfunction()

# ballon_tarball_tests(NAME VERSION version PROGRAM file DOWNLOAD file)
function(ballon_tarball_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;DOWNLOAD" "")
  ballon_linux_tests(${name} KIND tarball CHECK package VERSION ${arg_VERSION} PROGRAM ${arg_PROGRAM}
    ARGS download=${arg_DOWNLOAD})
  # The program alone in an empty root, with the static qemu for a foreign one.
  ballon_linux_run(run ${name})
  list(JOIN run " " run)
  add_test(NAME ${name}.root
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/root.sh ${arg_PROGRAM} $<TARGET_FILE:ballon_jaune>
            $<TARGET_FILE:make_sample> "${run}")
  set_tests_properties(${name}.root PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endfunction()
