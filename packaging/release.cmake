# The release: every download, each from a build of its own below this one,
# gathered with a SHA256SUMS into BALLON_RELEASE_DIR:
#
#   ballon-jaune_<version>_amd64.deb     ballon_jaune-<version>-linux-x86_64.tar.gz
#   ballon-jaune_<version>_arm64.deb     ballon_jaune-<version>-linux-aarch64.tar.gz
#   ballon_jaune-<version>-windows-x64.zip
#
# The Linux programs are built as Debian builds its packages (BALLON_DEBIAN),
# the aarch64 one with Debian's cross compiler; the exe with MinGW-w64. The
# tests (tests/CMakeLists.txt) run on all three and check the downloads.
include(ExternalProject)

set(BALLON_RELEASE_DIR ${CMAKE_BINARY_DIR}/downloads CACHE PATH "Where the release leaves its downloads and SHA256SUMS")

# Every time stamp that ships is the last commit's, so that two builds of one
# commit give the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git log -1 --format=%ct
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT epoch)
    message(FATAL_ERROR "A release takes its time stamps from the last commit: "
      "build it from a git clone, or set SOURCE_DATE_EPOCH")
  endif()
  # A new commit makes the next build configure again, for its time.
  execute_process(COMMAND git rev-parse --absolute-git-dir
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(EXISTS ${git_dir}/logs/HEAD)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
  endif()
endif()
set(stamped ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch})

set(version ${PROJECT_VERSION})
# Debian's own compilers, whatever this build uses; CXXFLAGS and LDFLAGS
# from the environment do not reach what ships.
set(toolchain_amd64 -DCMAKE_CXX_COMPILER=x86_64-linux-gnu-g++)
set(toolchain_arm64 -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/aarch64-linux-gnu.cmake)
set(processor_amd64 x86_64)
set(processor_arm64 aarch64)
set(downloads "")
foreach(arch amd64 arm64)
  set(dir ${CMAKE_BINARY_DIR}/${arch})
  set(deb ${dir}/packages/ballon-jaune_${version}_${arch}.deb)
  set(tgz_name ballon_jaune-${version}-linux-${processor_${arch}})
  set(tgz ${dir}/packages/${tgz_name}.tar.gz)
  set(program_${arch} ${dir}/tarball/${tgz_name}/bin/ballon_jaune) # stripped, as it ships
  ExternalProject_Add(linux_${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${dir}
    CMAKE_ARGS ${toolchain_${arch}} -DBALLON_DEBIAN=ON -DBALLON_TESTS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR>
    COMMAND ${stamped} sh ${PROJECT_SOURCE_DIR}/packaging/pack.sh linux ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND}
            <BINARY_DIR> <BINARY_DIR>/packages ${tgz_name}
    BUILD_BYPRODUCTS ${program_${arch}} ${deb} ${tgz}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  list(APPEND downloads ${deb} ${tgz})
endforeach()

set(windows_exe ${CMAKE_BINARY_DIR}/windows/ballon_jaune.exe)
ExternalProject_Add(windows_x64
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/windows
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_CXX_FLAGS=
    -DCMAKE_EXE_LINKER_FLAGS=
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
    -DBALLON_TESTS=OFF
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ballon_jaune
  BUILD_BYPRODUCTS ${windows_exe}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)

# The Windows zip: the exe, the sample picture beside it and a README.txt
# with Windows line ends, flat, so that "Extract all" gives one folder.
set(zip_dir ${CMAKE_BINARY_DIR}/zip)
set(zip ${CMAKE_BINARY_DIR}/ballon_jaune-${version}-windows-x64.zip)
configure_file(packaging/windows/README.txt.in ${zip_dir}/README.txt @ONLY NEWLINE_STYLE CRLF)
add_custom_command(
  OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -E copy ${windows_exe} ballon_jaune.exe
  COMMAND make_sample ballon.BMP
  COMMAND ${stamped} sh ${PROJECT_SOURCE_DIR}/packaging/pack.sh zip ${zip} ballon_jaune.exe ballon.BMP README.txt
  WORKING_DIRECTORY ${zip_dir}
  DEPENDS ${windows_exe} make_sample ${zip_dir}/README.txt
  VERBATIM)
list(APPEND downloads ${zip})

add_custom_target(release ALL
  COMMAND ${CMAKE_COMMAND} -D dir=${BALLON_RELEASE_DIR} -D "files=${downloads}"
          -P ${PROJECT_SOURCE_DIR}/packaging/sums.cmake
  DEPENDS ${downloads}
  COMMENT "Gathering the downloads and their SHA256SUMS in ${BALLON_RELEASE_DIR}"
  VERBATIM)
