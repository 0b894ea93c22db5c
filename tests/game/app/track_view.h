#pragma once
// The whole game in a window on SDL's offscreen driver, run frame by frame on the manual
// clock: the main scene boots, a stage of the chosen level is built and played (by a test's
// own hand or by the steering player), and any frame can be read back as the game camera
// drew it. Frames go to a temporary folder; set AX_KEEP_FRAMES to a folder to keep them there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/render/image.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"
#include "game/app/Game.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/session/GameManager.h"
#include "game/session/LevelController.h"
#include "game/ui/UIManager.h"
#include "tests/game/gameplay/pilot.h"
#include "tests/support/platform_needs.h"
#include "tests/support/real_assets.h"

namespace axtest {

class TrackView : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override { AX_NEEDS(axtest::Need::Window); }

  /// Opens the window, builds the main scene and waits for the boot's stage.
  void open(int width, int height) {
    ax::WindowOptions o;
    o.hidden = true;
    o.width = width;
    o.height = height;
    window = ax::Window::create(o);
    ASSERT_NE(window, nullptr) << "no window with an OpenGL 3.3 context on the offscreen driver";
    renderer = ax::Renderer::create(*window);
    ASSERT_NE(renderer, nullptr);
    renderer->keepPresentedFrames(true);  // the frames are read back
    ax::Audio::open(true);
    ax::Random::seed(11);
    world = std::make_unique<ax::World>(ax::WorldOptions{false});
    world->addSystem(std::make_unique<ax::RenderSystem>(*renderer));
    assets = std::make_unique<RealAssets>();
    ASSERT_TRUE(Game::BuildWorld(*world, GameOptions{}));
    gm = GameManager::Instance().get();
    frames(3);
    ASSERT_TRUE(world->runUntil([&] { return gm->LevelController() != nullptr; }, 60 * 10, kFrame));
    frames(90);  // the boot's last second
  }
  void TearDown() override {
    ax::Input::reset();
    world.reset();
    assets.reset();
    renderer.reset();
    window.reset();
    ax::Audio::close();
  }

  /// Builds the stage of a level and starts the run as the play button does.
  void play(int level) {
    gm->SetLevel(level);
    ax::TaskHandle load = gm->startTask(gm->LoadLevel(false));
    ASSERT_TRUE(world->runUntil([&] { return !load.running(); }, 60, kFrame));
    // These shots are of the track itself: the screens over it (the in-run display, the lose
    // screen's dim) have checks of their own, so the canvas is put away.
    UIManager::Instance()->UIState(UISTATE::INGAME, 0);
    frames(2);
    if (ax::Transform* canvas = UIManager::Instance()->canvas.get()) canvas->gameObject()->setActive(false);
    runner = gm->LevelController()->playerMovement();
    ASSERT_NE(runner, nullptr);
    gm->SetIsGameplay(true);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      window->pollEvents();
      world->frame(kFrame);
    }
  }
  /// Frames until done() holds (at most limit); true when it did.
  bool until(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      frames(1);
    }
    return done();
  }
  /// Frames with the steering player at the wheel until done() holds (at most limit).
  bool steerUntil(const std::function<bool()>& done, int limit) {
    Pilot pilot(gm->LevelController()->gameObject());
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      ax::Vec3 p = runner->transform()->position();
      pilot.steer(p.x, pilot.target(p.x, p.z));
      frames(1);
    }
    return done();
  }

  /// The frame last drawn, also written as name.png.
  ax::Image shot(const std::string& name) {
    ax::Image img = renderer->readPixels();
    namespace fs = std::filesystem;
    const char* keep = std::getenv("AX_KEEP_FRAMES");
    fs::path dir = keep && *keep ? fs::path(keep) : fs::path(assets->dir().str());
    fs::create_directories(dir);
    ax::writePng((dir / (name + ".png")).string(), img.width, img.height, img.rgba);
    return img;
  }

  std::unique_ptr<ax::Window> window;
  std::unique_ptr<ax::Renderer> renderer;
  std::unique_ptr<ax::World> world;
  std::unique_ptr<RealAssets> assets;
  GameManager* gm = nullptr;
  PlayerMovement* runner = nullptr;
};

}  // namespace axtest
