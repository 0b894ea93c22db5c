/*
 * Defines the entry point pointers, all null at first, and fills them through the caller's lookup
 * function.
 */
#include "engine/render/gl_api.h"

#include <string>

#include "engine/core/log.h"

namespace ax::gl {

#define AX_GL_DEFINE(type, name) type name = nullptr;
AX_GL_FUNCTIONS(AX_GL_DEFINE)
#undef AX_GL_DEFINE

namespace {
bool gLoaded = false;
unsigned gGeneration = 0;
}  // namespace

bool load(void* (*getProc)(const char*)) {
  // Cleared first, so a load that stops at a missing entry leaves loaded() false and the
  // generation unchanged, even though earlier pointers were already overwritten.
  gLoaded = false;
  if (!getProc) return false;
#define AX_GL_LOAD(type, name)                                                \
  name = reinterpret_cast<type>(getProc("gl" #name));                         \
  if (!name) {                                                                \
    log::error(std::string("OpenGL entry point gl") + #name + " is missing"); \
    return false;                                                             \
  }
  AX_GL_FUNCTIONS(AX_GL_LOAD)
#undef AX_GL_LOAD
  gLoaded = true;
  ++gGeneration;
  return true;
}

bool loaded() { return gLoaded; }
void unload() { gLoaded = false; }
unsigned generation() { return gGeneration; }

}  // namespace ax::gl
