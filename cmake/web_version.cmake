# Writes the service worker of a browser build with the build's version: a digest of every file
# the worker keeps, so any change to the page, the module or the assets gives the browser a new
# worker to fetch. Run as: cmake -DDIR=<build folder> -DWORKER=<web/sw.js> -P web_version.cmake
set(_files index.html page.js axeway.js axeway.wasm axeway.data manifest.webmanifest
    icons/icon-192.png icons/icon-512.png icons/icon-maskable-512.png)
set(_all "")
foreach(_f ${_files})
  if(NOT EXISTS ${DIR}/${_f})
    message(FATAL_ERROR "the browser build has no ${_f} for its service worker to keep")
  endif()
  file(SHA256 ${DIR}/${_f} _h)
  string(APPEND _all "${_f} ${_h}\n")
endforeach()
string(SHA256 _version "${_all}")
string(SUBSTRING ${_version} 0 16 AX_WEB_VERSION)
configure_file(${WORKER} ${DIR}/sw.js @ONLY)
