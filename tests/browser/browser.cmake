# ballon_browser_test(NAME PAGE NATIVE_PROGRAM NATIVE_MAKE_SAMPLE)
#
# Registers NAME.chromium, NAME.firefox and NAME.webkit, the browser test of
# the page PAGE (ballon_jaune.html) in each engine against the native program
# NATIVE_PROGRAM, its samples against the native NATIVE_MAKE_SAMPLE
# (page_test.mjs beside this file), and NAME.npm, the fixture
# that installs their puppeteer-core, selenium-webdriver and axe-core, as
# package-lock.json pins them, into NAME.modules/ in this build folder. Each
# screenshot lands in NAME.ENGINE.out/page.png. All carry the label
# "browser". Without its engine a test is skipped, unless
# BALLON_BROWSERS_REQUIRED makes that a failure: the release preset sets it,
# so that CI runs all three.
option(BALLON_BROWSERS_REQUIRED "Fail the browser tests where an engine is missing, instead of skipping them" OFF)
set(ballon_browser_dir ${CMAKE_CURRENT_LIST_DIR})
function(ballon_browser_test name page native make_sample)
  find_program(BALLON_NODE NAMES node nodejs REQUIRED)
  find_program(BALLON_NPM npm REQUIRED)
  set(modules ${CMAKE_CURRENT_BINARY_DIR}/${name}.modules)
  add_test(NAME ${name}.npm
    COMMAND sh -c [[mkdir -p "$3" && cp "$1" "$2" "$3" && exec "$0" ci --prefix "$3" --ignore-scripts --no-audit --no-fund]]
            ${BALLON_NPM} ${ballon_browser_dir}/package.json ${ballon_browser_dir}/package-lock.json ${modules})
  # A first install fetches about 60 MB.
  set_tests_properties(${name}.npm PROPERTIES FIXTURES_SETUP ${name}.modules TIMEOUT 600 LABELS browser)
  set(required "")
  if(BALLON_BROWSERS_REQUIRED)
    set(required --required)
  endif()
  foreach(engine chromium firefox webkit)
    add_test(NAME ${name}.${engine}
      COMMAND ${BALLON_NODE} ${ballon_browser_dir}/page_test.mjs ${required} ${engine} ${page} ${native} ${make_sample}
              ${CMAKE_CURRENT_BINARY_DIR}/${name}.${engine}.out)
    # The test's own deadline for the whole run is 600 s. One browser at a
    # time: each holds a 506 MiB picture at its largest.
    set_tests_properties(${name}.${engine} PROPERTIES
      FIXTURES_REQUIRED ${name}.modules
      ENVIRONMENT NODE_PATH=${modules}/node_modules
      SKIP_RETURN_CODE 77
      RESOURCE_LOCK browser
      LABELS browser
      TIMEOUT 660)
  endforeach()
endfunction()
