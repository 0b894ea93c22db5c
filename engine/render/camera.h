#pragma once
// The scene's eye. The main camera (tagged "MainCamera", else the first live
// one without a target texture) is what the render pass draws the scene
// through; its aspect ratio is the screen's. A camera with a target texture
// draws into it instead (before the main camera, every frame it is live), with
// the texture's aspect ratio: that is how a 3D preview gets into a panel.
// Cameras list themselves when they wake, so finding them walks no scene.
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace ax {

/// What a camera's picture starts from.
enum class CameraClear { Skybox = 0, SolidColor = 1 };

class Camera : public Component {
  AX_COMPONENT(Camera)

 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  /// Layers drawn, one bit per layer (-1: all). An object is drawn when its own layer's bit is set.
  int cullingMask = -1;
  /// Draw into this texture instead of the screen (none: the screen).
  std::shared_ptr<RenderTexture> targetTexture;
  /// A target texture's background: the scene's sky, or backgroundColor (alpha 0: see-through).
  /// The screen always starts from the scene's sky.
  CameraClear clearFlags = CameraClear::Skybox;
  Color backgroundColor = Color::clear();

  /// True when the camera draws objects of that layer.
  bool drawsLayer(int layer) const { return layer >= 0 && layer < 32 && ((uint32_t(cullingMask) >> layer) & 1u); }
  /// Width / height of the screen or target texture the camera draws on.
  float aspect() const;
  /// World to view (GL) matrix from the object's placement.
  Mat4 viewMatrix() const;
  /// Perspective projection from the field of view, the aspect and the clip planes.
  Mat4 projectionMatrix() const;
  /// The camera as the renderer takes it.
  CameraView view() const;
  /// A world point in window pixels from the bottom-left (x, y) and its distance in front of the camera (z).
  Vec3 worldToScreenPoint(Vec3 world) const;

  /// The main camera of the current world (never one with a target texture), or nullptr.
  static Camera* main();
  /// The current world's cameras that are live (active and enabled), in the order they woke.
  static std::vector<Camera*> live();

  void onAwake() override;
  void onDestroy() override;
};

}  // namespace ax
