/*
 * Forwards a folder path to the page's script in browser builds and does nothing elsewhere.
 */
#include "engine/platform/saved_files.h"

#ifdef __EMSCRIPTEN__
extern "C" void axeway_persist_folder(const char* dir);  // engine/platform/browser_library.js
#endif

namespace ax {

void persistFolder(const std::string& dir) {
#ifdef __EMSCRIPTEN__
  // An empty path is dropped here, so the script is never called with one.
  if (!dir.empty()) axeway_persist_folder(dir.c_str());
#else
  (void)dir;
#endif
}

}  // namespace ax
