// Headless particle simulation: no window, no GL.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/particle_system.h"
#include "engine/scene/world.h"

using namespace ax;

namespace {

// Drives particle emitters in a bare world and checks counts, motion, colour and mesh against
// figures worked out by hand. Tests get their emitters from make, already active, then advance
// them either through the world (runFor, frame) or one at a time with simulate, and read the
// particles back. Randomly drawn values are checked against their ranges rather than exact
// numbers. GoogleTest builds a new fixture, and so a new world, for each test, while the time
// scale is set through a static call and has to be put back by hand.
class ParticleSim : public ::testing::Test {
 protected:
  World world;
  // An emitter configured before it comes to life (play on awake then emits the configured burst).
  template <class Setup>
  ParticleSystem* make(Setup setup, Vec3 position = {}, Quat rotation = {}) {
    GameObject* go = world.createObject("Emitter");
    go->setActive(false);
    go->transform()->setPosition(position);
    go->transform()->setRotation(rotation);
    auto* ps = go->addComponent<ParticleSystem>();
    // Set before setup runs, so a test may still choose another seed; a fixed one keeps the random
    // draws repeatable.
    ps->seed = 7;
    setup(*ps);
    go->setActive(true);
    return ps;
  }
  static float angleBetween(Vec3 a, Vec3 b) {
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN and
    // the comparison would fail.
    return std::acos(std::clamp(dot(normalize(a), normalize(b)), -1.0f, 1.0f)) * kRad2Deg;
  }
};

TEST_F(ParticleSim, PlayOnAwakeEmitsTheBurstAtOnceAndTheCapHolds) {
  ParticleSystem* ps = make([](ParticleSystem& p) { p.burstCount = 30; });
  EXPECT_EQ(ps->particleCount(), 30);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(ps->finished());

  ParticleSystem* quiet = make([](ParticleSystem& p) {
    p.burstCount = 30;
    p.playOnAwake = false;
  });
  EXPECT_EQ(quiet->particleCount(), 0);
  EXPECT_FALSE(quiet->finished()) << "never started is not finished";

  // Must exist before the capped emitter is made: its burst of 30 already overruns the cap of 10
  // on activation, and emit(5) overruns it again, yet one warning is expected in total.
  LogCapture logs;
  ParticleSystem* capped = make([](ParticleSystem& p) {
    p.burstCount = 30;
    p.maxParticles = 10;
  });
  EXPECT_EQ(capped->particleCount(), 10);
  capped->emit(5);
  EXPECT_EQ(capped->particleCount(), 10);
  EXPECT_EQ(logs.count(LogLevel::Warning), 1u) << "the cap is reported once";
}

TEST_F(ParticleSim, ParticlesLiveForTheirDrawnLifetimeThenTheSystemIsFinished) {
  ParticleSystem* ps = make([](ParticleSystem& p) {
    p.burstCount = 40;
    p.lifetime = {0.5f, 1.0f};
  });
  for (const Particle& p : ps->particles()) {
    EXPECT_GE(p.lifetime, 0.5f);
    EXPECT_LE(p.lifetime, 1.0f);
  }
  world.runFor(0.45f);
  EXPECT_EQ(ps->particleCount(), 40) << "nobody dies before the shortest lifetime";
  int last = ps->particleCount();
  bool fewer = false;
  // 36 frames of 1/60 s add 0.6 s, which passes the longest lifetime of 1 s, so the count must
  // have reached 0 by the end.
  for (int i = 0; i < 36; ++i) {  // 0.45 s .. 1.05 s
    world.frame(1 / 60.f);
    EXPECT_LE(ps->particleCount(), last);
    fewer = fewer || ps->particleCount() < last;
    last = ps->particleCount();
    // Strictly less: a particle has to be gone after the very step in which its age reaches its
    // lifetime.
    for (const Particle& p : ps->particles()) EXPECT_LT(p.age, p.lifetime);
  }
  EXPECT_TRUE(fewer);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->finished());
  EXPECT_FALSE(ps->isPlaying());

  ParticleSystem* instant = make([](ParticleSystem& p) { p.lifetime = {0, 0}; });
  world.frame(1 / 60.f);
  EXPECT_EQ(instant->particleCount(), 0) << "a lifetime of 0 ends at the first step";
  EXPECT_TRUE(instant->finished());
}

