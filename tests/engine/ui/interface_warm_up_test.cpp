// A warm-up readies the interface along with the scene: a screen hidden behind the loading
// screen, with its sprites, its labels' glyphs at their sizes and outlines, and the preview a
// hidden camera draws into one of its panels, then shows without a texture sent or a shader
// built, whether the scene goes straight into the window or is scaled up into it.
#include <gtest/gtest.h>

#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/scene/task.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ax {
namespace {

class InterfaceWarmUp : public test::RenderFixture {
 protected:
  // A fresh renderer, so what it builds and sends is this world's alone.
  void freshRenderer() {
    renderer.reset();
    renderer = Renderer::create(*window);
    ASSERT_NE(renderer, nullptr);
    renderer->keepPresentedFrames(true);
  }

  // The scene and, hidden, the test screen with a preview panel and its camera.
  void build(World& world) {
    world.addSystem(std::make_unique<RenderSystem>(*renderer));
    RenderSettings::scene().fog = false;
    RenderSettings::scene().skybox =
        Material::gradientSky(Color(0.2f, 0.4f, 1), Color(1, 1, 1), Color(0.3f, 0.3f, 0.3f));
    constexpr int kPreviewLayer = 8;
    auto addBox = [&](Vec3 at, Color c, int layer) {
      GameObject* go = world.createObject("Box");
      go->setLayer(layer);
      go->transform()->setPosition(at);
      auto* r = go->addComponent<MeshRenderer>();
      r->mesh = std::make_shared<Mesh>(Mesh::box({2, 2, 2}));
      r->material = Material::lit(c);
    };
    addBox({0, 0, 0}, Color(0.3f, 0.7f, 0.3f), 0);
    addBox({0, 50, 0}, Color(1, 0.2f, 0.2f), kPreviewLayer);
    GameObject* mainCam = world.createObject("Main Camera");
    mainCam->setTag("MainCamera");
    mainCam->transform()->setPosition({0, 0, -10});
    camera = mainCam->addComponent<Camera>();
    camera->cullingMask = ~(1 << kPreviewLayer);

    screen = axtest::addTestScreen(world);
    ASSERT_NE(screen, nullptr);
    screen->setActive(false);
    preview = world.createObject("Preview Camera");
    preview->transform()->setPosition({0, 50, -4});
    auto* cam = preview->addComponent<Camera>();
    cam->cullingMask = 1 << kPreviewLayer;
    cam->targetTexture = RenderTexture::create(128, 128);
    cam->clearFlags = CameraClear::SolidColor;
    preview->setActive(false);
    GameObject* view = world.createObject("Preview");
    view->transform()->setParent(screen->transform()->find("Panel"), false);
    view->addComponent<RectTransform>()->sizeDelta = {200, 200};
    view->addComponent<ImageView>()->renderTexture = cam->targetTexture;
    clicks = screen->transform()->find("Panel/Clicks")->gameObject()->getComponent<Label>();
    ASSERT_NE(clicks, nullptr);
    // An outlined title that best fit shrinks below its largest size: its outlines must be grown
    // at the size it will show, though its screen was never laid out.
    GameObject* titleObject = world.createObject("Title");
    titleObject->transform()->setParent(screen->transform()->find("Panel"), false);
    titleObject->addComponent<RectTransform>()->sizeDelta = {420, 120};
    title = titleObject->addComponent<Label>();
    title->text = "LEVEL 12 COMPLETE!";
    title->bestFit = true;
    title->minSize = 20;
    title->maxSize = 110;
    title->wrap = false;
    title->effect = TextEffect::Outline;
    title->effectDistance = {4, -4};
  }

  void warmUp(World& world) {
    TaskHandle loading = camera->startTask(RenderSystem::warmUp());
    int frames = 0;
    while (loading.running() && frames < 200) {
      world.frame(1.0f / 60);
      ++frames;
    }
    EXPECT_FALSE(loading.running()) << "the warm-up ends";
    EXPECT_TRUE(renderer->shadersReady());
  }

  // Shows the screen and its preview, then writes new text: the most any frame built and sent.
  FrameStats show(World& world) {
    FrameStats worst;
    auto frame = [&] {
      world.frame(1.0f / 60);
      const FrameStats& f = renderer->lastFrameStats();
      worst.shaderCompiles = std::max(worst.shaderCompiles, f.shaderCompiles);
      worst.uploads = std::max(worst.uploads, f.uploads);
    };
    world.frame(1.0f / 60);  // the first frame after a warm-up reports what it built
    screen->setActive(true);
    preview->setActive(true);
    for (int i = 0; i < 5; ++i) frame();
    clicks->setText("Won <sprite=14> 1,250! <b>Next: level 12?</b>");
    for (int i = 0; i < 5; ++i) frame();
    return worst;
  }

  Camera* camera = nullptr;
  GameObject* screen = nullptr;
  GameObject* preview = nullptr;
  Label* clicks = nullptr;
  Label* title = nullptr;
};

TEST_F(InterfaceWarmUp, AHiddenScreenShowsWithoutASendOrABuildInEitherPresentMode) {
  struct Case {
    const char* name;
    int width, height;  // render resolution (0: the window's)
    bool direct;
  };
  for (const Case& c : {Case{"straight into the window", 0, 0, true}, Case{"scaled up", 270, 480, false}}) {
    SCOPED_TRACE(c.name);
    freshRenderer();
    World world(WorldOptions{false});
    axtest::UiAssets assets;
    if (c.width) Screen::setResolution(c.width, c.height);
    build(world);
    if (HasFatalFailure()) return;
    warmUp(world);
    FrameStats worst = show(world);
    EXPECT_EQ(renderer->drewDirect(), c.direct);
    EXPECT_EQ(worst.shaderCompiles, 0);
    EXPECT_EQ(worst.uploads, 0);
    EXPECT_GT(renderer->lastFrameStats().drawCalls, 10) << "the screen is drawn";
    EXPECT_LT(title->shownFontSize(), title->maxSize) << "the title was shrunk to fit";
  }
}

TEST_F(InterfaceWarmUp, WithoutOneTheScreenSendsItsTexturesAndBuildsItsPrograms) {
  freshRenderer();
  World world(WorldOptions{false});
  axtest::UiAssets assets;
  build(world);
  if (HasFatalFailure()) return;
  for (int i = 0; i < 3; ++i) world.frame(1.0f / 60);  // the scene alone
  FrameStats worst = show(world);
  EXPECT_GT(worst.shaderCompiles, 0) << "the overlay programs";
  EXPECT_GT(worst.uploads, 0) << "the atlas and the font";
}

}  // namespace
}  // namespace ax
