# The page built beside a native build, for the page's own tests (the
# `page` preset): web/wasm.cmake's page, made by a build of its own under
# this one with Emscripten (cmake/emscripten.cmake) as its toolchain, as
# the release makes its `web` download. BALLON_PAGE_HTML names the page.
include(ExternalProject)
set(BALLON_PAGE_HTML ${CMAKE_BINARY_DIR}/page/ballon_jaune.html)
ExternalProject_Add(page
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/page
  CMAKE_ARGS -G Ninja -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
             -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/emscripten.cmake
             -DCMAKE_BUILD_TYPE=Release -DBALLON_TESTS=OFF -DBALLON_WASM=page
  BUILD_BYPRODUCTS ${BALLON_PAGE_HTML}
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON)
