# The page built beside a native build, for the page's own tests (the
# `page` preset): the release's `web` record, built as the release builds it
# (packaging/kinds/page.cmake), in a build of its own below this one with
# Emscripten as its toolchain. BALLON_PAGE_HTML names the page. The page
# holds no time, but a clean environment gives one: the builder's, or 0.
include(${PROJECT_SOURCE_DIR}/packaging/kinds/page.cmake)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  set(epoch 0)
endif()
ballon_clean_env(clean ${epoch})
ballon_page_build(web ENV ${clean} PROGRAM BALLON_PAGE_HTML)
