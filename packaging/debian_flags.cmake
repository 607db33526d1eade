# Compiles and links as Debian builds its packages for the target's
# architecture, with every hardening feature on: PIE, stack protector,
# fortify, full RELRO and bind-now. Needs dpkg-dev.
#
# Sets BALLON_DEB_ARCH, the target's Debian architecture (amd64, arm64, ...),
# computed from the compiler's multiarch tuple.

if(NOT CMAKE_LIBRARY_ARCHITECTURE)
  message(FATAL_ERROR "BALLON_DEBIAN_FLAGS: the compiler names no multiarch tuple, so the Debian architecture is unknown")
endif()
execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
  OUTPUT_VARIABLE BALLON_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "BALLON_DEBIAN_FLAGS needs dpkg-dev (apt-get install dpkg-dev)")
endif()

# The vendor's defaults alone: dpkg-buildflags would also take the builder's
# DEB_* variables and /etc/dpkg/buildflags.conf.
execute_process(
  COMMAND env -i PATH=/usr/bin:/bin DEB_HOST_ARCH=${BALLON_DEB_ARCH} DEB_BUILD_MAINT_OPTIONS=hardening=+all
          perl -MDpkg::BuildFlags -e [[
            my $flags = Dpkg::BuildFlags->new();
            $flags->load_vendor_defaults();
            print join("\n", map { $flags->get($_) } qw(CPPFLAGS CXXFLAGS LDFLAGS)), "\n";
          ]]
  OUTPUT_VARIABLE flags RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "BALLON_DEBIAN_FLAGS: Dpkg::BuildFlags gave no flags (apt-get install dpkg-dev)")
endif()
string(REGEX REPLACE "\n$" "" flags "${flags}")
string(REPLACE "\n" ";" flags "${flags}")
list(GET flags 0 cppflags)
list(GET flags 1 cxxflags)
list(GET flags 2 ldflags)
# dpkg's own prefix map names the folder it ran in, and it leaves it out
# for paths with a space or an @: ours below are quoted by CMake instead.
string(REGEX REPLACE "-f(file|debug)-prefix-map=[^ ]*" "" cxxflags "${cxxflags}")
set(CMAKE_CXX_FLAGS "${cppflags} ${cxxflags}")
set(CMAKE_EXE_LINKER_FLAGS "${ldflags}")
# No build path reaches a binary. The last map that matches wins, and the
# build folder may lie inside the source folder.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
message(STATUS "Debian ${BALLON_DEB_ARCH} flags: ${CMAKE_CXX_FLAGS} | ${CMAKE_EXE_LINKER_FLAGS}")
