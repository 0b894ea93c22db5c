#pragma once
// The scene's eye. The main camera (tagged "MainCamera", else the first live
// one) is what the render pass draws the scene through; its aspect ratio is the
// screen's.
#include "engine/core/math.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace ax {

class Camera : public Component {
  AX_COMPONENT(Camera)

 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;

  /// Width / height of the screen the camera draws on.
  float aspect() const;
  /// World to view (GL) matrix from the object's placement.
  Mat4 viewMatrix() const;
  /// Perspective projection from the field of view, the aspect and the clip planes.
  Mat4 projectionMatrix() const;
  /// The camera as the renderer takes it.
  CameraView view() const;
  /// A world point in window pixels from the bottom-left (x, y) and its distance in front of the camera (z).
  Vec3 worldToScreenPoint(Vec3 world) const;

  /// The main camera of the current world, or nullptr.
  static Camera* main();
};

}  // namespace ax
