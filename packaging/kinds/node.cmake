# The program compiled to WebAssembly for Node (web/wasm/wasm.cmake): it ships
# nothing, and runs the end-to-end suite on real files under Node.
include(${CMAKE_CURRENT_LIST_DIR}/../sub_build.cmake)
include(${PROJECT_SOURCE_DIR}/tests/e2e_suite.cmake)

# ballon_node_build(NAME ENV command... PROGRAM var [VERSION version] [DOWNLOAD var])
# DOWNLOAD is set to nothing: it ships nothing.
function(ballon_node_build name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;DOWNLOAD" "ENV")
  ballon_sub_build_dir(dir ${name})
  set(program ${dir}/ballon_jaune.js)
  ballon_sub_build(${name} ENV ${arg_ENV} PROGRAM ${program} ARGS -DCMAKE_BUILD_TYPE=Release -DBALLON_WASM=node)
  set(${arg_PROGRAM} ${program} PARENT_SCOPE)
  if(arg_DOWNLOAD)
    set(${arg_DOWNLOAD} "" PARENT_SCOPE)
  endif()
endfunction()

# ballon_node_tests(NAME PROGRAM file [VERSION version])
function(ballon_node_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;PROGRAM;DOWNLOAD" "")
  e2e_suite(${name} PREFIX ${name}. SCALE 5 ENVIRONMENT BALLON_PROGRAM=${arg_PROGRAM} BALLON_EXEC=node)
endfunction()
