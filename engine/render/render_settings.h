#pragma once
// Scene-wide look: ambient light, fog, sky, and the one directional light.
#include <memory>

#include "engine/core/math.h"
#include "engine/render/material.h"

namespace ax {

struct RenderSettings {
  /// Added to every lit surface, so faces turned from the light still read.
  Color ambientLight{0.45f, 0.47f, 0.52f, 1};
  bool fog = true;
  Color fogColor = Color::hex(0xBFE3F2);
  /// Linear fog: untouched up to fogStart, fully fog-coloured from fogEnd (world units from the eye).
  float fogStart = 40.0f;
  float fogEnd = 160.0f;
  /// A Skybox-kind material; without one the frame is cleared to `background`.
  std::shared_ptr<Material> skybox;
  Color background = Color::hex(0xBFE3F2);

  /// The current scene's settings, drawn by the render pass; a new world starts from the defaults.
  static RenderSettings& scene();
};

struct DirectionalLight {
  /// The direction the light travels (from the sun towards the ground).
  Vec3 direction = normalize(Vec3{-0.3f, -1.0f, 0.45f});
  Color color = Color::white();
  float intensity = 0.75f;
};

}  // namespace ax
