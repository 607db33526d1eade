# The program compiled to WebAssembly from the same main.cpp, with
# cmake/emscripten.cmake as the toolchain:
#
#   BALLON_WASM=node  ballon_jaune.js, run as `node ballon_jaune.js` in the
#                     folder that holds ballon.BMP, on the real files
#   BALLON_WASM=page  ballon_jaune.html, one page that runs it on a file that
#                     the user chooses (README.md, "In a browser")
set(BALLON_WASM node CACHE STRING "What the WebAssembly build makes: node or page")
set_property(CACHE BALLON_WASM PROPERTY STRINGS node page)

# No build folder reaches the output, so that two builds give the same bytes.
# With SIMD (in every current browser and in Node) the recolouring's 48-byte
# blocks take three vector ORs, as natively, instead of a byte at a time.
set(ballon_prefix_maps -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
target_compile_options(ballon_jaune PRIVATE -msimd128 ${ballon_prefix_maps})

# Memory grows as the picture needs it. A malloc past the maximum returns null
# as on any system, so the program says "erreur" instead of aborting. The wasm
# is inside the JavaScript (SINGLE_FILE), one file to copy, and compiled at
# once from there, with no fetch of itself.
target_link_options(ballon_jaune PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sABORTING_MALLOC=0 -sSINGLE_FILE=1 -sWASM_ASYNC_COMPILATION=0)

if(BALLON_WASM STREQUAL "node")
  # 4 GiB, all that wasm32 addresses: any size the program accepts (under
  # 2 GiB) can be had, as natively.
  target_link_options(ballon_jaune PRIVATE
    -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sMAXIMUM_MEMORY=4GB)
elseif(BALLON_WASM STREQUAL "page")
  # 512 MiB: a declared size of up to about 506 MiB, the program's own
  # memory aside; a larger one it refuses as a failed allocation. Chromium
  # keeps no copy much larger anyway (web/noyau/telechargement.js), and a
  # tab holds the picture about four times over.
  # A new instance for each run (MODULARIZE), on a memory that the page
  # makes once for each kind of run and hands to each instance in turn
  # (IMPORTED_MEMORY), and no eval, which the page's policy forbids. It runs
  # in a worker, or on the page where a worker cannot start
  # (web/execution/messages.js). The page states the memory's limit, and makes
  # it from the sizes that the assembler writes there.
  # 16 MiB at first, as Emscripten would have it.
  set(page_memory_mib 512)
  math(EXPR page_memory "${page_memory_mib} << 20")
  math(EXPR page_memory_initial "16 << 20")
  # Its reads of ballon.BMP wait for the file's bytes (Asyncify), which the
  # browser reads straight into its buffer (lecture_asynchrone.js): no
  # other whole copy of the picture is made, nor faulted in.
  target_link_options(ballon_jaune PRIVATE
    -sENVIRONMENT=web,worker -sMODULARIZE=1 -sEXPORT_NAME=ballonJaune
    -sDYNAMIC_EXECUTION=0 -sEXPORTED_RUNTIME_METHODS=FS,ccall -sINITIAL_MEMORY=${page_memory_initial}
    -sMAXIMUM_MEMORY=${page_memory} -sIMPORTED_MEMORY
    -sASYNCIFY -sASYNCIFY_IMPORTS=wasi_snapshot_preview1.fd_read
    --js-library ${CMAKE_CURRENT_LIST_DIR}/lecture_asynchrone.js)
  set_property(TARGET ballon_jaune APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/lecture_asynchrone.js)
  # "Pas à pas" calls the program's stages one at a time and reads its
  # state: pas_a_pas.cpp exports them, beside main.cpp as it is.
  target_sources(ballon_jaune PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pas_a_pas.cpp)
  set_target_properties(ballon_jaune PROPERTIES SUFFIX .glue.js)
  find_program(BALLON_NODE NAMES node nodejs REQUIRED)

  # The samples that the page offers are make_sample's own bytes: the same
  # C++, built for the page, so that no engine's Math.sin can round a pixel
  # otherwise. It runs on the page, once for each sample, through callMain,
  # and writes into its memory's file system (web/noyau/echantillons.js).
  add_executable(make_sample ${PROJECT_SOURCE_DIR}/tools/make_sample.cpp)
  target_compile_options(make_sample PRIVATE ${ballon_prefix_maps})
  target_link_options(make_sample PRIVATE
    -sMODULARIZE=1 -sEXPORT_NAME=ballonEchantillon -sINVOKE_RUN=0 -sEXPORTED_RUNTIME_METHODS=FS,callMain
    -sSINGLE_FILE=1 -sENVIRONMENT=web,worker -sDYNAMIC_EXECUTION=0 -sWASM_ASYNC_COMPILATION=0)
  set_target_properties(make_sample PROPERTIES SUFFIX .glue.js)

  # The page's modules (docs/page.md), bundled by Debian's esbuild into one
  # function from their entry, main.cpp's text among them, their French
  # written as it is: one classic script, which the worker starts from too.
  # The paths that the bundle names are the source folder's own, so that
  # any checkout gives the same bytes.
  find_program(BALLON_ESBUILD esbuild)
  if(BALLON_ESBUILD)
    execute_process(COMMAND ${BALLON_ESBUILD} --version OUTPUT_VARIABLE esbuild_version OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT BALLON_ESBUILD OR esbuild_version VERSION_LESS 0.17)
    message(FATAL_ERROR "The page is bundled by esbuild 0.17 or later (${BALLON_ESBUILD} ${esbuild_version}): "
      "sudo apt-get install esbuild")
  endif()
  file(GLOB_RECURSE page_modules CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/web/*.js)
  list(FILTER page_modules EXCLUDE REGEX "^web/wasm/")
  set(bundle ${PROJECT_BINARY_DIR}/page.bundle.js)
  add_custom_command(OUTPUT ${bundle} ${PROJECT_BINARY_DIR}/page.meta.json
    COMMAND ${BALLON_ESBUILD} web/page/demarrer.js --bundle --format=iife --charset=utf8 --loader:.cpp=text
            --log-level=warning --outfile=${bundle} --metafile=${PROJECT_BINARY_DIR}/page.meta.json
    DEPENDS ${page_modules} main.cpp
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Bundling the page's modules"
    VERBATIM)
  set(page ${PROJECT_BINARY_DIR}/ballon_jaune.html)
  add_custom_command(OUTPUT ${page}
    COMMAND ${BALLON_NODE} web/assemble.mjs web/page/page.html $<TARGET_FILE:ballon_jaune> $<TARGET_FILE:make_sample>
            ${bundle} ${page} ${page_memory_initial} ${page_memory}
    DEPENDS ballon_jaune make_sample ${bundle} web/assemble.mjs web/page/page.html web/page/page.css
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Assembling the page ${page}"
    VERBATIM)
  add_custom_target(page ALL DEPENDS ${page})
else()
  message(FATAL_ERROR "BALLON_WASM is node or page, not \"${BALLON_WASM}\"")
endif()
