#pragma once
// Watches the frame rate for a few seconds when asked and, once, lowers the
// render resolution in proportion to how far it falls short of 30 frames per
// second (never below 40 % of the native size). Also offers fixed steps to
// 75 %, 50 % and 100 %. The read-out labels are optional.
#include <cstdint>
#include <string>

#include "engine/render/text_label.h"
#include "engine/scene/registry.h"
#include "engine/scene/task.h"

class ScreenOptimizer : public ax::Component {
  AX_COMPONENT(ScreenOptimizer)

 public:
  int32_t scrWidth = 0;
  int32_t scrHeight = 0;
  bool checkFPS = false;
  bool firstCheck = false;
  float deltaTime = 0;  // smoothed frame time, seconds
  float t = 0;
  float fps = 0;
  bool scrn = false;
  float aFps = 0;
  int32_t fCount = 0;
  ax::Ref<ax::TextLabel> fpsText;
  ax::Ref<ax::TextLabel> avgFpsText;
  ax::Ref<ax::TextLabel> reso;
  ax::Ref<ax::TextLabel> resoAfter;

  void onStart() override;
  void onUpdate() override;

  /// Starts the measurement; only the first request ever counts.
  void CheckFPS();
  void ChangeResolutionTo75();
  void ChangeResolution50();
  void ChangeResolutionNormal();
  /// Waits one fixed step.
  ax::Task Preload();

 private:
  void Smooth();
  void ChangeScreenResolution(float _fps);
  void WriteResoAfter(const std::string& suffix);
};
