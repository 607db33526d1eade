# The release: every record of packaging/targets.cmake built below this
# build, each in a clean environment, by the module of its kind
# (packaging/kinds/KIND.cmake); their downloads gathered with a record of the
# build and a SHA256SUMS in a staging folder, which the tests check; and the
# `publish` target, the release workflow's last step, which copies them into
# BALLON_RELEASE_DIR once every test has passed.
include(${CMAKE_CURRENT_LIST_DIR}/target.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/sub_build.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/release_dir.cmake)

set(BALLON_RELEASE_DIR ${CMAKE_BINARY_DIR}/downloads CACHE PATH "Where the release leaves its downloads and SHA256SUMS")
set(staging ${CMAKE_BINARY_DIR}/staging)
set(manifest ${CMAKE_BINARY_DIR}/release_manifest.txt)
set(version ${PROJECT_VERSION})
set(record_name ballon_jaune-${version}-buildinfo.txt)

# Every tool the release runs is there, before anything builds: those of
# packages.txt's test and release groups, and those the records name. (The
# record lists the versions of those marked "bytes" there, with the records'.)
set(status_format [[${db:Status-Status}]])
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/packages.txt package_lines REGEX "^[^#]")
set(wanted "")
set(bytes "")
foreach(line IN LISTS package_lines)
  if(line MATCHES "^([^ ]+) +(test|release)( |$)")
    list(APPEND wanted ${CMAKE_MATCH_1})
  endif()
  if(line MATCHES "^([^ ]+) .* bytes$")
    list(APPEND bytes ${CMAKE_MATCH_1})
  endif()
endforeach()
ballon_record_packages(record_packages PACKAGES)
list(APPEND wanted ${record_packages})
list(REMOVE_DUPLICATES wanted)
set(missing "")
foreach(package IN LISTS wanted)
  execute_process(COMMAND dpkg-query -W -f=${status_format} ${package} OUTPUT_VARIABLE status ERROR_QUIET)
  if(NOT status STREQUAL "installed")
    list(APPEND missing ${package})
  endif()
endforeach()
if(missing)
  list(JOIN missing " " missing)
  list(JOIN wanted " " wanted)
  ballon_record_architectures(architectures)
  set(hint "")
  foreach(architecture IN LISTS architectures)
    string(APPEND hint "  sudo dpkg --add-architecture ${architecture}\n")
  endforeach()
  message(FATAL_ERROR "The release needs these Debian packages, which are not installed: ${missing}\n"
    "This installs all that it needs:\n${hint}  sudo apt-get update\n  sudo apt-get install ${wanted}")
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

# Each record built by the module of its kind, in a clean environment that
# holds nothing of the builder's but the last commit's time, which gives the
# program that its tests run and the file that it ships, if any.
ballon_clean_env(clean ${epoch})
set(downloads "") # pairs: the file, its name in the release
set(shipped "")
set(kinds "")
foreach(name IN LISTS ballon_targets)
  ballon_record(${name} ${version})
  if(NOT t_KIND IN_LIST kinds)
    include(${CMAKE_CURRENT_LIST_DIR}/kinds/${t_KIND}.cmake)
    list(APPEND kinds ${t_KIND})
  endif()
  set(download "")
  cmake_language(CALL ballon_${t_KIND}_build ${name} VERSION ${version} ENV ${clean}
    PROGRAM program_${name} DOWNLOAD download)
  if(download)
    ballon_require(${name} DOWNLOAD)
    list(APPEND downloads ${download} ${t_DOWNLOAD})
    list(APPEND shipped ${download})
  endif()
endforeach()

# The staging folder: the downloads, the record and SHA256SUMS, made anew.
ballon_record_packages(record_bytes BYTES)
list(APPEND record_bytes ${bytes})
list(REMOVE_DUPLICATES record_bytes)
list(JOIN record_bytes " " record_bytes)
add_custom_target(staging ALL
  COMMAND ${clean} bash ${PROJECT_SOURCE_DIR}/packaging/stage.sh ${staging} ${record_name} ${PROJECT_SOURCE_DIR}
          ${record_bytes} ${downloads}
  DEPENDS ${ballon_targets} ${shipped}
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

# The tests of the release: each record's, as its kind registers them, on
# its program and on its download as the staging folder holds it; then the
# release's own.
if(NOT BALLON_TESTS)
  return()
endif()
foreach(name IN LISTS ballon_targets)
  ballon_record(${name} ${version})
  set(download "")
  if(t_DOWNLOAD)
    set(download DOWNLOAD ${staging}/${t_DOWNLOAD})
  endif()
  cmake_language(CALL ballon_${t_KIND}_tests ${name} VERSION ${version} PROGRAM ${program_${name}} ${download})
endforeach()
add_test(NAME release.folder COMMAND bash ${PROJECT_SOURCE_DIR}/tests/release_dir.sh ${PROJECT_SOURCE_DIR})
# SHA256SUMS and the record, and the docs' tables against the records.
list(JOIN published " " published)
add_test(NAME release.staging
  COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/check.sh staging staging=${staging} record=${record_name}
          "bytes=${record_bytes}" "downloads=${published}")
add_test(NAME release.docs
  COMMAND ${CMAKE_COMMAND} -D version=${version} -D record=${record_name}
          -P ${PROJECT_SOURCE_DIR}/packaging/query.cmake check-docs)
set_tests_properties(release.folder release.staging release.docs PROPERTIES TIMEOUT 120)
include(${PROJECT_SOURCE_DIR}/tests/time_limits.cmake)
ballon_require_time_limits()
