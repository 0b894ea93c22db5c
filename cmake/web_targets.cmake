# What only the browser build adds to the game's targets (cmake/web.cmake is its toolchain).

# The game finds its assets beside the executable, and in the browser the executable is the root
# of emscripten's file system, so the store goes to /assets.
if(AX_WEB_ASSETS STREQUAL "preload")
  # Fetched as axeway.data before main starts, kept out of the module so the two download side by
  # side and the module stays cacheable apart from the content.
  target_link_options(axeway PRIVATE "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets")
elseif(AX_WEB_ASSETS STREQUAL "embed")
  target_link_options(axeway PRIVATE "SHELL:--embed-file ${PROJECT_SOURCE_DIR}/assets@/assets")
elseif(NOT AX_WEB_ASSETS STREQUAL "none")
  message(FATAL_ERROR "AX_WEB_ASSETS is '${AX_WEB_ASSETS}': one of preload, embed, none")
endif()
# The packaged assets are read at link time: a changed asset relinks.
if(NOT AX_WEB_ASSETS STREQUAL "none")
  file(GLOB_RECURSE _ax_assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
  set_property(TARGET axeway APPEND PROPERTY LINK_DEPENDS ${_ax_assets})
endif()

# Our own page and its glue go beside axeway.js, so the build folder is what a server serves.
foreach(_ax_page index.html page.js manifest.webmanifest icons/icon-192.png icons/icon-512.png
        icons/icon-maskable-512.png)
  configure_file(${PROJECT_SOURCE_DIR}/web/${_ax_page} ${PROJECT_BINARY_DIR}/${_ax_page} COPYONLY)
endforeach()
# The service worker carries the build's version, taken from what was just built; a changed page
# file or a relinked module makes a new one.
if(AX_WEB_ASSETS STREQUAL "preload")
  file(GLOB_RECURSE _ax_web CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/*)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/sw.js
    COMMAND ${CMAKE_COMMAND} -DDIR=${PROJECT_BINARY_DIR} -DWORKER=${PROJECT_SOURCE_DIR}/web/sw.js
            -P ${PROJECT_SOURCE_DIR}/cmake/web_version.cmake
    DEPENDS axeway ${_ax_web} ${PROJECT_SOURCE_DIR}/cmake/web_version.cmake
    COMMENT "The service worker of this build"
    VERBATIM)
  add_custom_target(axeway_worker ALL DEPENDS ${PROJECT_BINARY_DIR}/sw.js)
endif()
