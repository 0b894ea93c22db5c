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
# IndexedDB file system (IDBFS) linked for the save folder.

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
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES AX_WEB_DEPS_PREFIX AX_WEB_TAIL_CALLS
  AX_WEB_PTHREADS AX_WEB_STACK_SIZE AX_WEB_INITIAL_MEMORY AX_WEB_MEMORY_GROWTH AX_WEB_ASSERTIONS)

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

# The frame loop catches what a component throws, so exceptions are caught in the browser too.
# clang 14 with libc++ 14 finds the coroutine traits only in std::experimental, and says so on
# every coroutine (engine/core/coroutine.h).
set(_ax_compile "-fexceptions -Wno-deprecated-experimental-coroutine")
set(_ax_link "-fexceptions -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sTOTAL_STACK=${AX_WEB_STACK_SIZE}")
string(APPEND _ax_link " -sINITIAL_MEMORY=${AX_WEB_INITIAL_MEMORY} -sFORCE_FILESYSTEM=1 -lidbfs.js")
if(AX_WEB_TAIL_CALLS)
  string(APPEND _ax_compile " -mtail-call")
  string(APPEND _ax_link " -mtail-call")
else()
  string(APPEND _ax_compile " -mno-tail-call")
endif()
if(AX_WEB_PTHREADS)
  string(APPEND _ax_compile " -pthread")
  string(APPEND _ax_link " -pthread")
endif()
if(AX_WEB_MEMORY_GROWTH)
  string(APPEND _ax_link " -sALLOW_MEMORY_GROWTH=1")
endif()
if(AX_WEB_ASSERTIONS)
  string(APPEND _ax_link " -sASSERTIONS=1")
endif()
set(CMAKE_C_FLAGS_INIT "${_ax_compile}")
set(CMAKE_CXX_FLAGS_INIT "${_ax_compile}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_ax_link}")
