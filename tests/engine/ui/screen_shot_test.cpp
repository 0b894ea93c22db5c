// The interface drawn in a real window on SDL's offscreen driver: the test screen at two
// sizes, and a 3D model drawn by a camera into a texture shown inside a panel.
// AX_SHOT_DIR, when set, keeps the pictures there for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/image.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/stats_overlay.h"
#include "engine/ui/image_view.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ax {
namespace {

using test::colorNear;

void keep(const Image& img, const std::string& name) {
  const char* dir = std::getenv("AX_SHOT_DIR");
  if (!dir) return;
  std::filesystem::create_directories(dir);
  writePng((std::filesystem::path(dir) / name).string(), img.width, img.height, img.rgba);
}

class InterfaceShot : public test::RenderFixture {
 protected:
  // A world drawing into a window of w x h. The window is opened at that size: scenes of the
  // window's size go straight into its back buffer, which the offscreen driver does not resize
  // with the window.
  std::unique_ptr<World> open(int w, int h) {
    renderer.reset();
    window.reset();  // one window at a time: its GL context goes with it
    WindowOptions o;
    o.hidden = true;
    o.width = w;
    o.height = h;
    window = Window::create(o);
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    renderer = Renderer::create(*window);
    EXPECT_NE(renderer, nullptr);
    if (!renderer) return nullptr;
    renderer->keepPresentedFrames(true);
    auto world = std::make_unique<World>(WorldOptions{false});
    Input::feedScreenSize({float(w), float(h)});
    world->addSystem(std::make_unique<RenderSystem>(*renderer));
    RenderSettings::scene().fog = false;
    RenderSettings::scene().background = Color::black();
    return world;
  }
  Image draw(World& world) {
    world.frame(1.0f / 60);
    world.frame(1.0f / 60);
    return renderer->readPixels();
  }
  Image shootTestScreen(int w, int h) {
    auto world = open(w, h);
    if (!world) return {};
    axtest::UiAssets assets;
    GameObject* screen = axtest::addTestScreen(*world);
    EXPECT_NE(screen, nullptr);
    Image img = draw(*world);
    keep(img, "test_screen_" + std::to_string(w) + "x" + std::to_string(h) + ".png");
    return img;
  }
};

bool greenish(Color c) { return c.g > c.r + 0.15f && c.g > c.b + 0.15f; }
bool orange(Color c) { return c.r > 0.85f && c.g > 0.45f && c.g < 0.75f && c.b < 0.35f; }

TEST_F(InterfaceShot, TheTestScreenShowsTheSameLayoutScaledAt540x960And1080x1920) {
  Image small = shootTestScreen(540, 960);
  Image big = shootTestScreen(1080, 1920);
  ASSERT_EQ(small.width, 540);
  ASSERT_EQ(big.width, 1080);
  ASSERT_EQ(big.height, 1920);
  // Sampled at the same fractions of the window, the two pictures agree almost everywhere
  // (edges of shapes and glyphs may fall a pixel apart).
  int same = 0, total = 0;
  for (float fy = 0.01f; fy < 1; fy += 0.013f)
    for (float fx = 0.01f; fx < 1; fx += 0.017f) {
      ++total;
      same += colorNear(small.sample(fx, fy), big.sample(fx, fy), 40) ? 1 : 0;
    }
  EXPECT_GT(same, total * 97 / 100) << same << " of " << total << " samples agree";
  // And what should be where is there, in both: reference fractions of 1080x1920.
  for (const Image* img : {&small, &big}) {
    auto at = [&](float x, float y) { return img->sample(x / 1080, y / 1920); };
    EXPECT_TRUE(greenish(at(640, 680))) << "the PLAY button's face";
    EXPECT_TRUE(colorNear(at(60, 60), Color::hex(0x7CCFE4), 3)) << "the sky behind the panel";
    EXPECT_TRUE(colorNear(at(300, 1300), Color::hex(0xFFF4DC), 3)) << "the panel's cream face";
    EXPECT_TRUE(greenish(at(460, 860))) << "the Normal toggle is on";
    EXPECT_FALSE(greenish(at(260, 860))) << "the Easy one is not";
    EXPECT_TRUE(greenish(at(250, 1150))) << "the slider's fill left of the knob";
    EXPECT_FALSE(greenish(at(750, 1150))) << "and none right of it";
    EXPECT_TRUE(orange(at(600, 1340))) << "the radial fill's first quarter (upper right)";
    EXPECT_FALSE(orange(at(480, 1460))) << "but not its lower left";
  }
}

TEST_F(InterfaceShot, ACameraDrawsAModelIntoATextureThatAPanelShows) {
  auto world = open(540, 960);
  ASSERT_NE(world, nullptr);
  axtest::UiAssets assets;
  constexpr int kPreviewLayer = 8;
  auto box = std::make_shared<Mesh>(Mesh::box({2, 2, 2}));
  auto addBox = [&](Vec3 at, Color c, int layer) {
    GameObject* go = world->createObject("Box");
    go->setLayer(layer);
    go->transform()->setPosition(at);
    auto* r = go->addComponent<MeshRenderer>();
    r->mesh = box;
    r->material = Material::unlit(c);
  };
  addBox({0, -2.5f, 0}, Color(0, 0, 1), 0);             // the stage, seen by the main camera
  addBox({0, 2.5f, 0}, Color(1, 0, 0), kPreviewLayer);  // the preview model, on its own layer
  GameObject* mainCam = world->createObject("Main Camera");
  mainCam->setTag("MainCamera");
  mainCam->transform()->setPosition({0, 0, -10});
  mainCam->addComponent<Camera>()->cullingMask = ~(1 << kPreviewLayer);
  GameObject* previewCam = world->createObject("Preview Camera");
  previewCam->transform()->setPosition({0, 2.5f, -4});
  auto* cam = previewCam->addComponent<Camera>();
  cam->cullingMask = 1 << kPreviewLayer;
  cam->targetTexture = RenderTexture::create(256, 256);
  cam->clearFlags = CameraClear::SolidColor;
  cam->backgroundColor = Color::clear();
  ASSERT_EQ(Camera::main(), mainCam->getComponent<Camera>()) << "a camera with a target is never the main one";

  // A cream panel in the lower right with the preview inside it.
  GameObject* canvas = world->createObject("Canvas");
  canvas->addComponent<Canvas>();
  GameObject* panel = world->createObject("Panel");
  panel->transform()->setParent(canvas->transform(), false);
  auto* pr = panel->addComponent<RectTransform>();
  pr->anchorMin = pr->anchorMax = {1, 0};
  pr->pivot = {1, 0};
  pr->anchoredPosition = {-40, 40};
  pr->sizeDelta = {440, 440};
  panel->addComponent<ImageView>()->color = Color::hex(0xFFF4DC);
  GameObject* view = world->createObject("Preview");
  view->transform()->setParent(panel->transform(), false);
  auto* vr = view->addComponent<RectTransform>();
  vr->sizeDelta = {400, 400};
  view->addComponent<ImageView>()->renderTexture = cam->targetTexture;

  Image img = draw(*world);
  keep(img, "preview.png");
  // Window pixels of the preview: its centre, and a corner the model does not reach.
  Vec2 centre = UiSystem::centreOf(view);
  Color inPanel = img.pixel(int(centre.x), img.height - 1 - int(centre.y));
  Color corner = img.pixel(int(centre.x - 95), img.height - 1 - int(centre.y + 95));
  EXPECT_TRUE(colorNear(inPanel, Color(1, 0, 0), 3)) << "the model, drawn by the preview camera";
  EXPECT_TRUE(colorNear(corner, Color::hex(0xFFF4DC), 3)) << "the panel shows through where the model is not";
  // The main camera draws the stage and not the preview layer.
  Vec3 blue = mainCam->getComponent<Camera>()->worldToScreenPoint({0, -2.5f, 0});
  Vec3 red = mainCam->getComponent<Camera>()->worldToScreenPoint({0, 2.5f, 0});
  EXPECT_TRUE(colorNear(img.pixel(int(blue.x), img.height - 1 - int(blue.y)), Color(0, 0, 1), 3));
  EXPECT_TRUE(colorNear(img.pixel(int(red.x), img.height - 1 - int(red.y)), Color::black(), 3))
      << "the main camera's mask leaves the preview model out";

  // Turned off, the preview camera leaves its last picture in the texture.
  cam->setEnabled(false);
  img = draw(*world);
  EXPECT_TRUE(colorNear(img.pixel(int(centre.x), img.height - 1 - int(centre.y)), Color(1, 0, 0), 3));
  // Turned on again, it draws the model as it is now.
  cam->setEnabled(true);
  previewCam->transform()->setPosition({30, 2.5f, -4});  // looking past the model
  img = draw(*world);
  EXPECT_TRUE(colorNear(img.pixel(int(centre.x), img.height - 1 - int(centre.y)), Color::hex(0xFFF4DC), 3));
}

// The interface over a running scene in both present modes: a scene of the window's size goes
// straight into the window, a smaller one is scaled up into it; either way the interface is drawn
// over it afterwards at the window's own resolution, clipped where a mask says, with a preview
// camera's picture in a panel.
TEST_F(InterfaceShot, TheInterfaceLiesSharpOverTheSceneWhetherTheSceneIsDrawnStraightOrScaled) {
  auto world = open(540, 960);
  ASSERT_NE(world, nullptr);
  axtest::UiAssets assets;
  constexpr int kPreviewLayer = 8;
  auto addBox = [&](Vec3 at, Vec3 size, Color c, int layer) {
    GameObject* go = world->createObject("Box");
    go->setLayer(layer);
    go->transform()->setPosition(at);
    auto* r = go->addComponent<MeshRenderer>();
    r->mesh = std::make_shared<Mesh>(Mesh::box(size));
    r->material = Material::unlit(c);
  };
  addBox({0, 0, 30}, {200, 200, 1}, Color(0, 0, 1), 0);  // the scene: a blue wall filling the view
  addBox({0, 50, 0}, {2, 2, 2}, Color(1, 0, 0), kPreviewLayer);
  GameObject* mainCam = world->createObject("Main Camera");
  mainCam->setTag("MainCamera");
  mainCam->addComponent<Camera>()->cullingMask = ~(1 << kPreviewLayer);
  GameObject* previewCam = world->createObject("Preview Camera");
  previewCam->transform()->setPosition({0, 50, -4});
  auto* cam = previewCam->addComponent<Camera>();
  cam->cullingMask = 1 << kPreviewLayer;
  cam->targetTexture = RenderTexture::create(128, 128);
  cam->clearFlags = CameraClear::SolidColor;
  cam->backgroundColor = Color::clear();

  // The test screen without its own background, so the scene shows around its panel.
  GameObject* screen = axtest::addTestScreen(*world);
  ASSERT_NE(screen, nullptr);
  screen->transform()->find("Background")->gameObject()->setActive(false);
  GameObject* canvas = screen->transform()->parent()->gameObject();
  auto element = [&](const char* name, GameObject* parent, Vec2 anchor, Vec2 position, Vec2 size) {
    GameObject* go = world->createObject(name);
    go->transform()->setParent(parent->transform(), false);
    auto* rt = go->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return go;
  };
  // Lower left: a 200-unit mask with a magenta picture three times its size inside.
  GameObject* clip = element("Clip", canvas, {0, 0}, {40, 40}, {200, 200});
  clip->addComponent<Mask>();
  GameObject* big = element("Big", clip, {0.5f, 0.5f}, {}, {600, 600});
  big->addComponent<ImageView>()->color = Color(1, 0, 1);
  // Lower right: a cream panel showing the preview.
  GameObject* panel = element("PreviewPanel", canvas, {1, 0}, {-40, 40}, {300, 300});
  panel->addComponent<ImageView>()->color = Color::hex(0xFFF4DC);
  GameObject* view = element("Preview", panel, {0.5f, 0.5f}, {}, {280, 280});
  view->addComponent<ImageView>()->renderTexture = cam->targetTexture;

  struct Mode {
    const char* name;
    int width, height;  // the render resolution (0: the window's)
    bool direct;
  };
  const Mode modes[] = {{"straight into the window", 0, 0, true}, {"scaled up from 270x480", 270, 480, false}};
  Image shots[2];
  for (int m = 0; m < 2; ++m) {
    const Mode& mode = modes[m];
    SCOPED_TRACE(mode.name);
    if (mode.width) Screen::setResolution(mode.width, mode.height);
    else Screen::resetResolution();
    Image img = draw(*world);
    keep(img, std::string("interface_over_scene_") + (mode.direct ? "direct" : "scaled") + ".png");
    ASSERT_EQ(img.width, 540);
    ASSERT_EQ(img.height, 960);
    EXPECT_EQ(renderer->drewDirect(), mode.direct);
    EXPECT_EQ(renderer->renderSize().width, mode.width ? mode.width : 540);
    auto at = [&](float x, float y) { return img.sample(x / 1080, y / 1920); };
    EXPECT_TRUE(colorNear(at(60, 60), Color(0, 0, 1), 3)) << "the scene around the panel";
    EXPECT_TRUE(colorNear(at(300, 1300), Color::hex(0xFFF4DC), 3)) << "the panel's cream face";
    EXPECT_TRUE(greenish(at(640, 680))) << "the PLAY button's face";
    EXPECT_TRUE(colorNear(at(140, 1780), Color(1, 0, 1), 3)) << "the masked picture inside its mask";
    EXPECT_TRUE(colorNear(at(300, 1780), Color(0, 0, 1), 3)) << "and nothing of it right of the mask";
    EXPECT_TRUE(colorNear(at(16, 1780), Color(0, 0, 1), 3)) << "nor left of it";
    Vec2 centre = UiSystem::centreOf(view);
    EXPECT_TRUE(colorNear(img.pixel(int(centre.x), img.height - 1 - int(centre.y)), Color(1, 0, 0), 3))
        << "the preview camera's model in its panel";
    EXPECT_TRUE(colorNear(img.pixel(int(centre.x - 60), img.height - 1 - int(centre.y + 60)), Color::hex(0xFFF4DC), 3))
        << "the panel through the preview where the model is not";
    shots[m] = std::move(img);
  }
  // Over the opaque panel the two pictures are the same pixel for pixel: the interface is never
  // drawn at the render resolution and scaled (its glyph and border edges would blur).
  int differ = 0, total = 0;
  for (int y = 130; y < 770; ++y)
    for (int x = 50; x < 490; ++x) {
      ++total;
      differ += colorNear(shots[0].pixel(x, y), shots[1].pixel(x, y), 2) ? 0 : 1;
    }
  EXPECT_LT(differ, total / 1000) << differ << " of " << total << " pixels of the panel differ";
}

// F3's figures are screen-space labels: they lie over the interface, which covers everything else.
TEST_F(InterfaceShot, TheFrameStatisticsShowOverAFullScreenInterface) {
  auto world = open(540, 960);
  ASSERT_NE(world, nullptr);
  axtest::UiAssets assets;
  GameObject* canvas = world->createObject("Canvas");
  canvas->addComponent<Canvas>();
  GameObject* cover = world->createObject("Cover");
  cover->transform()->setParent(canvas->transform(), false);
  auto* rt = cover->addComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  cover->addComponent<ImageView>()->color = Color::black();
  StatsOverlay overlay;
  overlay.setVisible(true);
  FrameStatistics stats;
  for (int i = 0; i < 60; ++i) stats.add({1.0 + i / 60.0, 0.004, true, 0, 0, 0});
  overlay.update(stats, 2.0);
  Image img = draw(*world);
  keep(img, "stats_over_interface.png");
  int bright = 0;
  for (int y = 10; y < 70; ++y)
    for (int x = 10; x < 300; ++x) bright += img.pixel(x, y).r > 0.8f ? 1 : 0;
  EXPECT_GT(bright, 100) << "white text in the top-left corner";
  EXPECT_TRUE(colorNear(img.pixel(270, 600), Color::black(), 3)) << "the interface covers the rest";
}

}  // namespace
}  // namespace ax
