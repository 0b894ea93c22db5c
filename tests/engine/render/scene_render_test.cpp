// The render pass over a live world: cameras, mesh renderers, lights and the
// scene's settings, and mesh and material assets in templates.
#include <gtest/gtest.h>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_assets.h"
#include "engine/render/render_system.h"
#include "engine/render/shadow_caster.h"
#include "engine/render/text_label.h"
#include "engine/scene/world.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/support/temp_assets.h"

namespace ax {
namespace {

using test::colorNear;

// Runs a World with a RenderSystem attached and checks the pixels read back and the counts in
// lastFrameStats. The fixture's tests build a small scene with addCamera and addBox, change
// something, and then run a frame, since a change reaches the picture only when the world is drawn
// again. RenderSettings, Screen and AssetStore are reached through static calls and are not owned
// by the test's world, so the tests set the values they rely on. The tests after the fixture's own
// need no renderer: they check camera projection and the reading of mesh and material JSON.
class SceneRenderTest : public test::RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the lines below would go on to dereference a renderer that may not exist.
    if (HasFatalFailure()) return;
    world = std::make_unique<World>(WorldOptions{false});
    world->addSystem(std::make_unique<RenderSystem>(*renderer));
    RenderSettings::scene().fog = false;
    RenderSettings::scene().background = Color::black();
  }
  void TearDown() override {
    // The world goes first because its RenderSystem was built on the fixture's renderer, which the
    // base TearDown is then free to release.
    world.reset();
    RenderFixture::TearDown();
  }

  // A camera 10 units behind the origin looking along +z.
  Camera* addCamera(const std::string& tag = "MainCamera") {
    GameObject* go = world->createObject("Camera");
    go->setTag(tag);
    go->transform()->setPosition({0, 0, -10});
    return go->addComponent<Camera>();
  }
  MeshRenderer* addBox(std::shared_ptr<Material> material, Vec3 at = {}) {
    GameObject* go = world->createObject("Box");
    go->transform()->setPosition(at);
    auto* r = go->addComponent<MeshRenderer>();
    r->mesh = box;
    r->material = std::move(material);
    return r;
  }
  // Each call advances the world by a frame, so statistics read after it belong to the frame that
  // was sampled. Sample positions run from 0 to 1 across the picture.
  Color centre() {
    world->frame(1.0f / 60);
    return renderer->readPixels().sample(0.5f, 0.5f);
  }

  std::unique_ptr<World> world;
  std::shared_ptr<Mesh> box = std::make_shared<Mesh>(Mesh::box({2, 2, 2}));
};

TEST_F(SceneRenderTest, TheLiveSceneIsDrawnThroughTheMainCamera) {
  // An untagged camera looking away comes first; the tagged one is the main camera.
  Camera* other = addCamera("Untagged");
  other->transform()->setRotation(Quat::euler(0, 180, 0));
  Camera* cam = addCamera();
  EXPECT_EQ(Camera::main(), cam);
  addBox(Material::unlit(Color(1, 0, 0)));
  EXPECT_TRUE(colorNear(centre(), Color(1, 0, 0), 1));
  EXPECT_EQ(renderer->lastFrameStats().meshesDrawn, 1);

  // Without any live camera nothing of the world is drawn.
  cam->gameObject()->setActive(false);
  // The cameras are taken out by different routes, one through its object and one through its
  // component, and both must count as not live.
  other->setEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_TRUE(colorNear(centre(), Color::black(), 1));
  EXPECT_EQ(renderer->lastFrameStats().meshesDrawn, 0);
}

TEST_F(SceneRenderTest, OnlyEnabledRenderersOnActiveObjectsAreDrawn) {
  addCamera();
  GameObject* parent = world->createObject("Parent");
  MeshRenderer* r = addBox(Material::unlit(Color(0, 1, 0)));
  // From here the box depends on its parent: switching off or destroying the parent must hide it
  // although its own object was never switched off.
  r->transform()->setParent(parent->transform());
  EXPECT_TRUE(colorNear(centre(), Color(0, 1, 0), 1));

  r->setEnabled(false);
  EXPECT_TRUE(colorNear(centre(), Color::black(), 1));
  r->setEnabled(true);
  parent->setActive(false);
  EXPECT_TRUE(colorNear(centre(), Color::black(), 1));
  parent->setActive(true);
  EXPECT_TRUE(colorNear(centre(), Color(0, 1, 0), 1));

  // Swapping the material is seen on the next frame (the house outline does this).
  r->material = Material::unlit(Color(0, 0, 1));
  EXPECT_TRUE(colorNear(centre(), Color(0, 0, 1), 1));

  world->destroy(parent);
  EXPECT_TRUE(colorNear(centre(), Color::black(), 1));
}

