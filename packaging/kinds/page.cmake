# The program compiled to WebAssembly in one HTML page (web/wasm/wasm.cmake),
# tested in the browsers against the native program (tests/browser/), and
# checked to be the page that they ran. Both functions take what they use
# from their arguments and the record NAME alone, so that a build other
# than the release can make and test the page with them.
include(${CMAKE_CURRENT_LIST_DIR}/../sub_build.cmake)
include(${PROJECT_SOURCE_DIR}/tests/browser/browser.cmake)

# ballon_page_build(NAME ENV command... PROGRAM var [VERSION version] [DOWNLOAD var])
# The page, built in the record NAME's build: PROGRAM and DOWNLOAD are both
# set to it.
function(ballon_page_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;DOWNLOAD" "ENV")
  ballon_sub_build_dir(dir ${name})
  set(page ${dir}/ballon_jaune.html)
  ballon_sub_build(${name} ENV ${arg_ENV} PROGRAM ${page} ARGS -DCMAKE_BUILD_TYPE=Release -DBALLON_WASM=page)
  set(${arg_PROGRAM} ${page} PARENT_SCOPE)
  if(arg_DOWNLOAD)
    set(${arg_DOWNLOAD} ${page} PARENT_SCOPE)
  endif()
endfunction()

# ballon_page_tests(NAME PROGRAM page [NATIVE program] [MAKE_SAMPLE program] [DOWNLOAD file] [VERSION version])
# NAME.browser.* run the page in each engine against NATIVE, the native
# program (by default the ballon_jaune of this build), and its samples
# against MAKE_SAMPLE (by default this build's make_sample), NAME.pas_a_pas
# steps the page's own program under Node against it, NAME.travailleurs
# calls its worker functions by name over a channel, and NAME.script
# checks its one script as built; with DOWNLOAD, NAME.package checks that
# the page that ships is the one they ran.
function(ballon_page_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;NATIVE;MAKE_SAMPLE;DOWNLOAD" "")
  if(NOT arg_NATIVE)
    set(arg_NATIVE $<TARGET_FILE:ballon_jaune>)
  endif()
  if(NOT arg_MAKE_SAMPLE)
    set(arg_MAKE_SAMPLE $<TARGET_FILE:make_sample>)
  endif()
  ballon_browser_test(${name}.browser ${arg_PROGRAM} ${arg_NATIVE} ${arg_MAKE_SAMPLE})
  # The program's script that the page was assembled from lies beside it.
  get_filename_component(dir ${arg_PROGRAM} DIRECTORY)
  add_test(NAME ${name}.pas_a_pas
    COMMAND ${BALLON_NODE} ${PROJECT_SOURCE_DIR}/tests/page/pas_a_pas_test.mjs ${arg_PROGRAM} ${dir}/ballon_jaune.glue.js
            ${arg_NATIVE})
  set_tests_properties(${name}.pas_a_pas PROPERTIES TIMEOUT 120) # about 10 s
  add_test(NAME ${name}.travailleurs
    COMMAND ${BALLON_NODE} ${PROJECT_SOURCE_DIR}/tests/page/travailleurs_test.mjs ${arg_PROGRAM} ${dir}/ballon_jaune.glue.js
            ${arg_NATIVE})
  set_tests_properties(${name}.travailleurs PROPERTIES TIMEOUT 120) # a few seconds
  add_test(NAME ${name}.script COMMAND ${BALLON_NODE} ${PROJECT_SOURCE_DIR}/tests/page/script_test.mjs ${arg_PROGRAM})
  set_tests_properties(${name}.script PROPERTIES TIMEOUT 60) # under a second
  if(arg_DOWNLOAD)
    add_test(NAME ${name}.package COMMAND ${CMAKE_COMMAND} -E compare_files ${arg_PROGRAM} ${arg_DOWNLOAD})
    set_tests_properties(${name}.package PROPERTIES TIMEOUT 60)
  endif()
endfunction()
