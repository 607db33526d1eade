# Copies the tested release from the staging folder into the release folder,
# after the same check as at configure time, and lists what it wrote in the
# manifest. Touches no other file there.
#
#   cmake -D staging=DIR -D dir=DIR -D manifest=FILE -D "names=NAME;..." -P publish.cmake
cmake_minimum_required(VERSION 3.25) # IN_LIST, in script mode too
include(${CMAKE_CURRENT_LIST_DIR}/release_dir.cmake)
ballon_foreign_files(foreign "${dir}" "${manifest}" "${names}")
if(foreign)
  message(FATAL_ERROR "${dir} holds ${foreign}, which no release from this build wrote there: "
    "nothing was published. Move it away, or set BALLON_RELEASE_DIR to another folder.")
endif()
file(MAKE_DIRECTORY "${dir}")
set(lines "")
foreach(name IN LISTS names)
  if(NOT EXISTS "${staging}/${name}")
    message(FATAL_ERROR "the staging folder lacks ${name}: build the release first")
  endif()
  file(SHA256 "${staging}/${name}" hash)
  string(APPEND lines "${hash}  ${name}\n")
endforeach()
# Both the old and the new checksums while copying: a publish cut short
# leaves only files that the next one knows for its own.
set(old "")
if(EXISTS "${manifest}")
  file(READ "${manifest}" old)
endif()
file(WRITE "${manifest}" "${old}${lines}")
foreach(name IN LISTS names)
  file(COPY_FILE "${staging}/${name}" "${dir}/${name}")
endforeach()
file(WRITE "${manifest}" "${lines}")
message(STATUS "Published in ${dir}: ${names}")
