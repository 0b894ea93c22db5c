#pragma once
// Engine-private: the OpenGL 3.3 core entry points the renderer uses, loaded at
// run time from the window's context. Only engine .cpp files include this.
#ifdef __EMSCRIPTEN__
// The browser's context is WebGL 2, that is OpenGL ES 3.0: the same entry points, but depth is
// cleared through glClearDepthf (ES has no doubles); gl::ClearDepth below forwards to it.
// Shaders are written in GLSL 3.30; gl::ShaderSource gives them to ES as GLSL ES 3.00.
#include <GLES3/gl3.h>
#define AX_GL_CLEAR_DEPTH(X) X(PFNGLCLEARDEPTHFPROC, ClearDepthf)
#define AX_GL_SHADER_SOURCE(X)
#else
#include <GL/glcorearb.h>
#define AX_GL_CLEAR_DEPTH(X) X(PFNGLCLEARDEPTHPROC, ClearDepth)
#define AX_GL_SHADER_SOURCE(X) X(PFNGLSHADERSOURCEPROC, ShaderSource)
#endif

#include <string>
#include <string_view>

// Each entry: the glcorearb pointer type and the name without its "gl" prefix.
#define AX_GL_FUNCTIONS(X)                                                             \
  X(PFNGLGETSTRINGPROC, GetString)                                                     \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                 \
  X(PFNGLGETERRORPROC, GetError)                                                       \
  X(PFNGLFINISHPROC, Finish)                                                           \
  X(PFNGLCLEARPROC, Clear)                                                             \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                                   \
  AX_GL_CLEAR_DEPTH(X)                                                                 \
  X(PFNGLVIEWPORTPROC, Viewport)                                                       \
  X(PFNGLSCISSORPROC, Scissor)                                                         \
  X(PFNGLENABLEPROC, Enable)                                                           \
  X(PFNGLDISABLEPROC, Disable)                                                         \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                     \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                     \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                                     \
  X(PFNGLCOLORMASKPROC, ColorMask)                                                     \
  X(PFNGLSTENCILFUNCPROC, StencilFunc)                                                 \
  X(PFNGLSTENCILOPPROC, StencilOp)                                                     \
  X(PFNGLSTENCILMASKPROC, StencilMask)                                                 \
  X(PFNGLCULLFACEPROC, CullFace)                                                       \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                             \
  X(PFNGLFRONTFACEPROC, FrontFace)                                                     \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                 \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                                   \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                                                   \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                                 \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                           \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                                 \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                   \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                             \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                             \
  X(PFNGLTEXPARAMETERIVPROC, TexParameteriv)                                           \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                             \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                                           \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                                   \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                             \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                                   \
  X(PFNGLBUFFERDATAPROC, BufferData)                                                   \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                             \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                         \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                   \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                         \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                         \
  X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, DisableVertexAttribArray)                       \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                 \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                                 \
  X(PFNGLCREATESHADERPROC, CreateShader)                                               \
  AX_GL_SHADER_SOURCE(X)                                                               \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                             \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                 \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                       \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                               \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                             \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                               \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                 \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                               \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                     \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                             \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                                   \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                   \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                                     \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                                     \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                                     \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                                     \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                                     \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                       \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                         \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                   \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                         \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                               \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                         \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                           \
  X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, GetFramebufferAttachmentParameteriv) \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                       \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                 \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                       \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                 \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                         \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                   \
  X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                                 \
  X(PFNGLGENQUERIESPROC, GenQueries)                                                   \
  X(PFNGLDELETEQUERIESPROC, DeleteQueries)                                             \
  X(PFNGLBEGINQUERYPROC, BeginQuery)                                                   \
  X(PFNGLENDQUERYPROC, EndQuery)                                                       \
  X(PFNGLGETQUERYOBJECTUIVPROC, GetQueryObjectuiv)

namespace ax::gl {

#define AX_GL_DECLARE(type, name) extern type name;
AX_GL_FUNCTIONS(AX_GL_DECLARE)
#undef AX_GL_DECLARE

#ifdef __EMSCRIPTEN__
inline void ClearDepth(double depth) { ClearDepthf(static_cast<GLfloat>(depth)); }
/// Hands the source to ES with its "#version 330 core" line made "#version 300 es" and default
/// precisions added (ES fragment shaders have none for floats or shadow samplers).
void ShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths);
extern PFNGLSHADERSOURCEPROC ShaderSourceEs;  // the context's own glShaderSource
#endif

/// The source text as an ES 3.00 shader: a leading "#version 330 core" line becomes
/// "#version 300 es" followed by high-precision defaults; any other text is returned as it is.
std::string toGlslEs(std::string_view source);

/// Resolves every entry point through getProc; false (and a log line naming the
/// first missing one) when the driver lacks any of them.
bool load(void* (*getProc)(const char*));

/// True while a context's entry points are loaded.
bool loaded();

/// Forgets the entry points (the context is going away).
void unload();

/// Counts successful loads, so GL names made for an earlier context are never deleted in a later one.
unsigned generation();

}  // namespace ax::gl
