// Soft shadows: how a caster's placement becomes a blob, and how the blob
// looks on the ground from a camera straight above.
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/render/shadow_caster.h"
#include "engine/scene/world.h"
#include "tests/engine/render/render_fixture.h"

namespace ax {
namespace {

using test::colorNear;

constexpr Color kGround{0.8f, 0.8f, 0.8f};
constexpr Color kWater{0.2f, 0.4f, 0.9f};

// Looking straight down on a lit ground at y = 0 on the left (x < 0) and
// water 3 units lower on the right, +z up the picture.
class ShadowTest : public test::RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    if (HasFatalFailure()) return;
    settings.fog = false;
    settings.background = Color::black();
    settings.ambientLight = Color(0.4f, 0.4f, 0.4f);
    sun.direction = Vec3{0, -1, 0};
    sun.intensity = 0.6f;
    sun.color = Color::white();
    camera.position = {0, 12, 0};
    camera.rotation = Quat::euler(90, 0, 0);
    camera.fieldOfView = 60;
  }

  Image render(const std::vector<ShadowBlob>& blobs, bool withBox = false) {
    renderer->beginFrame();
    renderer->setRenderSettings(settings);
    renderer->setLight(sun);
    renderer->setCamera(camera);
    renderer->drawMesh(plane, *ground, Mat4::trs({-5, 0, 0}, {}, Vec3::one()));
    renderer->drawMesh(plane, *water, Mat4::trs({5, -3, 0}, {}, Vec3::one()));
    if (withBox) renderer->drawMesh(box, *ground, Mat4::trs({-1.5f, 1, 0}, {}, Vec3::one()));
    for (const ShadowBlob& b : blobs) renderer->drawShadow(b);
    renderer->endFrame();
    return renderer->readPixels();
  }

  // The picture's colour over a world point on the ground plane.
  Color at(const Image& img, Vec3 p, float y = 0) {
    Mat4 vp = Mat4::perspective(camera.fieldOfView, renderer->aspect(), 0.3f, 1000) *
              viewMatrix(camera.position, camera.rotation);
    Vec3 ndc = vp.transformPoint({p.x, y, p.z});
    return img.sample((ndc.x + 1) / 2, (1 - ndc.y) / 2);
  }

  RenderSettings settings;
  DirectionalLight sun;
  CameraView camera;
  Mesh plane = Mesh::plane(10, 30, 1);
  Mesh box = Mesh::box({1, 2, 1});
  std::shared_ptr<Material> ground = Material::lit(kGround);
  std::shared_ptr<Material> water = Material::lit(kWater);
};

TEST_F(ShadowTest, ABlobDarkensTheGroundItLiesOnAndNothingBelowOrAboveIt) {
  ShadowBlob b;
  b.ground = {-0.5f, 0, 0};
  b.radii = {2, 2};
  b.opacity = 0.8f;
  Image open = render({}, true);
  Image shaded = render({b}, true);
  EXPECT_EQ(renderer->lastFrameStats().shadowsDrawn, 1);

  // In the middle the ground gets the ambient alone: 0.4 of its light, reached at 0.8 opacity.
  Color lit = at(open, b.ground), dark = at(shaded, b.ground);
  EXPECT_NEAR(dark.r / lit.r, 1 - 0.8f * (1 - 0.4f), 0.03f);
  // A dark core, then softly lighter: three quarters out it is lighter, and past the rim it is gone.
  EXPECT_NEAR(at(shaded, {-0.5f, 0, 0.6f}).r, dark.r, 0.02f) << "still the core";
  Color rim = at(shaded, {-0.5f, 0, 1.5f});
  EXPECT_GT(rim.r, dark.r + 0.05f);
  EXPECT_LT(rim.r, at(open, {-0.5f, 0, 1.5f}).r - 0.02f);
  EXPECT_TRUE(colorNear(at(shaded, {-0.5f, 0, 2.2f}), at(open, {-0.5f, 0, 2.2f}), 1));
  // The water three units below, inside the blob's reach, keeps its colour.
  EXPECT_TRUE(colorNear(at(shaded, {0.8f, 0, 0}, -3), at(open, {0.8f, 0, 0}, -3), 1));
  // And the box standing in it is not painted over (its top, seen from above).
  EXPECT_TRUE(colorNear(at(shaded, {-1.5f, 0, 0}, 2), at(open, {-1.5f, 0, 0}, 2), 1));
}

