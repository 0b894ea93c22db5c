#pragma once
// A window and renderer on SDL's offscreen driver, and a small fixed scene
// with CPU reference colours to check the pictures against.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "engine/platform/window.h"
#include "engine/render/renderer.h"
#include "tests/support/platform_needs.h"

namespace ax::test {

class RenderFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    AX_NEEDS(axtest::Need::Window);
    WindowOptions o;
    o.hidden = true;
    window = Window::create(o);
    ASSERT_NE(window, nullptr) << "No window with an OpenGL 3.3 core context could be created (SDL video driver "
                                  "'offscreen' expected; see the error line above). Screenshot tests need one.";
    renderer = Renderer::create(*window);
    ASSERT_NE(renderer, nullptr) << "The renderer could not be built on " << window->glVersion();
    renderer->keepPresentedFrames(true);  // the tests read back what was presented
  }
  void TearDown() override {
    renderer.reset();
    window.reset();
  }

  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
};

// Channel-wise colour comparison in 0..255 steps, with a readable message.
inline ::testing::AssertionResult colorNear(Color actual, Color expected, float tolerance255) {
  float t = tolerance255 / 255.0f;
  if (std::fabs(actual.r - expected.r) <= t && std::fabs(actual.g - expected.g) <= t &&
      std::fabs(actual.b - expected.b) <= t)
    return ::testing::AssertionSuccess();
  auto f = [](Color c) {
    return "(" + std::to_string(int(std::lround(c.r * 255))) + ", " + std::to_string(int(std::lround(c.g * 255))) +
           ", " + std::to_string(int(std::lround(c.b * 255))) + ")";
  };
  return ::testing::AssertionFailure() << "colour " << f(actual) << " differs from " << f(expected) << " by more than "
                                       << tolerance255 << "/255";
}

}  // namespace ax::test
