#pragma once
// Shows a mesh with a material at its object's placement. Meshes and materials
// are shared: many renderers may point at one of each.
#include <memory>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace ax {

class Renderer;

class MeshRenderer : public Component {
  AX_COMPONENT(MeshRenderer)

 public:
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;

  /// Records the mesh with the renderer; nothing without a mesh or a material.
  void draw(Renderer& renderer) const;
  /// The mesh's box in world space (empty without a mesh).
  Bounds worldBounds() const;
};

}  // namespace ax
