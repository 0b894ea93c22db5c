#pragma once
// Frame timing as the game reads it. The world writes these values once per
// frame; inside a fixed step deltaTime() reads the fixed step length.
#include <cstdint>

namespace ax {

class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;

  /// Scaled seconds of the current frame (the fixed step inside a fixed step).
  static float deltaTime();
  /// Real seconds of the current frame, unaffected by the time scale.
  static float unscaledDeltaTime();
  /// Scaled seconds since the world began.
  static double time();
  /// Real seconds since the world began.
  static double unscaledTime();
  static float timeScale();
  /// Negative values are refused (logged) and leave the scale unchanged.
  static void setTimeScale(float scale);
  static float fixedDeltaTime() { return kFixedDeltaTime; }
  static uint64_t frameCount();
  static uint64_t fixedStepCount();
  static bool inFixedStep();
  /// The pace a windowed run aims for; 0 or less means as fast as possible.
  static int targetFrameRate();
  static void setTargetFrameRate(int fps);
  /// Seconds of inactivity before the screen may sleep; negative means never.
  static int sleepTimeout();
  static void setSleepTimeout(int seconds);

  // Written by the world only.
  struct State {
    float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
    double time = 0, unscaledTime = 0;
    uint64_t frameCount = 0, fixedStepCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = -1;
    int sleepTimeout = 0;
  };
  static State& state();
};

}  // namespace ax
