# Toolchain for the browser build: the same sources as WebAssembly with WebGL 2, through Debian's
# emscripten, linked against the libraries scripts/web-deps.sh builds from Debian's source
# packages. Use it through the preset:
#   scripts/web-deps.sh && cmake --preset web && cmake --build --preset web
# The native build never reads this file.
#
# Settings (cache variables, -D on the first configure):
#   AX_WEB_DEPS_PREFIX    the libraries (default: what scripts/web-deps.sh --print-prefix names)
#   AX_WEB_TAIL_CALLS     emit wasm tail calls (OFF: not every phone browser runs them)
#   AX_WEB_PTHREADS       a threaded module; needs a page served cross-origin isolated and the
#                         libraries built with AX_WEB_DEPS_PTHREADS=1 (OFF)
#   AX_WEB_STACK_SIZE     bytes of stack for the main thread (-sTOTAL_STACK)
#   AX_WEB_INITIAL_MEMORY bytes of memory at start
#   AX_WEB_MEMORY_GROWTH  let the memory grow past that (ON)
#   AX_WEB_ASSETS         how the game's executable carries assets/: preload (a .data file
#                         fetched before start), embed (inside the module) or none
#   AX_WEB_ASSERTIONS     emscripten's run-time checks (for debugging; OFF)
# Every executable comes out as NAME.js beside NAME.wasm (our own page loads them), with the
# IndexedDB file system (IDBFS) linked for the save folder. The flags these settings make are
# added by cmake/web_options.cmake, so CMAKE_<LANG>_FLAGS and CMAKE_EXE_LINKER_FLAGS stay free for
# more of one's own (-sASSERTIONS=2, say).

set(AX_WEB_TAIL_CALLS OFF CACHE BOOL "Emit WebAssembly tail calls")
set(AX_WEB_PTHREADS OFF CACHE BOOL "Build a threaded module (needs cross-origin isolation)")
set(AX_WEB_STACK_SIZE 5242880 CACHE STRING "Stack bytes of the main thread (-sTOTAL_STACK)")
set(AX_WEB_INITIAL_MEMORY 67108864 CACHE STRING "Memory bytes at start (-sINITIAL_MEMORY)")
set(AX_WEB_MEMORY_GROWTH ON CACHE BOOL "Let the memory grow (-sALLOW_MEMORY_GROWTH)")
set(AX_WEB_ASSETS preload CACHE STRING "How the game carries its assets: preload, embed or none")
set_property(CACHE AX_WEB_ASSETS PROPERTY STRINGS preload embed none)
set(AX_WEB_ASSERTIONS OFF CACHE BOOL "Link emscripten's run-time checks (-sASSERTIONS)")

# The libraries. The script answers in well under a second and only on the first configure; the
# answer is kept in the cache and handed to CMake's test projects.
if(NOT AX_WEB_DEPS_PREFIX AND DEFINED ENV{AX_WEB_DEPS_PREFIX})
  set(AX_WEB_DEPS_PREFIX "$ENV{AX_WEB_DEPS_PREFIX}")
endif()
if(NOT AX_WEB_DEPS_PREFIX)
  execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/web-deps.sh" --print-prefix
    OUTPUT_VARIABLE _ax_prefix ERROR_VARIABLE _ax_error RESULT_VARIABLE _ax_result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _ax_result EQUAL 0)
    message(FATAL_ERROR "The browser build's libraries are missing: ${_ax_error}")
  endif()
  set(AX_WEB_DEPS_PREFIX "${_ax_prefix}")
endif()
set(AX_WEB_DEPS_PREFIX "${AX_WEB_DEPS_PREFIX}" CACHE PATH "The browser build's libraries (scripts/web-deps.sh)")
if(NOT EXISTS "${AX_WEB_DEPS_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No browser libraries in ${AX_WEB_DEPS_PREFIX}: run scripts/web-deps.sh")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES AX_WEB_DEPS_PREFIX)

# node runs what the build makes (tests, test discovery); its own fetch cannot read local files,
# which emscripten's loader then tries first.
find_program(AX_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${AX_NODE};--no-experimental-fetch" CACHE FILEPATH
  "Runs the build's WebAssembly programs")

execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE _ax_emroot
  RESULT_VARIABLE _ax_result OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _ax_result EQUAL 0 OR NOT EXISTS "${_ax_emroot}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "Debian's emscripten is not installed: run scripts/web-deps.sh")
endif()
include("${_ax_emroot}/cmake/Modules/Platform/Emscripten.cmake")

list(APPEND CMAKE_FIND_ROOT_PATH "${AX_WEB_DEPS_PREFIX}")
# pkg-config sees the libraries' .pc files and nothing of the host's.
set(ENV{PKG_CONFIG_LIBDIR} "${AX_WEB_DEPS_PREFIX}/lib/pkgconfig:${AX_WEB_DEPS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# emcc's JS optimiser needs acorn, which Debian ships in /usr/share/nodejs, outside the search
# path of a node that did not come from Debian.
foreach(_ax_lang C CXX)
  set(CMAKE_${_ax_lang}_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
endforeach()
