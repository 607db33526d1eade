# What the Linux kinds (deb, tarball, test) share: a build with the flags
# that Debian's vendor defaults give for the machine with every hardening
# feature on, linked as the record's LINK says, and the end-to-end suite on
# its program as its RUN and CPU say.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/../sub_build.cmake)
include(${PROJECT_SOURCE_DIR}/tests/e2e_suite.cmake)

# ballon_linux_build(NAME VERSION version ENV command... PROGRAM var [PACKAGE deb|tarball DOWNLOAD var])
# The build, and the package that its `pack` target makes: PROGRAM is set
# to the program that the tests run, DOWNLOAD to the package.
function(ballon_linux_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;PACKAGE;DOWNLOAD" "ENV")
  ballon_record(${name} ${arg_VERSION})
  ballon_require(${name} LINK RUN HARDENING)
  ballon_sub_build_dir(dir ${name})
  # Optimised as Debian's flags say, not as a build type would.
  set(args -DCMAKE_BUILD_TYPE=None -DBALLON_DEBIAN_FLAGS=ON -DBALLON_LINK=${t_LINK})
  set(program ${dir}/ballon_jaune)
  set(targets all)
  set(byproducts "")
  set(download "")
  if(arg_PACKAGE)
    ballon_require(${name} DOWNLOAD)
    list(APPEND args -DBALLON_PACKAGE=${arg_PACKAGE} -DBALLON_DOWNLOAD=${t_DOWNLOAD})
    list(APPEND targets pack)
    set(program ${dir}/pack/ballon_jaune) # stripped, as it ships
    set(download ${dir}/${t_DOWNLOAD})
    list(APPEND byproducts ${download})
  endif()
  if(t_RUN STREQUAL "native")
    list(APPEND byproducts ${dir}/make_sample) # which can draw the zip's sample
  endif()
  ballon_sub_build(${name} ENV ${arg_ENV} PROGRAM ${program} TARGETS ${targets} BYPRODUCTS ${byproducts}
    ARGS ${args})
  set(${arg_PROGRAM} ${program} PARENT_SCOPE)
  if(arg_DOWNLOAD)
    set(${arg_DOWNLOAD} ${download} PARENT_SCOPE)
  endif()
endfunction()

# The sample drawer that the record NAME's build makes, in its clean
# environment, into out: NAME must be a Linux build that runs here.
function(ballon_linux_sample out name)
  ballon_record(${name} "")
  if(NOT t_KIND MATCHES "^(deb|tarball|test)$" OR NOT t_RUN STREQUAL "native")
    message(FATAL_ERROR "packaging/targets.cmake: the sample is drawn by ${name}, "
      "which is no record of a Linux build with RUN native")
  endif()
  ballon_sub_build_dir(dir ${name})
  set(${out} ${dir}/make_sample PARENT_SCOPE)
endfunction()

# The command words that run the record's program here: nothing, or qemu
# with its CPU.
function(ballon_linux_run out name)
  ballon_record(${name} "")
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

# ballon_linux_tests(NAME KIND kind CHECK check VERSION version PROGRAM file [ARGS key=value...])
# The end-to-end suite on PROGRAM, and the checks of `check.sh KIND`, with
# what they need to know of the record and the ARGS, as test NAME.CHECK.
function(ballon_linux_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "KIND;CHECK;VERSION;PROGRAM" "ARGS")
  ballon_record(${name} ${arg_VERSION})
  ballon_linux_run(run ${name})
  if(run)
    # qemu-user finds a dynamic program's libraries where Debian installs
    # them for the record's foreign architecture.
    list(JOIN run " " exec)
    e2e_suite(${name} PREFIX ${name}. SCALE 5 ENVIRONMENT BALLON_PROGRAM=${arg_PROGRAM} "BALLON_EXEC=${exec}")
  else()
    e2e_suite(${name} PREFIX ${name}. ENVIRONMENT BALLON_PROGRAM=${arg_PROGRAM})
  endif()
  list(JOIN t_HARDENING " " hardening)
  list(JOIN run " " run)
  ballon_sub_build_dir(dir ${name})
  add_test(NAME ${name}.${arg_CHECK}
    COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/check.sh ${arg_KIND} name=${name} program=${arg_PROGRAM}
            build=${dir} "hardening=${hardening}" "run=${run}"
            reference=${CMAKE_BINARY_DIR} version=${arg_VERSION} ${arg_ARGS})
  set_tests_properties(${name}.${arg_CHECK} PROPERTIES TIMEOUT 300)
endfunction()