TEST_F(SceneRenderTest, SceneSettingsAndTheLightReachTheFrame) {
  addCamera();
  addBox(Material::lit(Color::white()));
  // White times the ambient light is the ambient light itself, so the expected pixel can be read
  // straight from this setting.
  RenderSettings::scene().ambientLight = Color(0.2f, 0.3f, 0.4f);
  // Ambient only until a light exists.
  EXPECT_TRUE(colorNear(centre(), Color(0.2f, 0.3f, 0.4f), 2));

  // A light shining along +z hits the box's face towards the camera head-on.
  GameObject* sun = world->createObject("Sun");
  auto* light = sun->addComponent<Light>();
  light->intensity = 0.5f;
  light->color = Color(1, 1, 0);
  // Ambient plus intensity times colour: red 0.2 + 0.5 = 0.7, green 0.3 + 0.5 = 0.8, and blue
  // stays 0.4 because the light has none.
  EXPECT_TRUE(colorNear(centre(), Color(0.7f, 0.8f, 0.4f), 2));

  // Turned to shine along -z it lights the back of the box only.
  sun->transform()->setRotation(Quat::euler(0, 180, 0));
  EXPECT_TRUE(colorNear(centre(), Color(0.2f, 0.3f, 0.4f), 2));

  // With no skybox the background colour fills what the box leaves open. The sample is taken at
  // 0.05 of the picture's height because the middle would show the box.
  RenderSettings::scene().skybox = nullptr;
  RenderSettings::scene().background = Color(0, 0.5f, 0);
  world->frame(1.0f / 60);
  EXPECT_TRUE(colorNear(renderer->readPixels().sample(0.5f, 0.05f), Color(0, 0.5f, 0), 1));
}

TEST_F(SceneRenderTest, TheScreenResolutionSetsTheRenderTarget) {
  addCamera();
  addBox(Material::unlit(Color(1, 0, 0)));
  world->frame(1.0f / 60);
  EXPECT_EQ(Screen::currentResolution(), (Resolution{540, 960}));
  EXPECT_EQ(renderer->renderSize(), (WindowSize{540, 960}));

  // Half the size each way, so the shape stays 9:16. The render target has followed once centre
  // has run a frame, while the window and currentResolution keep 540 by 960.
  Screen::setResolution(270, 480);
  EXPECT_TRUE(colorNear(centre(), Color(1, 0, 0), 1));
  EXPECT_EQ(renderer->renderSize(), (WindowSize{270, 480}));
  EXPECT_EQ(renderer->readPixels().width, 540) << "the window keeps its size";
  EXPECT_EQ(Screen::currentResolution(), (Resolution{540, 960}));

  Screen::resetResolution();
  world->frame(1.0f / 60);
  EXPECT_EQ(renderer->renderSize(), (WindowSize{540, 960}));
}

