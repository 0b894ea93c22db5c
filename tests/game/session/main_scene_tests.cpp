// The main scene as it ships: the services with their designer values, the camera, the stage parent.
#include <gtest/gtest.h>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_texture.h"
#include "game/app/Game.h"
#include "game/av/AudioManager.h"
#include "game/av/ParticleManager.h"
#include "game/core/Layers.h"
#include "game/gameplay/SkinPreview.h"
#include "game/services/AdsManager.h"
#include "game/session/CameraMovement.h"
#include "game/session/GameManager.h"
#include "game/session/LevelController.h"
#include "game/ui/UIManager.h"

namespace {

// Weights each channel by how bright it looks, and the weights add up to 1: white gives 1, pure
// green 0.7152, pure blue only 0.0722. Alpha is ignored, so two colors that differ only in alpha
// compare as equal.
float luminance(ax::Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// Gives each test a newly instantiated main scene in a world of its own. No frame is run here, so
// a test that does not step the world sees the values exactly as the scene file holds them.
class MainSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The asset root is process-wide, so the old one is kept before it is replaced and put back in
    // TearDown; otherwise later tests in the same binary would look for their assets here.
    previousRoot = ax::AssetStore::root();
    ax::AssetStore::setRoot(AX_ASSETS_DIR);
    ax::AssetStore::clearCache();
    ax::GameObject* t = ax::AssetStore::loadTemplate(Game::MAIN_SCENE);
    // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
    // previous root comes back even when the scene does not load.
    ASSERT_NE(t, nullptr) << "the main scene does not load";
    scene = world.instantiate(t);
    gm = GameManager::Instance().get();
  }
  void TearDown() override {
    // The world is a member, so it and the scene are still alive while this runs; they are
    // destroyed with the fixture, after TearDown has returned.
    ax::AssetStore::drain();
    ax::AssetStore::setRoot(previousRoot);
  }
  std::string previousRoot;
  ax::World world;
  ax::GameObject* scene = nullptr;
  GameManager* gm = nullptr;
};

}  // namespace

TEST_F(MainSceneTest, TheServicesAreInTheSceneNotMadeOnDemand) {
  ASSERT_NE(gm, nullptr);
  // A non-null instance alone would not prove the point: a service created elsewhere would also
  // answer Instance(). Being a descendant of the scene root is what shows that it came with the
  // scene.
  EXPECT_TRUE(gm->gameObject()->transform()->isChildOf(scene->transform()));
  EXPECT_TRUE(UIManager::Instance()->transform()->isChildOf(scene->transform()));
  EXPECT_TRUE(AudioManager::Instance()->transform()->isChildOf(scene->transform()));
  EXPECT_TRUE(ParticleManager::Instance()->transform()->isChildOf(scene->transform()));
  EXPECT_TRUE(AdsManager::Instance()->transform()->isChildOf(scene->transform()));
}

TEST_F(MainSceneTest, TheSessionHasItsDesignerValues) {
  EXPECT_EQ(gm->woodNeeded, 70);
  EXPECT_FLOAT_EQ(gm->sizeIncreased, 0.05f);
  EXPECT_FLOAT_EQ(gm->height, 30);
  ASSERT_TRUE(gm->objectParent);
  // Holds because the world has not been stepped yet; the scene loads its first stage by itself
  // once frames run.
  EXPECT_EQ(gm->objectParent->childCount(), 0) << "the stage parent starts empty";
  ASSERT_TRUE(gm->skinPreview);
  ASSERT_TRUE(gm->skinPreviewHouse);
  EXPECT_NE(gm->skinPreview.get(), gm->skinPreviewHouse.get());
  ASSERT_NE(gm->silhouetteHouseMaterial, nullptr);
  EXPECT_EQ(gm->silhouetteHouseMaterial->kind, ax::MaterialKind::Outline);
  ASSERT_NE(gm->lowMesh, nullptr);
  EXPECT_TRUE(gm->lowMesh->valid());
  // A box is 6 faces of 2 triangles, 12 in all, so a placeholder cube fails here.
  EXPECT_GT(gm->lowMesh->triangleCount(), 12u) << "a shaped body, more than a box";
  ax::Vec3 body = gm->lowMesh->bounds().size();
  EXPECT_GT(body.y, body.z) << "a torso stands taller than it is deep";
  EXPECT_GT(body.x, body.z) << "and is broader than it is deep";
  // The bystanders are built around it: the body each of them shows is this very mesh.
  for (int look = 1; look <= 4; ++look) {
    ax::GameObject* t = ax::AssetStore::loadTemplate("Prefabs/Characters/Bystander_" + std::to_string(look));
    ASSERT_NE(t, nullptr) << look;
    auto* first = t->getComponentInChildren<ax::MeshRenderer>(true);
    ASSERT_NE(first, nullptr) << look;
    // Compares pointers, so the template and the manager must refer to one shared mesh object; a
    // copy with the same geometry would fail. The template is read directly and never
    // instantiated.
    EXPECT_EQ(first->mesh, gm->lowMesh) << "bystander look " << look;
  }
}

