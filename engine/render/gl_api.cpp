/*
 * Defines one global function pointer for each entry of AX_GL_FUNCTIONS and fills them through a
 * lookup the caller supplies. The pointers start null, so load() has to succeed before any of them
 * is called; it also sets the flag and the counter that loaded() and generation() report. On
 * Emscripten, ShaderSource is a real function that translates the text with toGlslEs before
 * calling the context's own pointer.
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

// A failed load leaves the flag false and the generation unchanged, although pointers found before
// the missing one have already been replaced.
bool load(void* (*getProc)(const char*)) {
  gLoaded = false;
  if (!getProc) return false;
#define AX_GL_LOAD(type, name)                                                \
  name = reinterpret_cast<type>(getProc("gl" #name));                         \
  if (!name) {                                                                \
    log::error(std::string("OpenGL entry point gl") + #name + " is missing"); \
    return false;                                                             \
  }
  AX_GL_FUNCTIONS(AX_GL_LOAD)
#ifdef __EMSCRIPTEN__
  ShaderSourceEs = reinterpret_cast<PFNGLSHADERSOURCEPROC>(getProc("glShaderSource"));
  if (!ShaderSourceEs) {
    log::error("OpenGL entry point glShaderSource is missing");
    return false;
  }
#endif
#undef AX_GL_LOAD
  gLoaded = true;
  ++gGeneration;
  return true;
}

std::string toGlslEs(std::string_view source) {
  constexpr std::string_view kDesktop = "#version 330 core\n";
  if (source.substr(0, kDesktop.size()) != kDesktop) return std::string(source);
  std::string es =
      "#version 300 es\n"
      "precision highp float;\n"
      "precision highp int;\n"
      "precision highp sampler2D;\n"
      "precision highp sampler2DShadow;\n";
  es += source.substr(kDesktop.size());
  return es;
}

#ifdef __EMSCRIPTEN__
PFNGLSHADERSOURCEPROC ShaderSourceEs = nullptr;

void ShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
  std::string all;
  for (GLsizei i = 0; i < count; ++i) {
    // A null lengths array or a negative entry marks a null-terminated piece, as in glShaderSource
    // itself.
    if (lengths && lengths[i] >= 0) all.append(strings[i], static_cast<size_t>(lengths[i]));
    else all.append(strings[i]);
  }
  std::string es = toGlslEs(all);
  const GLchar* text = es.c_str();
  ShaderSourceEs(shader, 1, &text, nullptr);
}
#endif

bool loaded() { return gLoaded; }
void unload() { gLoaded = false; }
unsigned generation() { return gGeneration; }

}  // namespace ax::gl
