# A Windows zip: the exe, cross-built with the record's toolchain and linked
# statically, the sample picture beside it and the texts of
# packaging/windows/, flat, so that "Extract all" gives one folder. Checked
# for its files, its texts' line ends, its run under Wine and the exe's
# resources, ASLR and DEP.
include(${CMAKE_CURRENT_LIST_DIR}/linux.cmake) # for the sample's drawer
include(${PROJECT_SOURCE_DIR}/tests/e2e_suite.cmake)

# ballon_zip_build(NAME VERSION version ENV command... PROGRAM var DOWNLOAD var)
# The sample is drawn by the make_sample of the record that SAMPLE names.
function(ballon_zip_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;DOWNLOAD" "ENV")
  ballon_record(${name} ${arg_VERSION})
  ballon_require(${name} FILES DOWNLOAD SAMPLE)
  ballon_linux_sample(make_sample ${t_SAMPLE})
  ballon_sub_build_dir(build ${name})
  set(program ${build}/ballon_jaune.exe)
  ballon_sub_build(${name} ENV ${arg_ENV} PROGRAM ${program} TARGETS ballon_jaune ARGS -DCMAKE_BUILD_TYPE=Release)
  # Each file of FILES: the exe, the sample, or a text of packaging/windows/
  # with Windows line ends.
  set(dir ${CMAKE_BINARY_DIR}/zip)
  set(zip ${dir}/${t_DOWNLOAD})
  set(commands "")
  set(depends ${make_sample} ${t_SAMPLE})
  foreach(file IN LISTS t_FILES)
    if(file STREQUAL "ballon_jaune.exe")
      list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy ${program} ${file})
      list(APPEND depends ${program})
    elseif(file STREQUAL "ballon.BMP")
      list(APPEND commands COMMAND ${arg_ENV} ${make_sample} ${file})
    else()
      configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/${file}.in ${dir}/${file} @ONLY NEWLINE_STYLE CRLF)
      list(APPEND depends ${dir}/${file})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${zip}
    ${commands}
    COMMAND ${arg_ENV} bash ${PROJECT_SOURCE_DIR}/packaging/pack.sh zip ${zip} ${t_FILES}
    WORKING_DIRECTORY ${dir}
    DEPENDS ${depends}
    VERBATIM)
  set(${arg_PROGRAM} ${program} PARENT_SCOPE)
  set(${arg_DOWNLOAD} ${zip} PARENT_SCOPE)
endfunction()

# The environment of every Wine run, into out. Wine reads its prefix's path
# in the locale's character set: without a UTF-8 locale (LANG unset, or one
# not installed), a build folder whose path has accents gives no prefix at
# all.
function(ballon_wine_env out)
  set(${out} WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all LC_ALL=C.UTF-8 PARENT_SCOPE)
endfunction()

# ballon_zip_tests(NAME VERSION version PROGRAM file DOWNLOAD file)
function(ballon_zip_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;DOWNLOAD" "")
  ballon_record(${name} ${arg_VERSION})
  ballon_wine_env(wine_env)
  # One wineserver, started and stopped by the wine fixture, serves every
  # run of the exe. A first start of Wine takes about 20 s; each step of
  # wine.sh has a deadline of its own.
  if(NOT TEST wine.start)
    add_test(NAME wine.start COMMAND sh ${PROJECT_SOURCE_DIR}/tests/wine.sh start)
    add_test(NAME wine.stop COMMAND sh ${PROJECT_SOURCE_DIR}/tests/wine.sh stop)
    set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 900 ENVIRONMENT "${wine_env}")
    set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 120 ENVIRONMENT "${wine_env}")
  endif()
  e2e_suite(${name} PREFIX ${name}. SCALE 5 FIXTURE wine
    ENVIRONMENT BALLON_PROGRAM=${arg_PROGRAM} BALLON_EXEC=wine BALLON_START_SECONDS=15 ${wine_env})
  list(JOIN t_FILES " " files)
  ballon_sub_build_dir(build ${name})
  add_test(NAME ${name}.package
    COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/check.sh zip name=${name} program=${arg_PROGRAM}
            build=${build} download=${arg_DOWNLOAD} "files=${files}"
            reference=${CMAKE_BINARY_DIR} version=${arg_VERSION})
  set_tests_properties(${name}.package PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 ENVIRONMENT "${wine_env}")
endfunction()