TEST_F(MainSceneTest, FourLightingBandsFromMorningToNight) {
  // These are fatal because the loops below index bands 0 to 3 directly; more than four entries
  // are accepted.
  ASSERT_GE(gm->lightingColor.size(), 4u);
  ASSERT_GE(gm->fogColor.size(), 4u);
  ASSERT_GE(gm->skybox.size(), 4u);
  for (int b = 0; b < 4; ++b) {
    ASSERT_NE(gm->skybox[b], nullptr) << "band " << b;
    EXPECT_EQ(gm->skybox[b]->kind, ax::MaterialKind::Skybox) << "band " << b;
  }
  // Noon is the brightest and bluest sky, sunset the reddest fog, night the darkest of all.
  const int morning = 0, noon = 1, sunset = 2, night = 3;
  for (int b : {morning, noon, sunset}) {
    EXPECT_LT(luminance(gm->lightingColor[night]), luminance(gm->lightingColor[b])) << "band " << b;
    EXPECT_LT(luminance(gm->fogColor[night]), luminance(gm->fogColor[b])) << "band " << b;
    EXPECT_LT(luminance(gm->skybox[night]->skyTop), luminance(gm->skybox[b]->skyTop)) << "band " << b;
  }
  EXPECT_GT(gm->skybox[noon]->skyTop.b, gm->skybox[noon]->skyTop.r);
  ax::Color dusk = gm->fogColor[sunset];
  EXPECT_GT(dusk.r, dusk.b);
  // Compares red minus blue instead of red alone, so a fog that is merely brighter does not pass
  // as redder. For example (0.9, 0.5, 0.4) gives 0.5, while the equally red (0.9, 0.9, 0.85) gives
  // only 0.05.
  EXPECT_GT(dusk.r - dusk.b, gm->fogColor[morning].r - gm->fogColor[morning].b) << "sunset is redder than morning";
}

TEST_F(MainSceneTest, TheCameraCarriesTheFollowAndStartsAtTheTrack) {
  ASSERT_TRUE(gm->cam);
  ASSERT_TRUE(gm->camMove);
  EXPECT_EQ(gm->cam->gameObject(), gm->camMove->gameObject());
  EXPECT_EQ(ax::Camera::main(), gm->cam.get());
  ax::Vec3 p = gm->cam->transform()->position();
  // An exact comparison works because no frame has run, so the follower has had no chance to move
  // the camera.
  EXPECT_EQ(p, (ax::Vec3{0, 11.56f, -100}));
  EXPECT_GT(gm->cam->transform()->forward().z, 0.5f) << "it looks down the track";
  EXPECT_LT(gm->cam->transform()->forward().y, 0.0f) << "and down at it";
  EXPECT_NE(world.findObjectOfType<ax::Light>(), nullptr);
}