TEST_F(ParticleSim, GravityPullsWorldDownWhateverTheEmitterTurnsTo) {
  // The parameter hides the fixture's world inside this lambda; here it is only the flag for the
  // simulation space.
  auto setup = [](bool world) {
    return [world](ParticleSystem& p) {
      p.burstCount = 5;
      p.startSpeed = {0, 0};
      p.gravity = 10;
      p.lifetime = {5, 5};
      p.worldSpace = world;
    };
  };
  Vec3 at{1, 2, 3};
  // A quarter turn about z lays the emitter's up along the world's x axis, so gravity wrongly
  // applied in emitter axes would show up as sideways drift in the x checks.
  ParticleSystem* worldSim = make(setup(true), at, Quat::euler(0, 0, 90));
  ParticleSystem* localSim = make(setup(false), at, Quat::euler(0, 0, 90));
  std::vector<float> startY;
  for (const Particle& p : localSim->particles()) startY.push_back(localSim->worldPosition(p).y);
  for (int i = 0; i < 30; ++i) {
    worldSim->simulate(1 / 60.f);
    localSim->simulate(1 / 60.f);
  }
  // 30 steps of 1/60 s make 0.5 s, so the fall is 0.5 * 10 * 0.25 = 1.25. Moving by only the old
  // or only the new velocity in each step would give about 1.208 or 1.292, well outside the 1e-3
  // tolerance.
  float t = 0.5f, fall = 0.5f * 10 * t * t;
  for (const Particle& p : worldSim->particles()) {
    EXPECT_NEAR(p.position.y, at.y - fall, 1e-3f);
    EXPECT_NEAR(p.velocity.y, -10 * t, 1e-3f);
    EXPECT_NEAR(p.position.x, at.x, 1e-4f);
  }
  // Pairing by index with startY works because no particle dies in 0.5 s of a 5 s lifetime.
  for (size_t i = 0; i < localSim->particles().size(); ++i) {
    Vec3 w = localSim->worldPosition(localSim->particles()[i]);
    EXPECT_NEAR(w.y, startY[i] - fall, 1e-3f) << "down is the world's, not the turned emitter's";
    EXPECT_NEAR(w.x, at.x, 1e-3f);
  }
}

TEST_F(ParticleSim, ShapesAimAlongTheEmittersUpAtSpeedsInRange) {
  Quat tilt = Quat::euler(40, 0, 0);
  ParticleSystem* cone = make(
      [](ParticleSystem& p) {
        p.burstCount = 200;
        p.shape = ParticleShape::Cone;
        p.angle = 20;
        p.startSpeed = {2, 4};
        p.worldSpace = true;
      },
      {}, tilt);
  Vec3 up = tilt * Vec3::up();
  for (const Particle& p : cone->particles()) {
    // The extra 0.01 degree absorbs float error for directions on the cone's rim.
    EXPECT_LE(angleBetween(p.velocity, up), 20.01f);
    EXPECT_GE(length(p.velocity), 2 - 1e-4f);
    EXPECT_LE(length(p.velocity), 4 + 1e-4f);
  }

  ParticleSystem* ring = make([](ParticleSystem& p) {
    p.burstCount = 50;
    p.shape = ParticleShape::Circle;
    p.radius = 1.5f;
  });
  for (const Particle& p : ring->particles()) {
    EXPECT_NEAR(p.velocity.y, 0, 1e-5f) << "a wave runs along the ground";
    EXPECT_NEAR(length(p.position), 1.5f, 1e-4f);
    // The emitter sits unturned at the origin, so a particle's position is also its outward
    // direction.
    EXPECT_GT(dot(p.velocity, p.position), 0) << "outwards";
  }

  ParticleSystem* dome = make([](ParticleSystem& p) {
    p.burstCount = 100;
    p.shape = ParticleShape::Hemisphere;
  });
  for (const Particle& p : dome->particles()) EXPECT_GE(p.velocity.y, 0);
}

TEST_F(ParticleSim, SimulationRunsOnScaledTime) {
  ParticleSystem* ps = make([](ParticleSystem& p) {
    p.burstCount = 10;
    p.lifetime = {0.5f, 0.5f};
  });
  Time::setTimeScale(0);
  world.runFor(2);
  EXPECT_EQ(ps->particleCount(), 10) << "a stopped clock stops the particles";
  EXPECT_EQ(ps->particles()[0].age, 0);
  Time::setTimeScale(0.5f);
  world.runFor(0.9f);
  EXPECT_EQ(ps->particleCount(), 10) << "0.45 s of game time so far";
  // Adds 0.1 s of game time, 0.55 s in all, which passes the 0.5 s lifetime.
  world.runFor(0.2f);
  EXPECT_EQ(ps->particleCount(), 0);
  // The scale outlives this test, so leaving it at 0.5 would slow later ones in the same process.
  // The checks above are EXPECTs, which don't return early and skip this line.
  Time::setTimeScale(1);
}

