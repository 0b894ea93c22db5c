// Particles drawn through the renderer on the offscreen driver.
#include <gtest/gtest.h>

#include "engine/render/particle_system.h"
#include "engine/scene/world.h"
#include "tests/engine/render/render_fixture.h"

namespace ax {
namespace {

using test::colorNear;

constexpr Color kBackground{0.1f, 0.2f, 0.9f};

class ParticleDrawTest : public test::RenderFixture {
 protected:
  // One big still particle in front of the camera.
  ParticleSystem* emitter(Color color) {
    GameObject* go = world.createObject("Emitter");
    go->setActive(false);
    go->transform()->setPosition({0, 0, 6});
    auto* ps = go->addComponent<ParticleSystem>();
    ps->burstCount = 1;
    ps->startSpeed = {0, 0};
    ps->startSize = {2.5f, 2.5f};
    ps->lifetime = {10, 10};
    ps->startColor = color;
    ps->endColor = color;
    go->setActive(true);
    return ps;
  }
  Image render(ParticleSystem* ps, const DirectionalLight* light = nullptr) {
    RenderSettings settings;
    settings.fog = false;
    settings.background = kBackground;
    settings.ambientLight = {0.2f, 0.2f, 0.2f, 1};
    renderer->beginFrame();
    renderer->setRenderSettings(settings);
    if (light) renderer->setLight(*light);
    else renderer->clearLight();
    CameraView cam;
    cam.position = {0, 0, 0};
    renderer->setCamera(cam);
    if (ps) ps->draw(*renderer);
    renderer->endFrame();
    return renderer->readPixels();
  }

  World world;
};

TEST_F(ParticleDrawTest, AParticleIsDrawnInItsColourWhereItIs) {
  ParticleSystem* ps = emitter({1, 0, 0, 1});
  Image img = render(ps);
  EXPECT_TRUE(colorNear(img.sample(0.5f, 0.5f), {1, 0, 0}, 3));
  EXPECT_TRUE(colorNear(img.sample(0.5f, 0.05f), kBackground, 3)) << "nothing drawn far from it";

  ps->transform()->setPosition({0, 0, -6});  // local particles move along behind the camera
  img = render(ps);
  EXPECT_TRUE(colorNear(img.sample(0.5f, 0.5f), kBackground, 3));
}

TEST_F(ParticleDrawTest, SeeThroughParticlesBlendAndDeadOnesVanish) {
  ParticleSystem* ps = emitter({1, 0, 0, 0.5f});
  Image img = render(ps);
  Color expected = lerp(kBackground, Color{1, 0, 0}, 0.5f);
  EXPECT_TRUE(colorNear(img.sample(0.5f, 0.5f), expected, 6));

  ps->clear();
  img = render(ps);
  EXPECT_TRUE(colorNear(img.sample(0.5f, 0.5f), kBackground, 3));
}

TEST_F(ParticleDrawTest, LitPiecesShowTheirOutsideFaces) {
  // A light shining away from the camera lights only the faces turned towards it: seeing the
  // inside of a piece (a winding fault) would leave it at the ambient level.
  ParticleSystem* ps = emitter({1, 1, 1, 1});
  ps->lit = true;
  DirectionalLight light;
  light.direction = {0, 0, 1};
  light.intensity = 0.75f;
  for (ParticleLook look : {ParticleLook::Cube, ParticleLook::Diamond}) {
    ps->look = look;
    ps->clear();
    ps->emit(1);
    Image img = render(ps, &light);
    EXPECT_GT(img.sample(0.5f, 0.5f).r, 0.5f) << "look " << static_cast<int>(look);
  }
}

}  // namespace
}  // namespace ax
