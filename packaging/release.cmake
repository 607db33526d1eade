# The release: every target of packaging/targets.cmake built below this
# build, each in a clean environment; their downloads gathered with a record
# of the build and a SHA256SUMS in a staging folder, which the tests check;
# and the `publish` target, the release workflow's last step, which copies
# them into BALLON_RELEASE_DIR once every test has passed.
include(ExternalProject)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/release_dir.cmake)

set(BALLON_RELEASE_DIR ${CMAKE_BINARY_DIR}/downloads CACHE PATH "Where the release leaves its downloads and SHA256SUMS")
set(staging ${CMAKE_BINARY_DIR}/staging)
set(manifest ${CMAKE_BINARY_DIR}/release_manifest.txt)
set(version ${PROJECT_VERSION})
set(record_name ballon_jaune-${version}-buildinfo.txt)

# Every tool the release runs is there, before anything builds.
set(status_format [[${db:Status-Status}]])
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/packages.txt package_lines REGEX "^[^#]")
set(wanted "")
set(missing "")
foreach(line IN LISTS package_lines)
  if(line MATCHES "^([^ ]+) +(test|release)( |$)")
    list(APPEND wanted ${CMAKE_MATCH_1})
    execute_process(COMMAND dpkg-query -W -f=${status_format} ${CMAKE_MATCH_1}
      OUTPUT_VARIABLE status ERROR_QUIET)
    if(NOT status STREQUAL "installed")
      list(APPEND missing ${CMAKE_MATCH_1})
    endif()
  endif()
endforeach()
if(missing)
  list(JOIN missing " " missing)
  list(JOIN wanted " " wanted)
  message(FATAL_ERROR "The release needs these Debian packages, which are not installed: ${missing}\n"
    "This installs all that it needs:\n"
    "  sudo dpkg --add-architecture arm64 && sudo apt-get update\n"
    "  sudo apt-get install ${wanted}")
endif()

# Every time stamp that ships is the last commit's, so that two builds of one
# commit give the same bytes.
execute_process(COMMAND git rev-parse HEAD
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_QUIET ERROR_VARIABLE git_error RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "A release records its commit and takes its time stamps from it, "
    "but git failed in ${PROJECT_SOURCE_DIR}:\n${git_error}")
endif()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
# A new commit makes the next build configure again, for its time.
execute_process(COMMAND git rev-parse --absolute-git-dir
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
if(EXISTS ${git_dir}/logs/HEAD)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
endif()

# What ships takes nothing from the builder's environment (CFLAGS,
# CMAKE_BUILD_TYPE, GZIP, TAR_OPTIONS, ZIPOPT, DESTDIR, DEB_*, EMCC_CFLAGS,
# the locale and the time zone among them) but the last commit's time.
set(clean env -i PATH=/usr/bin:/bin HOME=${CMAKE_BINARY_DIR}/home LC_ALL=C.UTF-8 TZ=UTC
    SOURCE_DATE_EPOCH=${epoch})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/home)