TEST_F(ParticleSim, StreamAndLoopEmitOnSchedule) {
  ParticleSystem* stream = make([](ParticleSystem& p) {
    p.burstCount = 0;
    p.emissionRate = 50;
    p.duration = 1;
    p.lifetime = {10, 10};
  });
  world.runFor(0.5f);
  EXPECT_NEAR(stream->particleCount(), 25, 1);
  // 1.5 s have passed but emission ends at 1 s, so 50 particles, not 75; with 10 s lifetimes none
  // has died.
  world.runFor(1);
  EXPECT_NEAR(stream->particleCount(), 50, 1);
  EXPECT_FALSE(stream->isEmitting());

  ParticleSystem* looped = make([](ParticleSystem& p) {
    p.burstCount = 5;
    p.duration = 0.5f;
    p.loop = true;
    p.lifetime = {10, 10};
  });
  // Steps of 0.4 s don't line up with the 0.5 s loop: the later bursts fall inside the second,
  // third and fourth steps, giving 4 * 5 = 20.
  for (int i = 0; i < 4; ++i) looped->simulate(0.4f);  // bursts at 0, 0.5, 1.0 and 1.5 s
  EXPECT_EQ(looped->particleCount(), 20);
  looped->stop();
  // Still looping, this would cross 2.0, 2.5, 3.0 and 3.5 s; the oldest particles reach 3.6 s of
  // their 10.
  looped->simulate(2);
  EXPECT_EQ(looped->particleCount(), 20) << "stopped: no more bursts, the live ones stay";
}

TEST_F(ParticleSim, ColourAndSizeFollowTheParticlesAge) {
  ParticleSystem* ps = make([](ParticleSystem& p) {
    p.burstCount = 3;
    p.lifetime = {2, 2};
    p.startColor = {1, 0, 0, 1};
    p.endColor = {0, 0, 1, 0};
    // Both entries are grey, so the red channel alone gives the tint factor for all three colour
    // channels.
    p.palette = {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}};
    p.startSize = {0.2f, 0.2f};
    p.endSize = 3;
  });
  ps->simulate(1);
  for (const Particle& p : ps->particles()) {
    Color c = ps->colorOf(p);
    float k = p.tint.r;
    EXPECT_TRUE(k == 1 || k == 0.5f) << "tinted by a palette entry";
    EXPECT_NEAR(c.r, 0.5f * k, 1e-5f);
    EXPECT_NEAR(c.b, 0.5f * k, 1e-5f);
    EXPECT_NEAR(c.a, 0.5f, 1e-5f);
    // endSize multiplies the start size: halfway through life the factor is (1 + 3) / 2 = 2, and
    // 0.2 * 2 = 0.4.
    EXPECT_NEAR(ps->sizeOf(p), 0.4f, 1e-5f);
  }
}

TEST_F(ParticleSim, WorldSpaceParticlesStayBehindLocalOnesFollow) {
  auto setup = [](bool world) {
    return [world](ParticleSystem& p) {
      p.burstCount = 4;
      p.startSpeed = {0, 0};
      p.lifetime = {5, 5};
      p.worldSpace = world;
    };
  };
  ParticleSystem* stays = make(setup(true));
  ParticleSystem* follows = make(setup(false));
  // Moved only after the bursts went out on activation, so the particles already exist at z = 0.
  stays->transform()->setPosition({0, 0, 10});
  follows->transform()->setPosition({0, 0, 10});
  world.frame(1 / 60.f);
  for (const Particle& p : stays->particles()) EXPECT_NEAR(stays->worldPosition(p).z, 0, 1e-5f);
  for (const Particle& p : follows->particles()) EXPECT_NEAR(follows->worldPosition(p).z, 10, 1e-5f);
}

TEST_F(ParticleSim, TheMeshHasOneOutwardFacingPiecePerParticle) {
  for (ParticleLook look : {ParticleLook::Cube, ParticleLook::Diamond}) {
    ParticleSystem* ps = make([look](ParticleSystem& p) {
      p.burstCount = 6;
      p.look = look;
      p.startColor = {0, 1, 0, 1};
      p.endColor = {0, 1, 0, 1};
    });
    const Mesh& m = ps->buildMesh();
    // Both looks use 24 vertices: a cube has 6 faces of 4 corners, a diamond 8 triangles of 3.
    // These are ASSERTs because the loop below indexes by them.
    ASSERT_EQ(m.vertexCount(), 24u * 6);
    ASSERT_TRUE(m.valid());
    ASSERT_TRUE(m.hasColors());
    ASSERT_TRUE(m.hasNormals());
    size_t triangles = look == ParticleLook::Cube ? 12 : 8;
    ASSERT_EQ(m.triangleCount(), triangles * 6);
    const auto& v = m.vertices();
    const auto& t = m.triangles();
    for (size_t i = 0; i < t.size(); i += 3) {
      // Vertices lie in blocks of 24 in particle order, so index 50 belongs to particle 50 / 24 =
      // 2.
      const Particle& owner = ps->particles()[t[i] / 24];
      Vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
      Vec3 mid = (a + b + c) / 3.0f;
      EXPECT_GT(dot(cross(b - a, c - a), mid - owner.position), 0) << "front faces look outwards";
    }
    EXPECT_EQ(m.colors()[0], (Color{0, 1, 0, 1}));
    ps->clear();
    EXPECT_EQ(ps->buildMesh().vertexCount(), 0u);
  }
}

}  // namespace
