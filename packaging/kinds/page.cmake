# The program compiled to WebAssembly in one HTML page (web/wasm.cmake),
# tested in the browsers against the native program (tests/browser/), and
# checked to be the page that they ran.
include(${PROJECT_SOURCE_DIR}/tests/browser/browser.cmake)

function(ballon_page_build name)
  ballon_record(${name} ${version})
  ballon_require(${name} DOWNLOAD)
  set(page ${CMAKE_BINARY_DIR}/${name}/ballon_jaune.html)
  ballon_sub_build(${name} PROGRAM ${page} ARGS -DCMAKE_BUILD_TYPE=Release -DBALLON_WASM=page)
  ballon_ship(${name} ${page})
endfunction()

function(ballon_page_tests name)
  ballon_record(${name} ${version})
  get_property(page GLOBAL PROPERTY ballon_${name}_program)
  ballon_browser_test(${name}.browser ${page} $<TARGET_FILE:ballon_jaune>)
  add_test(NAME ${name}.package COMMAND ${CMAKE_COMMAND} -E compare_files ${page} ${staging}/${t_DOWNLOAD})
  set_tests_properties(${name}.package PROPERTIES TIMEOUT 60)
endfunction()
