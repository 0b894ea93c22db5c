/*
 * Forwards a line to the page's JavaScript console in an Emscripten build; elsewhere it does
 * nothing.
 */
#include "engine/platform/browser_console.h"

#ifdef __EMSCRIPTEN__
extern "C" void axeway_console_line(const char* line);  // engine/platform/browser_library.js
#endif

namespace ax {

void toBrowserConsole(const std::string& line) {
#ifdef __EMSCRIPTEN__
  axeway_console_line(line.c_str());
#else
  (void)line;
#endif
}

}  // namespace ax
