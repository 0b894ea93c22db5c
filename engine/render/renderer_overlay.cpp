/*
 * Records flat triangles into one shared vertex array and later draws those meant for the screen.
 * recordQuads and recordOverlay append nine floats a vertex to quadVerts, fetch the GPU textures
 * and push a QuadDraw that remembers its range. uploadStreams has to send that array before
 * drawOverlays walks the list, since the draws hold only positions in it. World-space entries
 * share the list and are passed over here.
 */
#include <algorithm>
#include <cmath>

#include "engine/render/renderer_impl.h"

namespace ax {

void Renderer::Impl::bindQuadPages(const QuadDraw& q) {
  gl::ActiveTexture(GL_TEXTURE0 + kPage0Unit);
  gl::BindTexture(GL_TEXTURE_2D, q.page0);
  gl::ActiveTexture(GL_TEXTURE0 + kPage1Unit);
  gl::BindTexture(GL_TEXTURE_2D, q.page1);
}

// Uniforms go to the program in use, so the caller must have made `prog` (or quadProg when null)
// current first.
void Renderer::Impl::drawQuadDraw(const QuadDraw& q, const Mat4& projView, QuadProgram* prog) {
  Mat4 mvp = projView * q.model;
  QuadProgram& p = prog ? *prog : quadProg;
  gl::UniformMatrix4fv(p.mvp, 1, GL_FALSE, mvp.m);
  const float scale[4] = {q.gpu0 ? q.gpu0->uScale : 1, q.gpu0 ? q.gpu0->vScale : 1, q.gpu1 ? q.gpu1->uScale : 1,
                          q.gpu1 ? q.gpu1->vScale : 1};
  // Uniforms belong to a program, so each QuadProgram remembers its own last scale and the call is
  // skipped while it still holds.
  if (!std::equal(scale, scale + 4, p.scale)) {
    gl::Uniform4f(p.uvScale, scale[0], scale[1], scale[2], scale[3]);
    std::copy(scale, scale + 4, p.scale);
  }
  bindQuadPages(q);
  gl::DrawArrays(GL_TRIANGLES, q.first, q.count);
  ++building.drawCalls;
}

void Renderer::Impl::drawOverlays() {
  bool any = false;
  for (const QuadDraw& q : quadDraws) any = any || !q.worldSpace;
  if (!any) return;
  WindowSize w = window->size();
  Mat4 ortho = Mat4::ortho(0, float(std::max(w.width, 1)), 0, float(std::max(w.height, 1)), -1, 1);
  gl::UseProgram(quadProg.id);
  gl::BindVertexArray(quadVao);
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_BLEND);
  // Alpha has its own factors so that coverage adds up: alpha 0.5 over an opaque pixel gives 0.5 +
  // 1 * 0.5 = 1, where the colour factors would give 0.75.
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  bool scissorOn = false;
  QuadProgram* current = &quadProg;
  for (const QuadDraw& q : quadDraws) {
    if (q.worldSpace) continue;
    QuadProgram* prog = &quadProg;
    // The narrower programs are tried first; when one cannot be had, the draw falls back to
    // quadProg, which handles both pages.
    if (q.onePage && q.page0 == whiteTexture && plainProgram()) prog = &plainProg;
    else if (q.onePage && onePageProgram()) prog = &onePageProg;
    if (prog != current) {
      gl::UseProgram(prog->id);
      current = prog;
    }
    if (q.clipped != scissorOn) {
      if (q.clipped) gl::Enable(GL_SCISSOR_TEST);
      else gl::Disable(GL_SCISSOR_TEST);
      scissorOn = q.clipped;
    }
    if (q.clipped) {
      // Overlays are laid out in window pixels; the picture may have more (high-density screens).
      WindowSize px = window->drawableSize();
      float sx = float(px.width) / float(std::max(w.width, 1)), sy = float(px.height) / float(std::max(w.height, 1));
      // On a screen with two pixels to a window unit, x 10 and width 50 become 20 and 100. A
      // negative width or height is cut to 0, as glScissor rejects negatives.
      gl::Scissor(GLint(std::floor(float(q.clip.x) * sx)), GLint(std::floor(float(q.clip.y) * sy)),
                  GLsizei(std::ceil(float(std::max(q.clip.width, 0)) * sx)),
                  GLsizei(std::ceil(float(std::max(q.clip.height, 0)) * sy)));
    }
    drawQuadDraw(q, ortho, prog);
  }
  // A scissor left on would also clip later draws and clears.
  if (scissorOn) gl::Disable(GL_SCISSOR_TEST);
}

void Renderer::Impl::recordQuads(const QuadList& quads, const Texture& page0, const Texture& page1, const Mat4& model,
                                 bool worldSpace) {
  QuadDraw q;
  // Counted in vertices, as glDrawArrays wants: after two quads there are 108 floats, so the next
  // draw starts at 12.
  q.first = GLint(quadVerts.size() / 9);
  q.page0 = ensureTexture(&page0, &q.gpu0);
  q.page1 = ensureTexture(&page1, &q.gpu1);
  q.model = model;
  q.worldSpace = worldSpace;
  // Measured from the model's origin to the eye set at this moment, so the camera must be set
  // before world quads are recorded.
  q.depth = distance(Vec3{model.at(0, 3), model.at(1, 3), model.at(2, 3)}, eye);
  for (const TexturedQuad& t : quads) {
    float page = t.page == QuadPage::SpriteSheet ? 1.0f : 0.0f;
    auto vert = [&](float x, float y, float u, float v) {
      quadVerts.insert(quadVerts.end(), {x, y, u, v, t.color.r, t.color.g, t.color.b, t.color.a, page});
    };
    // Corner order keeps the pair of triangles consistent; quads are never culled.
    vert(t.min.x, t.min.y, t.uvMin.x, t.uvMax.y);
    vert(t.max.x, t.min.y, t.uvMax.x, t.uvMax.y);
    vert(t.max.x, t.max.y, t.uvMax.x, t.uvMin.y);
    vert(t.min.x, t.min.y, t.uvMin.x, t.uvMax.y);
    vert(t.max.x, t.max.y, t.uvMax.x, t.uvMin.y);
    vert(t.min.x, t.max.y, t.uvMin.x, t.uvMin.y);
  }
  q.count = GLsizei(quads.size() * 6);
  building.quadsDrawn += int(quads.size());
  quadDraws.push_back(q);
}

void Renderer::Impl::recordOverlay(std::span<const OverlayVertex> vertices, const Texture* page0, const Texture* page1,
                                   const ScissorRect* scissor) {
  QuadDraw q;
  q.first = GLint(quadVerts.size() / 9);
  // Vertices left over from an incomplete triangle are dropped: 8 become 6.
  q.count = GLsizei(vertices.size() - vertices.size() % 3);
  q.page0 = ensureTexture(page0, &q.gpu0);
  q.page1 = ensureTexture(page1, &q.gpu1);
  q.worldSpace = false;
  if (scissor) {
    q.clipped = true;
    q.clip = *scissor;
  }
  q.onePage =
      std::none_of(vertices.begin(), vertices.begin() + q.count, [](const OverlayVertex& v) { return v.page >= 0.5f; });
  // Copies the vertices as plain floats, which relies on OverlayVertex being exactly nine packed
  // floats.
  const float* raw = reinterpret_cast<const float*>(vertices.data());
  quadVerts.insert(quadVerts.end(), raw, raw + size_t(q.count) * 9);
  quadDraws.push_back(q);
}

}  // namespace ax
