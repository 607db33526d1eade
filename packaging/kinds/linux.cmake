# What the Linux kinds (deb, tarball, test) share: a build with the flags
# that Debian's vendor defaults give for the machine with every hardening
# feature on, linked as the record's LINK says, and the end-to-end suite on
# its program as its RUN and CPU say.
include_guard(GLOBAL)
include(${PROJECT_SOURCE_DIR}/tests/e2e_suite.cmake)

# ballon_linux_build(NAME [deb|tarball]): the build, and the package that
# its `pack` target makes, whose program is the one the tests run.
function(ballon_linux_build name)
  ballon_record(${name} ${version})
  ballon_require(${name} LINK RUN HARDENING)
  set(dir ${CMAKE_BINARY_DIR}/${name})
  # Optimised as Debian's flags say, not as a build type would.
  set(args -DCMAKE_BUILD_TYPE=None -DBALLON_DEBIAN_FLAGS=ON -DBALLON_LINK=${t_LINK})
  set(program ${dir}/ballon_jaune)
  set(targets all)
  set(byproducts "")
  if(ARGN)
    ballon_require(${name} DOWNLOAD)
    list(APPEND args -DBALLON_PACKAGE=${ARGN} -DBALLON_DOWNLOAD=${t_DOWNLOAD})
    list(APPEND targets pack)
    set(program ${dir}/pack/ballon_jaune) # stripped, as it ships
    set(byproducts ${dir}/${t_DOWNLOAD})
    ballon_ship(${name} ${dir}/${t_DOWNLOAD})
  endif()
  if(t_RUN STREQUAL "native")
    list(APPEND byproducts ${dir}/make_sample) # which can draw the zip's sample
  endif()
  ballon_sub_build(${name} PROGRAM ${program} TARGETS ${targets} BYPRODUCTS ${byproducts} ARGS ${args})
endfunction()

# The sample drawer that the record NAME's build makes, in its clean
# environment, into out: NAME must be a Linux build that runs here.
function(ballon_linux_sample out name)
  ballon_record(${name} "")
  if(NOT t_KIND MATCHES "^(deb|tarball|test)$" OR NOT t_RUN STREQUAL "native")
    message(FATAL_ERROR "packaging/targets.cmake: the sample is drawn by ${name}, "
      "which is no record of a Linux build with RUN native")
  endif()
  set(${out} ${CMAKE_BINARY_DIR}/${name}/make_sample PARENT_SCOPE)
endfunction()

# The command words that run the record's program here: nothing, or qemu
# with its CPU.
function(ballon_linux_run out name)
  ballon_record(${name} ${version})
  if(t_RUN STREQUAL "native")
    set(run "")
  elseif(t_RUN MATCHES "^qemu-")
    set(run ${t_RUN})
    if(t_CPU)
      list(APPEND run -cpu ${t_CPU})
    endif()
  else()
    message(FATAL_ERROR "packaging/targets.cmake: ${name} has RUN ${t_RUN}: native or qemu-ARCH")
  endif()
  set(${out} "${run}" PARENT_SCOPE)
endfunction()

# The end-to-end suite on the program, and the checks of `check.sh KIND`,
# with what they need to know of the record, as test NAME.CHECK.
function(ballon_linux_tests name kind check)
  ballon_record(${name} ${version})
  get_property(program GLOBAL PROPERTY ballon_${name}_program)
  ballon_linux_run(run ${name})
  if(run)
    # qemu-user finds a dynamic program's libraries where Debian installs
    # them for the record's foreign architecture.
    list(JOIN run " " exec)
    e2e_suite(${name} PREFIX ${name}. SCALE 5 ENVIRONMENT BALLON_PROGRAM=${program} "BALLON_EXEC=${exec}")
  else()
    e2e_suite(${name} PREFIX ${name}. ENVIRONMENT BALLON_PROGRAM=${program})
  endif()
  list(JOIN t_HARDENING " " hardening)
  list(JOIN run " " run)
  add_test(NAME ${name}.${check}
    COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/check.sh ${kind} name=${name} program=${program}
            build=${CMAKE_BINARY_DIR}/${name} "hardening=${hardening}" "run=${run}"
            reference=${CMAKE_BINARY_DIR} version=${version} ${ARGN})
  set_tests_properties(${name}.${check} PROPERTIES TIMEOUT 300)
endfunction()
