#pragma once
// Keeps the camera (or the rig carrying it) behind the runner: same height, a fixed distance
// back, never sideways and never ahead of him.
#include "engine/core/math.h"
#include "engine/scene/registry.h"

class CameraMovement : public ax::Component {
  AX_COMPONENT(CameraMovement)

 public:
  static constexpr float CAMERA_HEIGHT = 11.56f;
  static constexpr float FOLLOW_DISTANCE = 6.82f;
  static constexpr float START_Z = -100.0f;

  /// Back to the start of the track: (0, 11.56, -100).
  void ResetCamera();
  /// Straight behind the runner: (0, 11.56, runner z - 6.82).
  void ResetPosition();

  void onLateUpdate() override;
};
