# A tarball: the same files as a .deb under one folder, with a static
# program that needs nothing of the system, for any Linux of its machine;
# checked for its files, its linking, its hardening and its runs, and run in
# an empty root.
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake)

function(ballon_tarball_build name)
  ballon_linux_build(${name} tarball)
endfunction()

function(ballon_tarball_tests name)
  ballon_record(${name} ${version})
  ballon_linux_tests(${name} tarball package download=${staging}/${t_DOWNLOAD})
  # The program alone in an empty root, with the static qemu for a foreign one.
  get_property(program GLOBAL PROPERTY ballon_${name}_program)
  ballon_linux_run(run ${name})
  list(JOIN run " " run)
  add_test(NAME ${name}.root
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/root.sh ${program} $<TARGET_FILE:ballon_jaune>
            $<TARGET_FILE:make_sample> "${run}")
  set_tests_properties(${name}.root PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endfunction()