TEST_F(SceneRenderTest, AWarmUpSendsWhatIsHiddenAndFillsTheLabelsFonts) {
  // The asset root is static state that outlives this test, so the old one is kept and put back on
  // the last line.
  std::string previousRoot = AssetStore::root();
  AssetStore::setRoot(AX_ASSETS_DIR);
  addCamera();
  addBox(Material::unlit(Color(1, 0, 0)));
  // Waiting in the wings: an inactive object, a disabled renderer, a label with one word, and a shadow.
  GameObject* later = world->createObject("Later");
  later->setActive(false);
  MeshRenderer* hidden = addBox(Material::unlit(Color(0, 1, 0)), {1, 0, 0});
  // The sphere and the cone are meshes that nothing visible uses, so only the warm-up can send
  // them before they are shown.
  hidden->mesh = std::make_shared<Mesh>(Mesh::sphere());
  hidden->transform()->setParent(later->transform());
  MeshRenderer* off = addBox(Material::unlit(Color(0, 0, 1)), {-1, 0, 0});
  off->mesh = std::make_shared<Mesh>(Mesh::cone());
  off->setEnabled(false);
  auto* label = world->createObject("Label")->addComponent<TextLabel>();
  label->text = "Go";
  label->transform()->setPosition({0, 1.5f, 0});
  auto* caster = world->createObject("Caster")->addComponent<ShadowCaster>();

  // A loading task awaits the warm-up.
  TaskHandle loading = caster->startTask(RenderSystem::warmUp());
  EXPECT_TRUE(world->system<RenderSystem>()->warmingUp());
  int frames = 0;
  // The limit of 100 frames turns a warm-up that never finishes into a failed check below instead
  // of an endless loop.
  while (loading.running() && frames < 100) {
    world->frame(1.0f / 60);
    ++frames;
  }
  EXPECT_FALSE(loading.running());
  EXPECT_FALSE(world->system<RenderSystem>()->warmingUp());
  EXPECT_GT(frames, 1) << "the shaders are built a slice a frame";
  EXPECT_TRUE(renderer->shadersReady());
  ASSERT_TRUE(label->usedFont());
  // Printable ASCII runs from 32 to 126, which is 95 characters, so two styles make at least 190
  // glyphs although the label's text has just two letters so far.
  EXPECT_GE(label->usedFont()->cachedGlyphCount(), 2 * 95) << "every printable character, regular and bold";

  // Shown now: nothing new to send or build.
  later->setActive(true);
  off->setEnabled(true);
  // Digits, a colon and bold text were not in the first label, so a font filled only on demand
  // would need new glyphs here and the check for zero uploads would fail.
  label->text = "Wood: 125 <b>x2!</b>";
  caster->size = {2, 2};
  world->frame(1.0f / 60);
  // The red box, the sphere and the cone; the label and the shadow are not counted as meshes.
  EXPECT_EQ(renderer->lastFrameStats().meshesDrawn, 3);
  EXPECT_EQ(renderer->lastFrameStats().shadowsDrawn, 1);
  EXPECT_EQ(renderer->lastFrameStats().uploads, 0);
  EXPECT_EQ(renderer->lastFrameStats().shaderCompiles, 0);
  AssetStore::setRoot(previousRoot);
}

TEST_F(SceneRenderTest, TemplatesCarryMeshAndMaterialAssets) {
  axtest::TempAssets assets;
  assets.write("Meshes/Crate.json", R"({"kind": "mesh", "primitive": "box", "size": [2, 2, 2]})");
  assets.write("Materials/Red.json", R"({"kind": "material", "shader": "unlit", "color": "#FF0000"})");
  // The crate names its mesh and material by path without the extension, while the ball below
  // writes the same kinds of object inline; both forms must load.
  assets.write("Props/Crate.json", R"({"kind": "template", "root": {"name": "Crate", "components": [
      {"type": "MeshRenderer", "mesh": "Meshes/Crate", "material": "Materials/Red"}]}})");
  assets.write("Props/Ball.json", R"({"kind": "template", "root": {"name": "Ball", "components": [
      {"type": "MeshRenderer", "mesh": {"kind": "mesh", "primitive": "sphere", "radius": 1.5},
       "material": {"kind": "material", "shader": "unlit", "color": [0, 0, 1, 1]}}]}})");
  GameObject* crate = AssetStore::loadTemplate("Props/Crate");
  GameObject* ball = AssetStore::loadTemplate("Props/Ball");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(ball, nullptr);
  addCamera();

  GameObject* a = world->instantiate(crate);
  GameObject* b = world->instantiate(crate);
  auto* ra = a->getComponent<MeshRenderer>();
  auto* rb = b->getComponent<MeshRenderer>();
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(ra->mesh, rb->mesh) << "copies share the mesh asset";
  EXPECT_NEAR(ra->worldBounds().size().x, 2.0f, 1e-5f);
  EXPECT_TRUE(colorNear(centre(), Color(1, 0, 0), 1));

  world->destroy(a);
  world->destroy(b);
  world->instantiate(ball);
  EXPECT_TRUE(colorNear(centre(), Color(0, 0, 1), 1));
}

