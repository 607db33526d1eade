# The program compiled to WebAssembly for Node (web/wasm.cmake): it ships
# nothing, and runs the end-to-end suite on real files under Node.
include(${PROJECT_SOURCE_DIR}/tests/e2e_suite.cmake)

function(ballon_node_build name)
  ballon_sub_build(${name} PROGRAM ${CMAKE_BINARY_DIR}/${name}/ballon_jaune.js
    ARGS -DCMAKE_BUILD_TYPE=Release -DBALLON_WASM=node)
endfunction()

function(ballon_node_tests name)
  get_property(program GLOBAL PROPERTY ballon_${name}_program)
  e2e_suite(${name} PREFIX ${name}. SCALE 5 ENVIRONMENT BALLON_PROGRAM=${program} BALLON_EXEC=node)
endfunction()
