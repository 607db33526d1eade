# Compiles and links as Debian builds its packages for the target's
# architecture, with every hardening feature on: PIE, stack protector,
# fortify, full RELRO and bind-now. Needs dpkg-dev.
#
# Sets BALLON_DEB_ARCH, the target's Debian architecture (amd64, arm64, ...),
# computed from the compiler's multiarch tuple.

function(ballon_dpkg out)
  execute_process(COMMAND ${ARGN}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} # dpkg-buildflags maps this to "."
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "BALLON_DEBIAN needs dpkg-dev (apt-get install dpkg-dev): ${ARGN} failed")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_LIBRARY_ARCHITECTURE)
  message(FATAL_ERROR "BALLON_DEBIAN: the compiler names no multiarch tuple, so the Debian architecture is unknown")
endif()
ballon_dpkg(BALLON_DEB_ARCH dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH)

# Debian's defaults alone: the variables and the user's file by which
# dpkg-buildflags lets a builder change them are left out.
set(unset --unset=DEB_BUILD_OPTIONS)
foreach(flag CPPFLAGS CXXFLAGS LDFLAGS)
  foreach(how SET STRIP APPEND PREPEND MAINT_SET MAINT_STRIP MAINT_APPEND MAINT_PREPEND)
    list(APPEND unset --unset=DEB_${flag}_${how})
  endforeach()
endforeach()
foreach(flag CPPFLAGS CXXFLAGS LDFLAGS)
  ballon_dpkg(${flag} ${CMAKE_COMMAND} -E env ${unset} XDG_CONFIG_HOME=/nonexistent
    DEB_HOST_ARCH=${BALLON_DEB_ARCH} DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get ${flag})
endforeach()
# The build folder stays out of the binaries too, as the source folder does.
set(CMAKE_CXX_FLAGS "${CPPFLAGS} ${CXXFLAGS} -ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
set(CMAKE_EXE_LINKER_FLAGS "${LDFLAGS}")
message(STATUS "Debian ${BALLON_DEB_ARCH} flags: ${CMAKE_CXX_FLAGS} | ${CMAKE_EXE_LINKER_FLAGS}")