TEST(CameraTest, ProjectsThroughTheScreenShape) {
  World world;
  Screen::setNativeSize(540, 960);
  GameObject* go = world.createObject("Camera");
  go->transform()->setPosition({0, 2, -10});
  auto* cam = go->addComponent<Camera>();
  // The field of view is vertical: 25 degrees lie above the axis and 25 below, and the width
  // follows from the aspect, 540 / 960 = 0.5625.
  cam->fieldOfView = 50;
  EXPECT_NEAR(cam->aspect(), 0.5625f, 1e-6f);

  // A point on the axis lands in the middle of the screen. The z result is the distance along the
  // view in world units: from -10 to 5 is 15.
  Vec3 ahead = cam->worldToScreenPoint({0, 2, 5});
  EXPECT_NEAR(ahead.x, 270, 1e-2f);
  EXPECT_NEAR(ahead.y, 480, 1e-2f);
  EXPECT_NEAR(ahead.z, 15, 1e-3f);
  // The top edge of the view at 15 units is tan(25 degrees) * 15 above the axis.
  float top = 2 + std::tan(25 * kDeg2Rad) * 15;
  // The tangent of 25 degrees is about 0.466, so top is about 2 + 6.99 = 8.99. It maps to y = 960,
  // so screen y counts upward from the bottom edge.
  EXPECT_NEAR(cam->worldToScreenPoint({0, top, 5}).y, 960, 0.05f);
  // Right is +x, and the horizontal extent follows the aspect ratio.
  float right = std::tan(25 * kDeg2Rad) * 15 * 0.5625f;
  EXPECT_NEAR(cam->worldToScreenPoint({right, 2, 5}).x, 540, 0.05f);
  EXPECT_LT(cam->worldToScreenPoint({0, 2, -20}).z, 0) << "behind the camera";

  // The camera picks up the new shape, 1000 / 500 = 2, without a frame being run. The native size
  // is put back afterwards because Screen is shared state.
  Screen::setNativeSize(1000, 500);
  EXPECT_NEAR(cam->aspect(), 2.0f, 1e-6f);
  Screen::setNativeSize(540, 960);
}

// One row of the tables below; error also chooses the branch, since a row that has one must give a
// null asset and a message containing it.
struct AssetCase {
  const char* what;
  const char* json;
  const char* error;  // fragment of the reason; nullptr when the asset is good
};

