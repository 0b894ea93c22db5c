#pragma once
// On each house model of the collection's turning preview: whenever the model is shown (once the
// boot has finished), it wears its real colours if the player has collected that house and the
// dark silhouette if not.
#include <memory>

#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class HousePreview : public ax::Component {
  AX_COMPONENT(HousePreview)

 public:
  ax::Ref<ax::MeshRenderer> render;
  std::shared_ptr<ax::Material> silhouette;
  std::shared_ptr<ax::Material> real;
  int id = 0;  // the house of the collection, 0 to 7

  /// Gives the model the look that goes with the house's flag now.
  void Refresh();

  void onEnable() override;
};
