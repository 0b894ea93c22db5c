#include "game/av/ScreenOptimizer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/number_text.h"
#include "engine/core/time.h"
#include "engine/platform/screen.h"
#include "engine/scene/registry_fields.h"

AX_REGISTER(ScreenOptimizer, deltaTime, fpsText, avgFpsText, reso, resoAfter)

namespace {
std::string sizeText(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// A frame time that decayed to nothing (a paused game) gives an infinite rate; keep the text sane.
std::string ceilText(float v) {
  if (!std::isfinite(v)) return v > 0 ? "Infinity" : "-Infinity";
  return std::to_string(static_cast<long long>(std::ceil(v)));
}

// Shortest text that reads back as the same float ("59.5", "60").
std::string floatText(float v) { return ax::shortestText(v); }

int ceilSide(float v) { return static_cast<int>(std::ceil(v)); }

// ceil(native * frames / 30) in whole numbers: the float product of a factor like 16/30 lands a
// hair above the exact value and would round 720 up to 385 instead of 384.
int scaledSide(int native, int frames) { return static_cast<int>((static_cast<long long>(native) * frames + 29) / 30); }
}  // namespace

void ScreenOptimizer::onStart() {
  scrWidth = ax::Screen::width();
  scrHeight = ax::Screen::height();
  if (reso) reso->setText("Resolution\n" + sizeText(scrWidth, scrHeight));
}

void ScreenOptimizer::Smooth() {
  float dt = ax::Time::deltaTime();
  t += dt;
  deltaTime += (dt - deltaTime) * 0.1f;
  fps = 1.0f / deltaTime;
  if (fpsText) fpsText->setText("FPS: " + ceilText(fps));
}

void ScreenOptimizer::onUpdate() {
  Smooth();
  if (!checkFPS) return;
  // While measuring the smoothing runs twice a frame.
  Smooth();
  if (!scrn) {
    aFps += fps;
    fCount += 1;
  }
  if (t >= 3 && !scrn) {
    scrn = true;
    checkFPS = false;
    ChangeScreenResolution(fps);
  }
}

void ScreenOptimizer::CheckFPS() {
  if (!firstCheck) checkFPS = true;
  firstCheck = true;
}

void ScreenOptimizer::ChangeScreenResolution(float _fps) {
  float avg = aFps / static_cast<float>(fCount);
  // factor = min(ceil(fps) / 30, 1), at least 0.4: kept as thirtieths, 12 to 30.
  float frames = std::isnan(_fps) ? 30.0f : std::clamp(std::ceil(_fps), 12.0f, 30.0f);
  int n = static_cast<int>(frames);
  ax::Screen::setResolution(scaledSide(scrWidth, n), scaledSide(scrHeight, n), true);
  if (avgFpsText) avgFpsText->setText("AVGFPS:\n" + floatText(avg));
  if (resoAfter) resoAfter->setText("ResoAfter\n" + sizeText(ax::Screen::width(), ax::Screen::height()));
}

void ScreenOptimizer::WriteResoAfter(const std::string& suffix) {
  if (resoAfter) resoAfter->setText("ResoAfter\n" + sizeText(ax::Screen::width(), ax::Screen::height()) + suffix);
}

void ScreenOptimizer::ChangeResolutionTo75() {
  ax::Screen::setResolution(ceilSide(static_cast<float>(scrWidth) * 0.75f),
                            ceilSide(static_cast<float>(scrHeight) * 0.75f), true);
  WriteResoAfter("\n75%");
}

void ScreenOptimizer::ChangeResolution50() {
  ax::Screen::setResolution(ceilSide(static_cast<float>(scrWidth) * 0.5f),
                            ceilSide(static_cast<float>(scrHeight) * 0.5f), true);
  WriteResoAfter("\n50%");
}

void ScreenOptimizer::ChangeResolutionNormal() {
  ax::Screen::setResolution(scrWidth, scrHeight, true);
  WriteResoAfter("\n100%");
}

ax::Task ScreenOptimizer::Preload() { co_await ax::NextFixedStep{}; }