set(ballon_release_targets "")
set(sample_target "")
set(downloads "") # pairs: the file, its name in the release
set(table "")
foreach(row IN LISTS ballon_targets)
  string(REPLACE "|" ";" fields "${row}")
  set(values "")
  foreach(field IN LISTS fields)
    string(STRIP "${field}" field)
    list(APPEND values "${field}")
  endforeach()
  list(GET values 0 name)
  list(GET values 1 toolchain)
  list(GET values 2 options)
  list(GET values 3 runs)
  list(GET values 4 ships)
  list(GET values 5 download)
  list(GET values 6 hardening)
  string(REPLACE "@V@" "${version}" download "${download}")
  string(REPLACE "," ";" runs "${runs}")
  set(dir ${CMAKE_BINARY_DIR}/${name})

  set(args -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${toolchain}.cmake -DBALLON_TESTS=OFF
           -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
  set(targets all)
  set(byproducts "")
  if(options MATCHES "^LINK=(.*)")
    # Optimised as Debian's flags say, not as a build type would.
    list(APPEND args -DCMAKE_BUILD_TYPE=None -DBALLON_DEBIAN_FLAGS=ON -DBALLON_LINK=${CMAKE_MATCH_1})
    set(program ${dir}/ballon_jaune)
  elseif(options MATCHES "^WASM=(.*)")
    list(APPEND args -DCMAKE_BUILD_TYPE=Release -DBALLON_WASM=${CMAKE_MATCH_1})
    set(program ${dir}/ballon_jaune.js)
  else()
    list(APPEND args -DCMAKE_BUILD_TYPE=Release)
    set(program ${dir}/ballon_jaune.exe)
    set(targets ballon_jaune)
  endif()
  if(ships STREQUAL "deb" OR ships STREQUAL "tarball")
    list(APPEND args -DBALLON_PACKAGE=${ships} -DBALLON_DOWNLOAD=${download})
    list(APPEND targets pack)
    set(program ${dir}/pack/ballon_jaune) # stripped, as it ships
    list(APPEND downloads ${dir}/${download} ${download})
    set(byproducts ${dir}/${download})
  elseif(ships STREQUAL "page")
    set(program ${dir}/ballon_jaune.html)
    list(APPEND downloads ${program} ${download})
  elseif(ships STREQUAL "zip")
    set(zip_program ${program})
    set(zip_download ${download})
  endif()
  # The first Linux build that runs here draws the zip's sample, in its
  # clean environment.
  if(NOT sample_target AND options MATCHES "^LINK=" AND "native" IN_LIST runs)
    set(sample_target ${name})
    set(make_sample ${dir}/make_sample)
    list(APPEND byproducts ${make_sample})
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CONFIGURE_COMMAND ${clean} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G Ninja
                      -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} ${args}
    BUILD_COMMAND ${clean} ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${targets}
    BUILD_BYPRODUCTS ${program} ${byproducts}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON) # one at a time, so that their logs stay apart
  list(APPEND ballon_release_targets ${name})
  set(ballon_${name}_program ${program})
  set(ballon_${name}_runs "${runs}")
  string(APPEND table "${name}\t${ships}\t${download}\t${program}\t${dir}\t${hardening}\t${runs}\n")
endforeach()
# For packaging/check.sh.
file(WRITE ${CMAKE_BINARY_DIR}/targets.tsv "${table}")

# The Windows zip: the exe, the sample picture beside it and a README.txt
# with Windows line ends, flat, so that "Extract all" gives one folder.
set(zip_dir ${CMAKE_BINARY_DIR}/zip)
set(zip ${zip_dir}/${zip_download})
configure_file(packaging/windows/README.txt.in ${zip_dir}/README.txt @ONLY NEWLINE_STYLE CRLF)
add_custom_command(
  OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -E copy ${zip_program} ballon_jaune.exe
  COMMAND ${clean} ${make_sample} ballon.BMP
  COMMAND ${clean} bash ${PROJECT_SOURCE_DIR}/packaging/pack.sh zip ${zip} ballon_jaune.exe ballon.BMP README.txt
  WORKING_DIRECTORY ${zip_dir}
  DEPENDS ${zip_program} ${make_sample} ${sample_target} ${zip_dir}/README.txt
  VERBATIM)
list(APPEND downloads ${zip} ${zip_download})

# The staging folder: the downloads, the record and SHA256SUMS, made anew.
add_custom_target(staging ALL
  COMMAND ${clean} bash ${PROJECT_SOURCE_DIR}/packaging/stage.sh ${staging} ${record_name} ${PROJECT_SOURCE_DIR}
          ${downloads}
  DEPENDS ${ballon_release_targets} ${zip}
  COMMENT "Gathering the downloads, the record and SHA256SUMS in ${staging}"
  VERBATIM)

# The release folder is the user's: it gets only the files that the release
# makes, and only in place of those that an earlier publish wrote there.
set(published SHA256SUMS ${record_name})
list(LENGTH downloads n)
math(EXPR last "${n} - 1")
foreach(k RANGE 1 ${last} 2)
  list(GET downloads ${k} name)
  list(APPEND published ${name})
endforeach()
ballon_foreign_files(foreign "${BALLON_RELEASE_DIR}" ${manifest} "${published}")
if(foreign)
  message(FATAL_ERROR "${BALLON_RELEASE_DIR} already holds ${foreign}, which no release from this build "
    "wrote there. Nothing was changed: move it away, or set BALLON_RELEASE_DIR to another folder.")
endif()
add_custom_target(publish
  COMMAND ${CMAKE_COMMAND} -D staging=${staging} -D dir=${BALLON_RELEASE_DIR} -D manifest=${manifest}
          "-D names=${published}" -P ${PROJECT_SOURCE_DIR}/packaging/publish.cmake
  COMMENT "Publishing the tested release in ${BALLON_RELEASE_DIR}"
  VERBATIM)
