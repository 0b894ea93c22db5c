#pragma once
// A turning 3D preview: the shop shows the equipped skin on it, the house collection the
// chosen house. Each entry of skins is one model.
#include <vector>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"

class SkinPreview : public ax::Component {
  AX_COMPONENT(SkinPreview)

 public:
  static constexpr float ROTATION_SPEED = 50;  // degrees per second

  std::vector<ax::Ref<ax::GameObject>> skins;

  /// Hides every model, then shows the model of skin skinIndex (skin 0 has none: entry k-1 is skin k).
  void SetSkin(int skinIndex);
  /// Hides every model, then shows entry skinIndex.
  void SetHouse(int skinIndex);

  void onUpdate() override;

 private:
  void ShowOnly(int entry);
};
