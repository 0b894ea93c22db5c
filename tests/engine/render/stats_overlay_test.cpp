// The F3 overlay: shown and hidden in the world, its figures from the frame
// statistics, refreshed a few times a second, drawn over the scene.
#include "engine/render/stats_overlay.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_store.h"
#include "engine/input/input.h"
#include "engine/render/render_system.h"
#include "engine/render/text_label.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "tests/engine/render/render_fixture.h"

namespace ax {
namespace {

// Feeds made-up frame records to a StatsOverlay and checks its text, its place on the screen and
// what reaches the renderer. The records go into FrameStatistics, update turns them into text, and
// world.frame draws the labels. Times are passed in by hand, so the refresh delay is tested
// without waiting.
class StatsOverlayTest : public test::RenderFixture {};

TEST_F(StatsOverlayTest, ShowsTheRecentFiguresInTheTopLeftCornerUntilHidden) {
  std::string previousRoot = AssetStore::root();
  AssetStore::setRoot(AX_ASSETS_DIR);
  {
    // The inner block ends the overlay and the world before the input state and the asset root are
    // put back.
    World world(WorldOptions{false});
    world.addSystem(std::make_unique<RenderSystem>(*renderer));
    Input::feedScreenSize({540, 960});
    StatsOverlay overlay;
    EXPECT_FALSE(overlay.visible());
    world.frame(1.0f / 60);
    EXPECT_EQ(renderer->lastFrameStats().quadsDrawn, 0);

    FrameStatistics stats;
    // Sixty records a sixtieth of a second apart, each with 0.004 s of work, read as 60 fps, 16.7
    // ms a frame and 4.0 ms of work.
    for (int i = 0; i < 60; ++i) stats.add({1.0 + i / 60.0, 0.004, true, 0, 0, 0});
    overlay.setVisible(true);
    overlay.update(stats, 2.0);
    EXPECT_EQ(overlay.text(), "60 fps, 16.7 ms a frame\nwork 4.0 ms, longest 16.7 ms");
    GameObject* root = world.findByName("Frame Statistics");
    ASSERT_NE(root, nullptr);
    std::vector<TextLabel*> labels = root->getComponentsInChildren<TextLabel>();
    ASSERT_EQ(labels.size(), 2u);
    for (TextLabel* l : labels) {
      EXPECT_FALSE(l->worldSpace);
      EXPECT_EQ(l->text, overlay.text());
      Vec3 at = l->transform()->position();
      EXPECT_LT(at.x, 40) << "near the left edge";
      EXPECT_GT(at.y, 920) << "near the top";
    }
    world.frame(1.0f / 60);
    EXPECT_GT(renderer->lastFrameStats().quadsDrawn, 40) << "both copies of the text";

    // A slow stretch shows a tenth of a second later, not at once.
    for (int i = 0; i < 20; ++i) stats.add({2.0 + i * 0.05, 0.030, true, 0, 0, 0});
    // Only 0.1 s has passed since the update at 2.0, so the old text stays. By 2.3 it is replaced,
    // and records 0.05 s apart read as 1 / 0.05 = 20 fps.
    overlay.update(stats, 2.1);
    EXPECT_EQ(overlay.text(), "60 fps, 16.7 ms a frame\nwork 4.0 ms, longest 16.7 ms");
    overlay.update(stats, 2.3);
    EXPECT_EQ(overlay.text(), "20 fps, 50.0 ms a frame\nwork 30.0 ms, longest 50.0 ms");

    overlay.setVisible(false);
    EXPECT_FALSE(overlay.visible());
    world.frame(1.0f / 60);
    EXPECT_EQ(renderer->lastFrameStats().quadsDrawn, 0);
    overlay.setVisible(true);
    EXPECT_EQ(world.findByName("Frame Statistics"), root) << "shown again, not made again";
  }
  Input::reset();
  AssetStore::setRoot(previousRoot);
}

}  // namespace
}  // namespace ax