TEST_F(ShadowTest, ATallCasterLeansItsShadowAwayFromTheLight) {
  sun.direction = normalize(Vec3{1, -1, 0});  // from the left
  ShadowBlob b;
  b.ground = {-3, 0, 0};
  b.radii = {0.6f, 0.6f};
  b.height = 4;
  b.opacity = 0.8f;
  Image img = render({b});
  // Half the height leans the middle by a quarter of it along the light: 1 unit to the right.
  float leeward = at(img, {-2, 0, 0}).r, windward = at(img, {-4, 0, 0}).r, foot = at(img, {-3, 0, 0}).r;
  EXPECT_LT(leeward, foot);
  EXPECT_GT(windward, foot);
  EXPECT_TRUE(colorNear(at(img, {-4, 0, 0}), at(render({}), {-4, 0, 0}), 1)) << "nothing on the light's side";
}

TEST(ShadowCaster, TheBlobFollowsThePlacementAndTheProbedGround) {
  World world;
  GameObject* floor = world.createObject("Floor");
  floor->setActive(false);
  floor->setLayer(3);
  floor->transform()->setPosition({0, -0.5f, 0});
  floor->addComponent<BoxCollider>()->size = {20, 1, 20};
  floor->setActive(true);

  GameObject* go = world.createObject("Caster");
  go->transform()->setPosition({2, 0, 3});
  go->transform()->setRotation(Quat::euler(0, 90, 0));
  go->transform()->setLocalScale({2, 1.5f, 3});
  auto* caster = go->addComponent<ShadowCaster>();
  caster->size = {0.5f, 0.25f};
  caster->height = 2;
  caster->opacity = 0.6f;
  caster->offset = {0, 0, 1};
  world.frame(0.05f);  // a physics step

  ShadowBlob b;
  ASSERT_TRUE(caster->blob(b));
  EXPECT_NEAR(b.radii.x, 1.0f, 1e-5f);
  EXPECT_NEAR(b.radii.y, 0.75f, 1e-5f);
  EXPECT_NEAR(b.height, 3.0f, 1e-5f);
  // Turned a quarter about the vertical: the object's x runs along world -z, its z along +x.
  EXPECT_NEAR(b.axis.x, 0, 1e-5f);
  EXPECT_NEAR(std::fabs(b.axis.z), 1, 1e-5f);
  EXPECT_NEAR(b.ground.x, 2 + 3, 1e-4f) << "the offset is in the object's own units";
  EXPECT_NEAR(b.ground.z, 3, 1e-4f);
  EXPECT_FLOAT_EQ(b.opacity, 0.6f);

  caster->probeGround = true;
  caster->probeDistance = 3;
  struct Case {
    const char* what;
    float height;
    int layers;
    bool found;
    float opacity;
  };
  const Case cases[] = {{"on the floor", 0, -1, true, 0.6f},
                        {"halfway up the probe", 1.5f, -1, true, 0.3f},
                        {"above the probe's reach", 3.5f, -1, false, 0},
                        {"the floor's layer left out", 0, ~(1 << 3), false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    go->transform()->setPosition({2, c.height, 3});
    caster->groundLayers = c.layers;
    ShadowBlob p;
    EXPECT_EQ(caster->blob(p), c.found);
    if (!c.found) continue;
    EXPECT_NEAR(p.ground.y, 0, 1e-3f) << "on the floor's top, however high the caster";
    EXPECT_NEAR(p.opacity, c.opacity, 1e-3f);
  }
}

}  // namespace
}  // namespace ax