TEST_F(MainSceneTest, EveryStageBuildsBindsItsRunnerAndShowsTheNextHouse) {
  ax::LogCapture logs;
  // The scene boots by itself (its first stage load included); the rebuilds come after it.
  ASSERT_TRUE(world.runUntil([] { return UIManager::Instance()->isFinishLoading; }, 600));
  for (int level = 1; level <= 20; ++level) {
    gm->SetLevel(level);
    // LoadLevel is a task that advances as the world is stepped, so the test keeps the handle and
    // runs the world until it stops. The level must be set before the task starts.
    ax::TaskHandle load = gm->startTask(gm->LoadLevel(false));
    ASSERT_TRUE(world.runUntil([&] { return !load.running(); }, 30)) << "level " << level;
    LevelController* lc = gm->LevelController();
    ASSERT_NE(lc, nullptr) << "level " << level;
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" check, and whatever follows the number in the name is accepted.
    EXPECT_EQ(gm->environment->name().rfind("Stage" + std::to_string(level), 0), 0u) << gm->environment->name();
    ASSERT_NE(gm->Player(), nullptr) << "level " << level;
    ASSERT_TRUE(lc->finish) << "level " << level;
    EXPECT_GT(lc->finish->position().z, gm->Player()->position().z + 20) << "a track to run, level " << level;
    // Progress is measured from z = 0, not from where the runner starts: a runner at 25 with the
    // finish at 100 would give 0.25.
    EXPECT_EQ(gm->FillBar(), gm->Player()->position().z / lc->finish->position().z);
    ASSERT_TRUE(gm->silhouetteHouse) << "level " << level;
    auto* outline = gm->silhouetteHouse->getComponentInChildren<ax::MeshRenderer>();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->material, gm->silhouetteHouseMaterial);
    // Each load must have removed the previous pair by the time it ends; if it did not, the second
    // level would already show 4 children.
    EXPECT_EQ(gm->objectParent->childCount(), 2) << "the stage and the outline, nothing left over";
  }
  EXPECT_EQ(logs.count(ax::LogLevel::Error), 0u)
      << (logs.texts(ax::LogLevel::Error).empty() ? std::string() : logs.texts(ax::LogLevel::Error)[0]);
}

// The shop's and the collection's turning models stand on a layer of their own, which only their
// cameras draw, each into the texture its panel shows; the main camera leaves them out.
TEST_F(MainSceneTest, ThePreviewsAreDrawnByTheirOwnCamerasIntoTheirPanelsTexturesOnly) {
  ax::Camera* main = gm->cam.get();
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(main->drawsLayer(Layers::PREVIEW));
  for (int layer : {0, Layers::PLAYER, Layers::OBSTACLE, Layers::TREE, Layers::CHARACTER, Layers::AXE})
    EXPECT_TRUE(main->drawsLayer(layer)) << "layer " << layer;
  struct Preview {
    SkinPreview* model;
    ax::Camera* camera;
    const char* texture;
    size_t models;
  } previews[] = {{gm->skinPreview.get(), gm->skinPreviewCamera.get(), "Textures/Previews/Skin", 5},
                  {gm->skinPreviewHouse.get(), gm->housePreviewCamera.get(), "Textures/Previews/House", 8}};
  for (const Preview& p : previews) {
    SCOPED_TRACE(p.texture);
    ASSERT_NE(p.model, nullptr);
    ASSERT_NE(p.camera, nullptr);
    EXPECT_EQ(p.model->skins.size(), p.models);
    // Pointer equality again: the camera must draw into the same texture object that the store
    // hands out for this path.
    EXPECT_EQ(p.camera->targetTexture, ax::AssetStore::load<ax::RenderTexture>(p.texture));
    EXPECT_EQ(p.camera->cullingMask, Layers::PREVIEW_MASK);
    EXPECT_FALSE(p.camera->enabled()) << "drawn only while its panel is up";
    EXPECT_FALSE(p.model->transform()->isChildOf(p.camera->transform()));
    EXPECT_FALSE(p.camera->transform()->isChildOf(p.model->transform())) << "the camera does not turn with it";
    auto renderers = p.model->gameObject()->getComponentsInChildren<ax::MeshRenderer>(true);
    ASSERT_FALSE(renderers.empty());
    // Cameras choose what to draw by the layer of each object, so one hat or roof left on another
    // layer would be missing from the preview and could turn up in the main view.
    for (ax::MeshRenderer* r : renderers)
      EXPECT_EQ(r->gameObject()->layer(), Layers::PREVIEW) << r->gameObject()->name();
    // The camera looks at the model from a few metres.
    ax::Vec3 to = p.model->transform()->position() - p.camera->transform()->position();
    // The dot product of two unit vectors is the cosine of the angle between them, so 0.9 allows
    // the model to be about 26 degrees off the camera's axis.
    EXPECT_GT(ax::dot(ax::normalize(to), p.camera->transform()->forward()), 0.9f);
    EXPECT_LT(ax::length(to), p.camera->farClipPlane);
  }
}

