/*
 * Passes the shared mesh and material to the renderer with the object's world matrix, and works
 * out a world box by transforming the corners of the mesh's local box.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/render/renderer.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/transform.h"

namespace ax {

AX_REGISTER(MeshRenderer, mesh, material)

void MeshRenderer::draw(Renderer& renderer) const {
  if (!mesh || !material || !transform()) return;
  renderer.drawMesh(*mesh, *material, transform()->localToWorld());
}

Bounds MeshRenderer::worldBounds() const {
  Bounds local = mesh ? mesh->bounds() : Bounds{};
  if (local.empty() || !transform()) return local;
  Mat4 m = transform()->localToWorld();
  Bounds b;
  // The bits of i choose the corner: 5 takes max x, min y and max z. All eight are needed because
  // rotation can make any of them the extreme.
  for (int i = 0; i < 8; ++i) {
    Vec3 corner{i & 1 ? local.max.x : local.min.x, i & 2 ? local.max.y : local.min.y,
                i & 4 ? local.max.z : local.min.z};
    Vec3 p = m.transformPoint(corner);
    if (i == 0) {
      b.min = b.max = p;
    } else {
      b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
      b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    }
  }
  return b;
}

}  // namespace ax