// The order of the first rows matters: the checks after the loop pick the box as cases[0] and the
// raw triangle as cases[2].
TEST(RenderAssetsTest, MeshFilesDescribePrimitivesOrRawTriangles) {
  const AssetCase cases[] = {
      {"box", R"({"kind": "mesh", "primitive": "box", "size": [1, 2, 3]})", nullptr},
      {"cone", R"({"kind": "mesh", "primitive": "cone", "radius": 1, "segments": 6})", nullptr},
      {"raw", R"({"kind": "mesh", "vertices": [[0,0,0],[0,0,1],[1,0,0]], "triangles": [0, 1, 2],
                  "colors": ["#FF0000", "#00FF00", [0, 0, 1]], "uvs": [[0,0],[0,1],[1,0]]})",
       nullptr},
      {"wrong kind", R"({"kind": "material"})", "kind"},
      {"not json", "{nope", "JSON"},
      {"unknown primitive", R"({"kind": "mesh", "primitive": "teapot"})", "teapot"},
      {"typo", R"({"kind": "mesh", "primitive": "box", "sise": [1, 1, 1]})", "sise"},
      {"bad index", R"({"kind": "mesh", "vertices": [[0,0,0]], "triangles": [0, 0, 1]})", "does not exist"},
      {"partial triangle", R"({"kind": "mesh", "vertices": [[0,0,0]], "triangles": [0, 0]})", "whole"},
      {"colour count", R"({"kind": "mesh", "vertices": [[0,0,0],[0,0,1],[1,0,0]], "triangles": [0, 1, 2],
                           "colors": ["#FF0000"]})",
       "one per vertex"},
      {"bad vertex", R"({"kind": "mesh", "vertices": [[0,0]], "triangles": []})", "vertices[0]"},
  };
  for (const AssetCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    LogCapture quiet;
    auto mesh = meshFromJson(c.json, error);
    if (!c.error) {
      ASSERT_NE(mesh, nullptr) << error;
      EXPECT_TRUE(mesh->valid());
      // The raw triangle lists no normals, so the loader has to work them out for this to hold.
      EXPECT_TRUE(mesh->hasNormals());
    } else {
      EXPECT_EQ(mesh, nullptr);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  std::string error;
  auto raw = meshFromJson(cases[2].json, error);
  ASSERT_NE(raw, nullptr);
  EXPECT_TRUE(raw->hasColors());
  // From vertex 0 the edges are (0,0,1) and (1,0,0); their cross product is (0,1,0), so this
  // winding faces up.
  EXPECT_TRUE(nearlyEqual(raw->normals()[0], Vec3::up())) << "recalculated from the winding";
  EXPECT_NEAR(meshFromJson(cases[0].json, error)->bounds().size().z, 3.0f, 1e-5f);
}

TEST(RenderAssetsTest, MaterialFilesPickAShaderAndItsValues) {
  axtest::TempAssets assets;
  // The blue byte, 30, is looked up again once the texture is loaded, which shows that the pixel
  // survives the trip through the PNG file.
  std::vector<uint8_t> png = encodePng(1, 1, {10, 20, 30, 255});
  assets.write("Textures/Dot.png", std::string(png.begin(), png.end()));
  const AssetCase cases[] = {
      {"lit", R"({"kind": "material", "color": "#808080"})", nullptr},
      {"outline", R"({"kind": "material", "shader": "outline", "edgeColor": [1, 1, 1, 1]})", nullptr},
      {"sky", R"({"kind": "material", "shader": "skybox", "skyTop": "#0000FF"})", nullptr},
      {"textured", R"({"kind": "material", "texture": "Textures/Dot"})", nullptr},
      {"unknown shader", R"({"kind": "material", "shader": "toon"})", "toon"},
      {"bad colour", R"({"kind": "material", "color": "red"})", "color"},
      {"missing texture", R"({"kind": "material", "texture": "Textures/None"})", "Textures/None"},
      {"typo", R"({"kind": "material", "colour": "#FFFFFF"})", "colour"},
  };
  for (const AssetCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    LogCapture quiet;
    auto m = materialFromJson(c.json, error);
    if (!c.error) {
      EXPECT_NE(m, nullptr) << error;
    } else {
      EXPECT_EQ(m, nullptr);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  std::string error;
  auto outline = materialFromJson(cases[1].json, error);
  EXPECT_EQ(outline->kind, MaterialKind::Outline);
  EXPECT_TRUE(outline->transparent);
  EXPECT_EQ(materialFromJson(cases[2].json, error)->skyTop, Color(0, 0, 1));
  auto t1 = materialFromJson(cases[3].json, error), t2 = materialFromJson(cases[3].json, error);
  ASSERT_NE(t1->texture, nullptr);
  EXPECT_EQ(t1->texture, t2->texture) << "materials naming one image share it";
  EXPECT_EQ(t1->texture->pixels()[2], 30);
  // An alpha of 0.5 in the colour is enough to mark the material transparent; the file sets no
  // flag for it.
  auto glass = materialFromJson(R"({"kind": "material", "shader": "unlit", "color": [1, 1, 1, 0.5]})", error);
  EXPECT_TRUE(glass->transparent);

  // Through the asset store, by path.
  assets.write("Materials/Grey.json", cases[0].json);
  auto grey = AssetStore::load<Material>("Materials/Grey");
  ASSERT_NE(grey, nullptr);
  // #808080 is 0x80 = 128 of 255 in each channel, about 0.502, and is kept as that plain ratio
  // with no gamma conversion.
  EXPECT_NEAR(grey->color.r, 128 / 255.0f, 1e-4f);
}

}  // namespace
}  // namespace ax
