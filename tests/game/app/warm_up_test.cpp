// The boot readies every shader, mesh and texture before the menu takes
// touches: a whole drawn run of stage 1 afterwards, from the menu through the
// in-run display, the house built at the finish and the win screen with its
// coin fly, builds no shader program and sends nothing new to the GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "engine/core/log.h"
#include "engine/platform/startup.h"
#include "engine/platform/window.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"
#include "game/app/Game.h"
#include "game/core/UISTATE.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/session/GameManager.h"
#include "game/session/LevelController.h"
#include "game/session/UserData.h"
#include "game/ui/UIManager.h"
#include "tests/support/platform_needs.h"
#include "tests/support/real_assets.h"

namespace {

TEST(WarmUp, NoFrameFromTheFirstInteractiveOneOnBuildsAShaderOrSendsAMesh) {
  AX_NEEDS(axtest::Need::Window);
  ax::WindowOptions o;
  o.hidden = true;
  o.width = 270;
  o.height = 480;
  auto window = ax::Window::create(o);
  ASSERT_NE(window, nullptr) << "an OpenGL 3.3 window on the offscreen driver";
  auto renderer = ax::Renderer::create(*window);
  ASSERT_NE(renderer, nullptr);
  {
    ax::LogCapture log;
    ax::World world(ax::WorldOptions{false});
    axtest::RealAssets assets;
    ASSERT_TRUE(assets.profileOpen());
    UserData profile;
    profile.savedWood = 60;  // with stage 1's 40 the house gets built at the finish
    profile.Save();
    world.addSystem(std::make_unique<ax::RenderSystem>(*renderer));
    GameOptions opt;
    opt.startRun = true;
    ASSERT_TRUE(Game::BuildWorld(world, opt));

    ASSERT_FALSE(ax::Startup::interactive());
    // The boot waits for background loads: its frames are bounded in real time, for a busy machine.
    const double deadline = ax::Startup::secondsSinceStart() + 60;
    while (!ax::Startup::interactive() && ax::Startup::secondsSinceStart() < deadline) world.frame(1.0f / 60);
    ASSERT_TRUE(ax::Startup::interactive()) << "the menu comes up";
    const ax::RenderCounters atMenu = renderer->counters();
    EXPECT_GT(atMenu.shaderCompiles, 4u);
    EXPECT_GT(atMenu.uploads, 10u);

    auto gm = GameManager::Instance();
    auto ui = UIManager::Instance();
    int frames = 0, worstCompiles = 0, worstUploads = 0;
    auto play = [&](const std::function<bool()>& until, int maxFrames) {
      for (int i = 0; i < maxFrames && !until(); ++i) {
        world.frame(1.0f / 60);
        ++frames;
        worstCompiles = std::max(worstCompiles, renderer->lastFrameStats().shaderCompiles);
        worstUploads = std::max(worstUploads, renderer->lastFrameStats().uploads);
      }
      return until();
    };
    ASSERT_TRUE(play([&] { return gm->IsGameplay(); }, 60 * 5)) << "--start-run presses play on the menu";
    ASSERT_TRUE(play([&] { return ui->currState == UISTATE::INGAME; }, 60 * 2)) << "the in-run display comes up";
    PlayerMovement* runner = gm->LevelController()->playerMovement();
    ASSERT_NE(runner, nullptr);
    ASSERT_TRUE(play([&] { return runner->isFinish || runner->isDie; }, 60 * 60));
    EXPECT_TRUE(runner->isFinish);
    ASSERT_TRUE(play([&] { return gm->LevelController()->house.get() != nullptr; }, 60 * 10)) << "the house is built";
    ASSERT_TRUE(play([&] { return ui->currState == UISTATE::WIN; }, 60 * 15)) << "the win screen comes up";
    play([] { return false; }, 60 * 3);  // its coins fly, the confetti falls

    EXPECT_EQ(worstCompiles, 0);
    EXPECT_EQ(worstUploads, 0);
    EXPECT_EQ(renderer->counters().shaderCompiles, atMenu.shaderCompiles);
    EXPECT_EQ(renderer->counters().uploads, atMenu.uploads);
    EXPECT_GT(renderer->counters().streamed, atMenu.streamed) << "the chips and confetti were drawn";
    EXPECT_GT(frames, 600);
    // What the warm-up draws into the fonts' atlases leaves room for every screen's text.
    EXPECT_FALSE(log.contains(ax::LogLevel::Warning, "glyph atlas is full"));
  }
}

}  // namespace
