#pragma once
// A turning 3D preview: the shop shows the equipped skin on it, the house collection the
// chosen house. Each entry of skins is one model. With a view, every skin shown is framed whole:
// the camera moves so the outfit, hat and all, fills the picture with the same room above and below.
#include <vector>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace ax {
class Camera;
}

class SkinPreview : public ax::Component {
  AX_COMPONENT(SkinPreview)

 public:
  static constexpr float ROTATION_SPEED = 50;  // degrees per second

  std::vector<ax::Ref<ax::GameObject>> skins;
  ax::Ref<ax::Camera> view;  // the camera that shows the skins (designer; none: it stays put)
  float headroom = 0.07f;    // share of the picture's height above the top of the outfit
  float footroom = 0.08f;    // and below his feet, where his shadow lies

  /// Hides every model, then shows the model of skin skinIndex (skin 0 has none: entry k-1 is skin k).
  void SetSkin(int skinIndex);
  /// Hides every model, then shows entry skinIndex.
  void SetHouse(int skinIndex);

  void onUpdate() override;

 private:
  void ShowOnly(int entry);
  // Moves the view along its line of sight so the shown skin fits the picture.
  void Frame();
};
