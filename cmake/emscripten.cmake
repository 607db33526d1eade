# Builds for WebAssembly with Debian's Emscripten (apt-get install emscripten):
#
#   cmake -S . -B build/wasm -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
#         -DBALLON_TESTS=OFF -DBALLON_WASM=node    (or page)
#
# Debian ships the system libraries prebuilt in a read-only cache that its
# configuration freezes, so the default cache is used: EM_CACHE pointing
# elsewhere makes emcc stop on the first missing library instead of building it.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Debian's emcc runs its JavaScript tools with Node, and finds their modules
# (acorn, for one) only through NODE_PATH. Every compile and link gets it, so
# that neither configuring nor building depends on the caller's environment.
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
