#pragma once
// The scene's sun: a directional light shining along its object's forward (+z) direction.
#include "engine/core/math.h"
#include "engine/render/render_settings.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace ax {

class Light : public Component {
  AX_COMPONENT(Light)

 public:
  Color color = Color::white();
  float intensity = 0.75f;

  /// The light as the renderer takes it.
  DirectionalLight directional() const;
};

}  // namespace ax
