// The boot readies every shader, mesh and texture before the menu takes
// touches: a whole drawn run of stage 1 afterwards, with its effects, the
// house built at the finish and an interface screen over it (hidden during the
// boot), builds no shader program and sends nothing new to the GPU.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/platform/startup.h"
#include "engine/platform/window.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"
#include "game/app/Game.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/session/GameManager.h"
#include "game/session/LevelController.h"
#include "game/session/UserData.h"
#include "game/ui/UIManager.h"
#include "tests/engine/ui/ui_fixture.h"
#include "tests/support/real_assets.h"
#include "tests/support/temp_assets.h"

namespace {

// The game's assets with the interface's test screen among them.
class AssetsWithTestScreen : public axtest::TempAssets {
 public:
  AssetsWithTestScreen() {
    namespace fs = std::filesystem;
    const fs::path real(AX_ASSETS_DIR);
    for (const auto& e : fs::directory_iterator(real))
      if (e.path().filename() != "Prefabs")
        fs::create_directory_symlink(e.path(), fs::path(dir()) / e.path().filename());
    fs::create_directories(fs::path(dir()) / "Prefabs");
    for (const auto& e : fs::directory_iterator(real / "Prefabs"))
      fs::create_directory_symlink(e.path(), fs::path(dir()) / "Prefabs" / e.path().filename());
    write("Prefabs/UI/TestScreen.json", axtest::readSource("tests/engine/ui/TestScreen.json"));
  }
};

TEST(WarmUp, NoFrameFromTheFirstInteractiveOneOnBuildsAShaderOrSendsAMesh) {
  ax::WindowOptions o;
  o.hidden = true;
  o.width = 270;
  o.height = 480;
  auto window = ax::Window::create(o);
  ASSERT_NE(window, nullptr) << "an OpenGL 3.3 window on the offscreen driver";
  auto renderer = ax::Renderer::create(*window);
  ASSERT_NE(renderer, nullptr);
  {
    ax::World world(ax::WorldOptions{false});
    axtest::RealAssets assets;
    ASSERT_TRUE(assets.profileOpen());
    AssetsWithTestScreen withScreen;
    UserData profile;
    profile.savedWood = 60;  // with stage 1's 40 the house gets built at the finish
    profile.Save();
    world.addSystem(std::make_unique<ax::RenderSystem>(*renderer));
    GameOptions opt;
    opt.startRun = true;
    ASSERT_TRUE(Game::BuildWorld(world, opt));
    // A screen waiting in the wings, as the game's screens wait under the canvas.
    ax::Transform* canvas = UIManager::Instance()->canvas.get();
    ASSERT_NE(canvas, nullptr);
    ax::GameObject* tpl = ax::AssetStore::loadTemplate("Prefabs/UI/TestScreen");
    ASSERT_NE(tpl, nullptr);
    ax::GameObject* screen = world.instantiate(tpl, canvas);
    screen->transform()->find("Background")->gameObject()->setActive(false);  // the stage shows around it
    screen->setActive(false);

    ASSERT_FALSE(ax::Startup::interactive());
    // The boot waits for background loads: its frames are bounded in real time, for a busy machine.
    const double deadline = ax::Startup::secondsSinceStart() + 60;
    while (!ax::Startup::interactive() && ax::Startup::secondsSinceStart() < deadline) world.frame(1.0f / 60);
    ASSERT_TRUE(ax::Startup::interactive()) << "the menu comes up";
    const ax::RenderCounters atMenu = renderer->counters();
    EXPECT_GT(atMenu.shaderCompiles, 4u);
    EXPECT_GT(atMenu.uploads, 10u);
    screen->setActive(true);

    auto gm = GameManager::Instance();
    ASSERT_TRUE(gm->IsGameplay()) << "--start-run presses play with the menu";
    PlayerMovement* runner = gm->LevelController()->playerMovement();
    ASSERT_NE(runner, nullptr);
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
    ASSERT_TRUE(play([&] { return runner->isFinish || runner->isDie; }, 60 * 60));
    EXPECT_TRUE(runner->isFinish);
    ASSERT_TRUE(play([&] { return gm->LevelController()->house.get() != nullptr; }, 60 * 10)) << "the house is built";
    play([] { return false; }, 60 * 3);  // its dust settles, the confetti falls

    EXPECT_EQ(worstCompiles, 0);
    EXPECT_EQ(worstUploads, 0);
    EXPECT_EQ(renderer->counters().shaderCompiles, atMenu.shaderCompiles);
    EXPECT_EQ(renderer->counters().uploads, atMenu.uploads);
    EXPECT_GT(renderer->counters().streamed, atMenu.streamed) << "the chips and confetti were drawn";
    EXPECT_GT(frames, 600);
  }
}

}  // namespace
