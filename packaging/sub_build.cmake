# A record's build of its own, below this build, in a clean environment: how
# the release (release.cmake) builds each record of packaging/targets.cmake,
# through the module of its kind (packaging/kinds/).
include_guard(GLOBAL)
include(ExternalProject)
include(${CMAKE_CURRENT_LIST_DIR}/target.cmake)

# The folder of the record NAME's build.
function(ballon_sub_build_dir out name)
  set(${out} ${CMAKE_BINARY_DIR}/${name} PARENT_SCOPE)
endfunction()

# The command words of a clean environment, into out: nothing of the
# builder's (CFLAGS, CMAKE_BUILD_TYPE, GZIP, TAR_OPTIONS, ZIPOPT, DESTDIR,
# DEB_*, EMCC_CFLAGS, the locale and the time zone among them) but a fixed
# PATH, and EPOCH as SOURCE_DATE_EPOCH, which gives every time stamp.
function(ballon_clean_env out epoch)
  set(home ${CMAKE_BINARY_DIR}/home)
  file(MAKE_DIRECTORY ${home})
  set(${out} env -i PATH=/usr/bin:/bin HOME=${home} LC_ALL=C.UTF-8 TZ=UTC SOURCE_DATE_EPOCH=${epoch} PARENT_SCOPE)
endfunction()

# ballon_sub_build(NAME ENV command... PROGRAM file [TARGETS target...] [BYPRODUCTS file...] [ARGS option...])
# The record NAME's build, configured with its record's toolchain and ARGS
# and built, both under the environment command ENV (ballon_clean_env).
# PROGRAM is the file that its tests run.
function(ballon_sub_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PROGRAM" "ENV;TARGETS;BYPRODUCTS;ARGS")
  ballon_record(${name} "")
  ballon_require(${name} TOOLCHAIN)
  if(NOT arg_ENV OR NOT arg_PROGRAM)
    message(FATAL_ERROR "ballon_sub_build(${name}) needs ENV and PROGRAM")
  endif()
  if(NOT arg_TARGETS)
    set(arg_TARGETS all)
  endif()
  ballon_sub_build_dir(dir ${name})
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CONFIGURE_COMMAND ${arg_ENV} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G Ninja
                      -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
                      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${t_TOOLCHAIN}.cmake -DBALLON_TESTS=OFF
                      -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${arg_ARGS}
    BUILD_COMMAND ${arg_ENV} ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${arg_TARGETS}
    BUILD_BYPRODUCTS ${arg_PROGRAM} ${arg_BYPRODUCTS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON) # one at a time, so that their logs stay apart
endfunction()
