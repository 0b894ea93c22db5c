# The browser build's compile and link options, from the settings of its toolchain
# (cmake/web.cmake); included before the engine and the game, so every target gets them.

# The frame loop catches what a component throws, so exceptions are caught in the browser too.
# clang 14 with libc++ 14 finds the coroutine traits only in std::experimental, and says so on
# every coroutine (engine/core/coroutine.h).
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sTOTAL_STACK=${AX_WEB_STACK_SIZE} -sINITIAL_MEMORY=${AX_WEB_INITIAL_MEMORY}
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_BINARY_DIR}/web_library_funcs.json)
# SDL's browser audio calls these from its JavaScript, as emscripten's own SDL port knows; their
# names begin with a $, which no command line carries intact, so they go in a file.
file(WRITE ${PROJECT_BINARY_DIR}/web_library_funcs.json [=[["$autoResumeAudioContext", "$dynCall"]]=] "\n")
if(AX_WEB_TAIL_CALLS)
  add_compile_options(-mtail-call)
  add_link_options(-mtail-call)
else()
  add_compile_options(-mno-tail-call)
endif()
if(AX_WEB_PTHREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()
if(AX_WEB_MEMORY_GROWTH)
  add_link_options(-sALLOW_MEMORY_GROWTH=1)
endif()
if(AX_WEB_ASSERTIONS)
  add_link_options(-sASSERTIONS=1)
endif()
