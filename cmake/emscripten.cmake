# Builds for WebAssembly with Debian's Emscripten (apt-get install emscripten):
#
#   cmake -S . -B build/wasm -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
#         -DBALLON_TESTS=OFF -DBALLON_WASM=node    (or page)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Every compile and link runs in the same environment, whatever the caller's:
# - Debian's emcc runs its JavaScript tools with Node, and finds their modules
#   (acorn, for one) only through NODE_PATH.
# - Debian ships the system libraries prebuilt, in a cache that its
#   configuration freezes: an EM_CACHE elsewhere makes emcc stop at the first
#   library it lacks instead of building it.
# - EMCC_CFLAGS would add flags to every command.
set(ballon_emcc_env ${CMAKE_COMMAND} -E env --unset=EM_CACHE --unset=EMCC_CFLAGS NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_COMPILER_LAUNCHER ${ballon_emcc_env})
set(CMAKE_CXX_LINKER_LAUNCHER ${ballon_emcc_env})
