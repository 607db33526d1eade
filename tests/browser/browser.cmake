# ballon_browser_test(NAME PAGE NATIVE_PROGRAM)
#
# Registers NAME, the browser test of the page PAGE (ballon_jaune.html)
# against the native program NATIVE_PROGRAM (page_test.mjs beside this file),
# and NAME.npm, the fixture that installs its puppeteer-core and axe-core, as
# package-lock.json pins them, into NAME.modules/ in this build folder. The
# screenshot lands in NAME.out/page.png. Without Chromium the test is skipped.
set(ballon_browser_dir ${CMAKE_CURRENT_LIST_DIR})
function(ballon_browser_test name page native)
  find_program(BALLON_NODE NAMES node nodejs REQUIRED)
  find_program(BALLON_NPM npm REQUIRED)
  set(modules ${CMAKE_CURRENT_BINARY_DIR}/${name}.modules)
  add_test(NAME ${name}.npm
    COMMAND sh -c [[mkdir -p "$3" && cp "$1" "$2" "$3" && exec "$0" ci --prefix "$3" --ignore-scripts --no-audit --no-fund]]
            ${BALLON_NPM} ${ballon_browser_dir}/package.json ${ballon_browser_dir}/package-lock.json ${modules})
  # A first install fetches about 60 MB.
  set_tests_properties(${name}.npm PROPERTIES FIXTURES_SETUP ${name}.modules TIMEOUT 600)
  add_test(NAME ${name}
    COMMAND ${BALLON_NODE} ${ballon_browser_dir}/page_test.mjs ${page} ${native} ${CMAKE_CURRENT_BINARY_DIR}/${name}.out)
  # The test's own deadline for the whole run is 420 s.
  set_tests_properties(${name} PROPERTIES
    FIXTURES_REQUIRED ${name}.modules
    ENVIRONMENT NODE_PATH=${modules}/node_modules
    SKIP_RETURN_CODE 77
    TIMEOUT 480)
endfunction()
