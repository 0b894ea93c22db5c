/*
 * Checks toGlslEs as a plain text rewrite: one exact first line is swapped for an ES header, and
 * other source comes back as it went in.
 */
#include "engine/render/gl_api.h"

#include <gtest/gtest.h>

#include <string>

// The browser's WebGL 2 compiles GLSL ES 3.00; the renderer's shaders are GLSL 3.30.
TEST(GlslEs, TheDesktopVersionLineBecomesEsWithPrecisionsAndTheRestIsKept) {
  // The second version line sits inside a comment, so a replacement over the whole text would fail
  // the byte comparison.
  const std::string body =
      "in vec2 uv;\nout vec4 fragColor;\n// #version 330 core stays in a comment\nvoid main() {}\n";
  const std::string es = ax::gl::toGlslEs("#version 330 core\n" + body);
  ASSERT_EQ(es.rfind("#version 300 es\n", 0), 0u) << es;
  ASSERT_GE(es.size(), body.size());
  EXPECT_EQ(es.substr(es.size() - body.size()), body) << "the shader itself is handed on byte for byte";
  const std::string header = es.substr(0, es.size() - body.size());
  for (const char* p : {"precision highp float;\n", "precision highp int;\n", "precision highp sampler2D;\n",
                        "precision highp sampler2DShadow;\n"})
    EXPECT_NE(header.find(p), std::string::npos) << p;
}

TEST(GlslEs, OtherSourcesPassUnchanged) {
  // Near misses: empty, already ES, a leading space, no "core", no closing newline.
  for (const std::string& src :
       {std::string(), std::string("#version 300 es\nvoid main() {}\n"), std::string(" #version 330 core\n"),
        std::string("#version 330\nvoid main() {}\n"), std::string("#version 330 core")}) {
    SCOPED_TRACE(src);
    EXPECT_EQ(ax::gl::toGlslEs(src), src);
  }
}
