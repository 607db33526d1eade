# ballon_target(), the call that each record of packaging/targets.cmake
# makes, and what reads the records back. It only stores: the release
# (release.cmake) builds and tests each record, and query.cmake answers
# .ci/run and writes the docs' table, without a build.
include_guard(GLOBAL)
set(ballon_record_values KIND TOOLCHAIN LINK RUN CPU DEBIAN_ROOT SAMPLE DOWNLOAD ABOUT)
set(ballon_record_lists HARDENING DEPENDS FILES PACKAGES BYTES)
set(ballon_targets "")

function(ballon_target name)
  cmake_parse_arguments(PARSE_ARGV 1 t "" "${ballon_record_values}" "${ballon_record_lists}")
  if(t_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "packaging/targets.cmake: ${name}: no field is called ${t_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT EXISTS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/kinds/${t_KIND}.cmake)
    message(FATAL_ERROR "packaging/targets.cmake: ${name}: KIND is \"${t_KIND}\", which packaging/kinds/ lacks")
  endif()
  if(name IN_LIST ballon_targets)
    message(FATAL_ERROR "packaging/targets.cmake: two records are called ${name}")
  endif()
  set_property(GLOBAL PROPERTY ballon_record_${name} "${ARGN}")
  set(ballon_targets ${ballon_targets} ${name} PARENT_SCOPE)
endfunction()

# Sets t_KIND, t_TOOLCHAIN, ... in the caller to the fields of the record
# NAME, and t_DOWNLOAD to the file name for the version given.
macro(ballon_record name version)
  get_property(_ballon_fields GLOBAL PROPERTY ballon_record_${name})
  cmake_parse_arguments(t "" "${ballon_record_values}" "${ballon_record_lists}" ${_ballon_fields})
  string(REPLACE "@V@" "${version}" t_DOWNLOAD "${t_DOWNLOAD}")
endmacro()

# Stops when the record NAME, read by ballon_record, lacks one of the fields.
function(ballon_require name)
  foreach(field IN LISTS ARGN)
    if(NOT t_${field})
      message(FATAL_ERROR "packaging/targets.cmake: ${name} is a ${t_KIND}, which needs ${field}")
    endif()
  endforeach()
endfunction()

# Every Debian package that the records name under FIELD (PACKAGES or
# BYTES), each once, in the order of the records.
function(ballon_record_packages out field)
  set(all "")
  foreach(name IN LISTS ballon_targets)
    ballon_record(${name} "")
    list(APPEND all ${t_${field}})
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# The architectures of the packages that the records name as PKG:ARCH,
# which apt must know besides the machine's own.
function(ballon_record_architectures out)
  ballon_record_packages(packages PACKAGES)
  execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(architectures "")
  foreach(package IN LISTS packages)
    if(package MATCHES ":(.+)$" AND NOT CMAKE_MATCH_1 STREQUAL native)
      list(APPEND architectures ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES architectures)
  set(${out} "${architectures}" PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