// The shop's preview shows every outfit whole, hats and all: the camera frames each outfit it
// shows, so the top hat and the wizard's hat stay inside the picture, with room, however the
// model turns and moves, and a bare head fills the picture as well.
TEST_F(MainSceneTest, TheSkinPreviewFramesEveryOutfitWhole) {
  SkinPreview* model = gm->skinPreview.get();
  ax::Camera* camera = gm->skinPreviewCamera.get();
  ASSERT_TRUE(model && camera && camera->targetTexture);
  const float w = float(camera->targetTexture->width()), h = float(camera->targetTexture->height());
  world.frame(1.0f / 60.0f);
  for (int skin = 0; skin <= 5; ++skin) {
    SCOPED_TRACE("outfit " + std::to_string(skin));
    model->SetSkin(skin);
    // The extremes start at the opposite edges so that the first corner replaces them. If nothing
    // were visible, top would stay 0 and fail the 0.85 check below.
    float top = 0, bottom = h, left = w, right = 0;
    // 120 frames of a sixtieth are two seconds of turning and moving, and the extremes are
    // gathered over all of them.
    for (int f = 0; f < 120; ++f) {
      world.frame(1.0f / 60.0f);
      for (ax::MeshRenderer* r : model->gameObject()->getComponentsInChildren<ax::MeshRenderer>()) {
        if (!r->gameObject()->activeInHierarchy()) continue;
        ax::Bounds b = r->worldBounds();
        for (int c = 0; c < 8; ++c) {
          // The three bits of c pick max or min for x, y and z, so 0 to 7 visits all eight
          // corners: c = 5 (binary 101) is max x, min y, max z. The box encloses the mesh, so the
          // measured extent is never smaller than what is drawn.
          ax::Vec3 corner{c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y, c & 4 ? b.max.z : b.min.z};
          // Where the corner lands in the preview's texture, in its pixels from the bottom-left.
          ax::Vec3 ndc = (camera->projectionMatrix() * camera->viewMatrix()).transformPoint(corner);
          // Maps the range -1 to 1 onto 0 to the texture's size: y = 0.8 lands at 0.9 of the
          // height.
          ax::Vec3 p{(ndc.x + 1) * 0.5f * w, (ndc.y + 1) * 0.5f * h, 0};
          top = std::max(top, p.y);
          bottom = std::min(bottom, p.y);
          left = std::min(left, p.x);
          right = std::max(right, p.x);
        }
      }
    }
    // Together with the lower limits below this forms a band. In a texture 512 pixels high, the
    // highest point must fall between 435.2 and 486.4, and the lowest between 10.24 and 102.4.
    EXPECT_LT(top, h * 0.95f) << "the top of the outfit (hat) is cut off";
    EXPECT_GT(bottom, h * 0.02f) << "the feet are cut off";
    EXPECT_GT(left, 0.0f);
    EXPECT_LT(right, w);
    EXPECT_GT(top, h * 0.85f) << "framed for this outfit: he fills the picture";
    EXPECT_LT(bottom, h * 0.2f);
  }
}
