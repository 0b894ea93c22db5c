// The monsters and the bystanders on a flat track with the real runner and their real
// templates: whom they see, how they move, what their contacts and strikes cost him, and the
// sounds and effects of the big monster's animation events.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/shadow_caster.h"
#include "game/av/AudioManager.h"
#include "game/core/Layers.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/FieldOfView.h"
#include "game/gameplay/NPC.h"
#include "game/gameplay/StompSound.h"
#include "tests/game/gameplay/runner_fixture.h"

using namespace ax;

namespace {

const std::string kSmall = "Prefabs/Characters/SmallMonster";
const std::string kBig = "Prefabs/Characters/BigMonster";
const std::string kBystander = "Prefabs/Characters/Bystander_1";

// Adds what the characters need to the runner fixture: silent but counted audio, the shared low
// body mesh and a stage. The helpers place a character and read back its sounds, loose effects and
// current animation.
class CharacterTest : public axtest::RunnerTest {
 protected:
  void SetUp() override {
    RunnerTest::SetUp();
    Audio::open(true);  // silent, but every play is counted
    AudioManager* am = AudioManager::Instance().get();
    TaskHandle load = am->startTask(am->Preload());
    // The preload is a task and advances only with frames, so they are run here until it ends.
    // Tests then start with the loading behind them.
    ASSERT_TRUE(world.runUntil([&] { return !load.running(); }, 2000));
    gm->lowMesh = AssetStore::load<Mesh>("Meshes/Characters/BystanderLow");
    ASSERT_NE(gm->lowMesh, nullptr);
    buildStage(60, 80);
    // Comes last, so that a test counts only the plays it causes itself.
    Audio::resetPlays();
  }
  void TearDown() override {
    Audio::close();
    RunnerTest::TearDown();
  }

  /// A character of the stage, standing on the track at (x, z) and facing the runner.
  GameObject* place(const std::string& tpl, float x, float z) {
    GameObject* t = AssetStore::loadTemplate(tpl);
    EXPECT_NE(t, nullptr) << tpl;
    // The height of 0.5 is the top of the track, and the half turn about y points the character
    // back down the track, against the runner's direction.
    GameObject* g = world.instantiate(t, {x, 0.5f, z}, Quat::euler(0, 180, 0), stage->transform());
    world.frame(kFrame);  // its start-up
    return g;
  }
  int plays(const std::string& clip) const {
    int n = 0;
    // A true comparison converts to 1, so the sum is the number of plays of this clip.
    for (const AudioPlay& p : Audio::recentPlays()) n += p.clip == clip;
    return n;
  }
  /// Effects standing loose in the world, by name.
  std::vector<Transform*> loose(const std::string& name) const {
    std::vector<Transform*> out;
    // Only roots are searched, so an effect parented to a character does not count as loose.
    // Objects already marked for destruction are left out, so an expired effect counts as gone.
    for (Transform* r : world.roots())
      if (r->gameObject()->name() == name && !r->gameObject()->pendingDestroy()) out.push_back(r);
    return out;
  }
  static std::string playing(GameObject* g) { return g->getComponent<Animator>()->currentState(); }
  // Finding the prefix at position 0 means the name starts with it. The dance is drawn at random,
  // so a test can ask only for any of the Dance_Idle_0 states, not for a certain one.
  static bool dancing(GameObject* g) { return playing(g).rfind("Dance_Idle_0", 0) == 0; }
  Vec3 runnerAt() const { return runner->transform()->position(); }
};

TEST_F(CharacterTest, ASmallMonsterAheadSeesHimRushesAtHimAndBurstsForFiveWood) {
  runner->totalWood = 20;
  GameObject* imp = place(kSmall, 0, 14);
  // The monster is destroyed when it bursts. This Ref turns empty then, while imp would dangle, so
  // alive has to be checked before imp is used.
  Ref<GameObject> alive(imp);
  auto* monster = imp->getComponent<Enemy>();
  EXPECT_EQ(imp->transform()->localScale(), (Vec3{1.5f, 1.5f, 1.5f}));
  world.frame(kFrame);
  EXPECT_TRUE(dancing(imp)) << "it dances while it waits, not " << playing(imp);

  play();
  ASSERT_TRUE(world.runUntil([&] { return monster->fov->isOnPov; }, 120));
  // Measured between the two positions, with 0.6 of slack on top of the view radius of 5.5.
  EXPECT_LE(distance(imp->transform()->position(), runnerAt()), 5.5f + 0.6f) << "seen from its view radius";
  // It runs straight at him, the same distance every frame, until it touches him.
  std::vector<float> steps;
  Vec3 last = imp->transform()->position();
  while (alive && steps.size() < 180) {
    world.frame(kFrame);
    // The frame just run may have destroyed the monster, so this check has to come before its
    // transform is read.
    if (!alive) break;
    Vec3 now = imp->transform()->position();
    // Only frames that end in Run are recorded, but last moves on in every frame, so a recorded
    // step never spans more than one.
    if (monster->animState == Enemy::AnimationState::Run) steps.push_back(distance(now, last));
    last = now;
  }
  ASSERT_FALSE(alive) << "it burst on him";
  ASSERT_GT(steps.size(), 5u);
  // Starts at 1 to leave out the first recorded step, since the change to Run may fall within that
  // frame.
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i], 0.08f, 1e-3f) << "frame " << i;
  EXPECT_EQ(runner->totalWood, 15);
  world.runFor(0.2f);
  EXPECT_EQ(loose("Enemy_Explode").size(), 1u);
  EXPECT_TRUE(runner->transform()->find("HitText")) << "the 5 floats over him";
}

// The flag picks both the set-up and the expected outcome. The open case uses the same distance as
// the hidden one, so it proves that the rock, not the range, keeps the runner unseen.
struct HideCase {
  const char* what;
  bool rock;
};

class HideTest : public CharacterTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(HideTest, ARockBetweenThemHidesTheRunnerFromTheMonster) {
  runner->totalWood = 10;  // he stands: the session is not in play
  if (GetParam().rock) {
    GameObject* rock = world.instantiate(AssetStore::loadTemplate("Prefabs/Props/Rock"), stage->transform());
    rock->transform()->setPosition({0, 0.5f, 2.5f});
  }
  GameObject* imp = place(kSmall, 0, 4.5f);
  Ref<GameObject> alive(imp);
  Vec3 home = imp->transform()->position();
  seconds(2);
  if (GetParam().rock) {
    ASSERT_TRUE(alive);
    EXPECT_FALSE(imp->getComponent<Enemy>()->fov->isOnPov);
    // An exact comparison is right here: home was read after the start-up frame, and a monster
    // that sees nobody must not shift at all.
    EXPECT_EQ(imp->transform()->position(), home) << "it never moved";
    EXPECT_TRUE(dancing(imp)) << playing(imp);
    EXPECT_EQ(runner->totalWood, 10);
  } else {
    EXPECT_FALSE(alive) << "it came for him even though the run has not started";
    EXPECT_EQ(runner->totalWood, 5);
  }
}

// The text in what becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HideTest,
                         ::testing::Values(HideCase{"InTheOpen", false}, HideCase{"BehindARock", true}),
                         [](const auto& i) { return std::string(i.param.what); });

TEST_F(CharacterTest, ASmallMonsterThatHasChasedHimNoLongerDancesWhenItLosesSight) {
  GameObject* imp = place(kSmall, 0, 5);
  auto* monster = imp->getComponent<Enemy>();
  ASSERT_TRUE(world.runUntil([&] { return monster->animState == Enemy::AnimationState::Run; }, 60));
  // The chase has cleared this flag. When the monster falls back to its idle state below, it
  // therefore plays Idle and not one of the dances.
  EXPECT_FALSE(monster->isDance);
  // He vanishes from its sight: the next scan sees nobody.
  runner->getComponent<CapsuleCollider>()->setEnabled(false);
  // Sight is lost only at the next scan, not at the moment the collider goes off, so the change
  // gets up to 60 frames.
  ASSERT_TRUE(world.runUntil([&] { return monster->animState == Enemy::AnimationState::Idle; }, 60));
  EXPECT_EQ(playing(imp), "Idle");
  Vec3 stood = imp->transform()->position();
  seconds(1);
  EXPECT_EQ(imp->transform()->position(), stood) << "it waits where it lost him";
  EXPECT_EQ(playing(imp), "Idle");
}

TEST_F(CharacterTest, ABigMonsterRoarsStandsThenChasesAndStrikesForTenEveryTime) {
  // The session is not put in play, so the runner stands still and the monster alone closes the
  // distance. With 30 wood he survives the two strikes checked below and keeps 10.
  runner->totalWood = 30;
  // 4.5 units is inside its view but beyond its reach of 3, so it has to roar and chase before it
  // can strike.
  GameObject* brute = place(kBig, 0, 4.5f);
  auto* monster = brute->getComponent<Enemy>();
  GameObject* roar = brute->transform()->find("Roar")->gameObject();
  EXPECT_EQ(monster->speed, Enemy::BIG_SPEED);
  EXPECT_EQ(brute->getComponent<Animator>()->getFloat("RunningSpeed"), monster->animSpeed);
  EXPECT_LT(monster->fov->viewRadius, Enemy::ANGRY_VIEW_RADIUS) << "it watches closer in before it is roused";
  EXPECT_FALSE(roar->activeSelf());

  ASSERT_TRUE(world.runUntil([&] { return monster->fov->isOnPov; }, 30));
  const double sighted = Time::time();
  // The sighting and the reaction to it can fall in different frames, so one more is run before
  // the state is read.
  world.frame(kFrame);
  EXPECT_EQ(playing(brute), "Angry");
  EXPECT_EQ(monster->fov->viewRadius, Enemy::ANGRY_VIEW_RADIUS);
  const Vec3 home = brute->transform()->position();
  // One frame and 0.4 s stay short of the half second after which the roar shows. The further 0.2
  // s below goes past it, so the two checks enclose the moment.
  world.runFor(0.4f);
  EXPECT_FALSE(roar->activeSelf());
  EXPECT_EQ(plays("MonsterScream"), 1) << "the roar's sound comes from its animation";
  world.runFor(0.2f);
  EXPECT_TRUE(roar->activeSelf()) << "and the roar shows half a second after it saw him";
  int sparks = 0;
  for (ParticleSystem* p : roar->getComponentsInChildren<ParticleSystem>()) sparks += p->particleCount();
  EXPECT_GT(sparks, 20) << "sparks fly from its mouth";

  // It stands for 1.5 s, then comes for him at 0.03 units a frame.
  ASSERT_TRUE(world.runUntil([&] { return !(brute->transform()->position() == home); }, 120));
  // The monster moves only on whole frames, so the tolerance of 0.05 s allows for a few of them
  // around the 1.5 s.
  EXPECT_NEAR(Time::time() - sighted, 1.5, 0.05);
  EXPECT_EQ(playing(brute), "Run");
  Vec3 before = brute->transform()->position();
  // Exactly one frame lies between the two positions, because the speed is given in units per
  // frame.
  world.frame(kFrame);
  EXPECT_NEAR(distance(brute->transform()->position(), before), 0.03f, 1e-4f);
  EXPECT_TRUE(world.runUntil([&] { return plays("Stomping") > 0; }, 60)) << "heavy footsteps";
  world.runFor(0.1f);
  EXPECT_FALSE(loose("Walk_Wave").empty()) << "each with a wave on the ground";

  // Within 3 units it strikes, and keeps striking while he stays.
  ASSERT_TRUE(world.runUntil([&] { return monster->animState == Enemy::AnimationState::Hit; }, 120));
  EXPECT_LT(distance(brute->transform()->position(), runnerAt()), Enemy::STRIKE_DISTANCE);
  EXPECT_EQ(playing(brute), "Attack");
  // Waiting for the first drop and then checking for exactly 20 shows the cost of one strike. The
  // same wait below 20 shows that the next strike costs ten again.
  ASSERT_TRUE(world.runUntil([&] { return runner->totalWood < 30; }, 60));
  EXPECT_EQ(runner->totalWood, 20);
  world.runFor(0.1f);
  EXPECT_NE(runner->transform()->find("HitText10"), nullptr) << "the 10 floats over him";
  ASSERT_EQ(loose("Hitmark").size(), 1u);
  EXPECT_LT(distance(loose("Hitmark")[0]->position(), runnerAt()), 0.5f) << "where he stands";
  ASSERT_TRUE(world.runUntil([&] { return runner->totalWood < 20; }, 120));
  EXPECT_EQ(runner->totalWood, 10);
}

TEST_F(CharacterTest, ABigMonsterThatSeesHimUpCloseStrikesAtOnceAndChasesWithoutWaitingOnceHeGetsAway) {
  runner->totalWood = 30;
  // 2.5 units is already within the striking reach of 3, which is what sets this case apart from
  // the one that starts at 4.5.
  GameObject* brute = place(kBig, 0, 2.5f);
  auto* monster = brute->getComponent<Enemy>();
  ASSERT_TRUE(world.runUntil([&] { return monster->fov->isOnPov; }, 30));
  world.frame(kFrame);
  EXPECT_EQ(playing(brute), "Attack") << "no roar first: he is within reach";
  ASSERT_TRUE(world.runUntil([&] { return runner->totalWood < 30; }, 60));
  EXPECT_EQ(runner->totalWood, 20);

  // He steps back out of reach: the chase starts at once.
  runner->transform()->setPosition({0, 0.55f, -2.0f});
  // From z 2.5 to -2 is about 4.5 units, the distance at which an unroused monster would first
  // roar and stand for 1.5 s. The limit of 3 frames leaves no room for that wait.
  EXPECT_TRUE(world.runUntil([&] { return monster->animState == Enemy::AnimationState::Run; }, 3))
      << "in the frames that follow, not after another roar";
  EXPECT_EQ(playing(brute), "Run");
}

TEST_F(CharacterTest, AStrikeOnARunnerWithoutWoodEndsTheRunOnce) {
  // Opened before the first strike, so that every level_fail line of the run is in the count.
  LogCapture log;
  GameObject* brute = place(kBig, 0, 2.5f);
  ASSERT_TRUE(world.runUntil([&] { return runner->isDie; }, 120));
  seconds(8);  // it keeps striking the fallen runner
  EXPECT_EQ(brute->getComponent<Enemy>()->animState, Enemy::AnimationState::Hit);
  EXPECT_TRUE(gm->RunFinished());
  size_t fails = 0;
  for (const std::string& line : log.texts(LogLevel::Info)) fails += line.find("level_fail") != std::string::npos;
  EXPECT_EQ(fails, 1u);
  // He starts with no wood, so the one strike that counts takes him from 0 to -10. Any later
  // strike that still charged him would push this lower.
  EXPECT_EQ(runner->totalWood, -10) << "one strike took him; the later ones find him dead";
}

TEST_F(CharacterTest, ABystanderCloseToHisLineRunsToHimAndJoinsOneFurtherAwayKeepsDancing) {
  // The sideways offsets decide the outcome: he runs along the middle of the track, so he comes
  // within sight of the one at 0.9 but not of the one at 2.6.
  GameObject* near = place(kBystander, 0.9f, 10);
  GameObject* far = place(kBystander, 2.6f, 16);
  auto* npc = near->getComponent<NPC>();
  EXPECT_EQ(npc->mesh->mesh, gm->lowMesh) << "the body is the session's shared mesh";
  EXPECT_EQ(npc->fov->viewRadius, NPC::VIEW_RADIUS);
  EXPECT_TRUE(dancing(near));
  // Read before the run starts, because joining makes the runner grow.
  const float size = runner->size;

  play();
  ASSERT_TRUE(world.runUntil([&] { return npc->isRun; }, 180));
  EXPECT_EQ(playing(near), "Run");
  EXPECT_LT(distance(near->transform()->position(), runnerAt()), NPC::VIEW_RADIUS + 0.2f);
  Vec3 before = near->transform()->position();
  world.frame(kFrame);
  // The bystander may have reached him in this very frame. It is then switched off and its last
  // move need not be a full step, so the speed is checked only while it is still active.
  if (near->activeSelf()) {
    EXPECT_NEAR(distance(near->transform()->position(), before), NPC::RUN_SPEED, 1e-3f);
  }
  // Joining switches the bystander off rather than destroying it at once, so its active flag can
  // be read here through the raw pointer.
  ASSERT_TRUE(world.runUntil([&] { return !near->activeSelf(); }, 30)) << "it joined him";
  EXPECT_FLOAT_EQ(runner->size, size + gm->sizeIncreased);
  EXPECT_EQ(plays("Merge"), 1);

  seconds(2);
  EXPECT_TRUE(far->activeSelf());
  EXPECT_FALSE(far->getComponent<NPC>()->isRun);
  EXPECT_TRUE(dancing(far)) << playing(far);
}

// The 24 bystanders and 24 monsters give 48 draws, and the final comparison needs all four dances
// and no other state. If the draws are even, the chance of missing one of the four is about 4 in a
// million.
TEST_F(CharacterTest, TheyDanceOneOfFourDancesAndNeverAFifth) {
  std::set<std::string> danced;
  for (int i = 0; i < 24; ++i) {
    // x goes from -40 to 29 in steps of 3, at z 40 and 50. That is far out of sight of the runner,
    // so nobody stops dancing to chase him.
    danced.insert(playing(place(kBystander, -40.0f + 3.0f * float(i), 40)));
    GameObject* imp = place(kSmall, -40.0f + 3.0f * float(i), 50);
    world.frame(kFrame);  // its first update asks for the idle dance
    danced.insert(playing(imp));
  }
  EXPECT_EQ(danced, (std::set<std::string>{"Dance_Idle_01", "Dance_Idle_02", "Dance_Idle_03", "Dance_Idle_04"}));
}

TEST_F(CharacterTest, TheBigMonstersAnimationEventsSoundAndShowWhereTheyShould) {
  runner->totalWood = 40;
  GameObject* brute = place(kBig, 2, 30);
  auto* events = brute->getComponent<StompSound>();
  ASSERT_NE(events, nullptr);
  // The events are raised by hand, so each sound and effect can be traced to one call. At 30 units
  // the monster does not see the runner and adds no events of its own.
  events->onAnimationEvent({0, "Stomp"});
  events->onAnimationEvent({0, "Roar"});
  events->onAnimationEvent({0, "Wave"});  // not one of its events: nothing
  EXPECT_EQ(plays("Stomping"), 1);
  EXPECT_EQ(plays("MonsterScream"), 1);
  // The total matches the two sounds above, which shows that the unknown event played nothing
  // under another name either.
  EXPECT_EQ(Audio::playCount(), 2u);
  EXPECT_EQ(runner->totalWood, 40);
  // Raised directly, the strike skips the approach and has no distance check, so it takes 10 of
  // the 40 from about 30 units away.
  events->onAnimationEvent({0, "Attack"});
  EXPECT_EQ(runner->totalWood, 30) << "the strike lands wherever he is";
  world.runFor(0.2f);
  ASSERT_EQ(loose("Walk_Wave").size(), 1u);
  // The wave belongs at the monster and the hit mark at the runner. They stand far apart here, so
  // a mix-up would show.
  EXPECT_LT(distance(loose("Walk_Wave")[0]->position(), brute->transform()->position()), 1e-3f);
  ASSERT_EQ(loose("Hitmark").size(), 1u);
  EXPECT_LT(distance(loose("Hitmark")[0]->position(), runnerAt()), 0.1f);
  // With the 0.2 s above, 2.2 s have passed since the events, just beyond the 2 s the effects
  // last.
  world.runFor(2.0f);
  EXPECT_TRUE(loose("Walk_Wave").empty() && loose("Hitmark").empty()) << "both go after 2 s";
}

TEST_F(CharacterTest, AMonsterThatDiesFallsAndGoesUpInSmoke) {
  GameObject* brute = place(kBig, 0, 30);
  Ref<GameObject> alive(brute);
  auto* monster = brute->getComponent<Enemy>();
  // Kept as a copy, because the monster no longer exists when the place of the smoke is checked.
  Vec3 at = brute->transform()->position();
  monster->Die();
  EXPECT_TRUE(monster->isDie);
  EXPECT_FALSE(monster->col->enabled());
  EXPECT_EQ(playing(brute), "Lose");
  world.runFor(0.2f);
  ASSERT_EQ(loose("Hitmark").size(), 1u);
  EXPECT_TRUE(nearlyEqual(loose("Hitmark")[0]->position(), at + Vec3{0, 1, 0}));
  // 0.2 and 2.3 make 2.5 s, just short of the 2.6 s it lies there. The next 0.3 s brings the total
  // to 2.8 s, so the two checks enclose the moment it goes.
  world.runFor(2.3f);
  EXPECT_TRUE(alive) << "it lies there for 2.6 s";
  world.runFor(0.3f);
  EXPECT_FALSE(alive);
  world.runFor(0.2f);
  ASSERT_EQ(loose("Smokepuff").size(), 1u) << "the smoke outlives it";
  EXPECT_TRUE(nearlyEqual(loose("Smokepuff")[0]->position(), at));
  world.runFor(2.0f);
  EXPECT_TRUE(loose("Smokepuff").empty());
}

// Each casts a soft shadow on the track under it, found with a ray, so it follows them wherever
// they walk and is gone where no track is below; their view cones, rebuilt every frame, are
// streamed to the GPU, not uploads a warm-up could send ahead.
TEST_F(CharacterTest, EveryCharacterCastsAShadowOnTheTrackBelowItAndStreamsItsViewCone) {
  for (const std::string& tpl : {kSmall, kBig, kBystander, std::string("Prefabs/Characters/Bystander_4")}) {
    SCOPED_TRACE(tpl);
    GameObject* g = place(tpl, 1, 20);
    auto* caster = g->getComponent<ShadowCaster>();
    ASSERT_NE(caster, nullptr);
    EXPECT_TRUE(caster->probeGround);
    EXPECT_EQ(uint32_t(caster->groundLayers), Layers::GROUND_MASK) << "the track, not the characters' colliders";
    ShadowBlob b;
    // The call fills b and returns whether ground was found. It is asserted because the checks
    // below read b.
    ASSERT_TRUE(caster->blob(b));
    EXPECT_NEAR(b.ground.y, 0.5f, 1e-3f) << "on the track's top";
    EXPECT_NEAR(b.ground.x, 1, 0.1f);
    EXPECT_NEAR(b.ground.z, 20, 0.1f);
    EXPECT_GT(std::min(b.radii.x, b.radii.y), 0.3f) << "as wide as they stand";
    EXPECT_GT(b.opacity, 0.5f);
    g->transform()->setPosition({20, 0.5f, 20});  // beside the track, over nothing
    // Only the result counts here; the values in b are not looked at again.
    EXPECT_FALSE(caster->blob(b));
    auto* eyes = g->getComponent<FieldOfView>();
    ASSERT_NE(eyes, nullptr);
    ASSERT_NE(eyes->viewMesh, nullptr);
    EXPECT_TRUE(eyes->viewMesh->streamed);
    // Each character is removed before the next one is placed on the same spot, so they never
    // stand in one another's way.
    world.destroy(g);
    world.frame(kFrame);
  }
}

// One controller with the states its character asks for and the events its states may carry. An
// empty set of events is a demand too: no state may carry one.
struct RigCase {
  const char* controller;
  std::vector<std::string> states;
  std::set<std::string> events;  // every event name its states carry
};

class RigTest : public ::testing::TestWithParam<RigCase> {};

TEST_P(RigTest, EachCharacterCanPlayEveryStateItIsAskedForAndItsEventsAreHeard) {
  // This test does not use the runner fixture, so it points the asset store at the checked-in
  // assets itself and remembers the earlier root.
  std::string previous = AssetStore::root();
  AssetStore::setRoot(AX_ASSETS_DIR);
  auto c = AssetStore::load<AnimatorController>(GetParam().controller);
  ASSERT_NE(c, nullptr);
  for (const std::string& s : GetParam().states) EXPECT_NE(c->state(s), nullptr) << s;
  // A set drops repeats, so the two Stomp events of one stride count once here. Comparing whole
  // sets catches a missing event as well as an extra one.
  std::set<std::string> events;
  for (const AnimationState& s : c->states)
    for (const AnimationEvent& e : s.events) events.insert(e.name);
  EXPECT_EQ(events, GetParam().events);
  AssetStore::setRoot(previous);
}

// Both monsters share these ten states. The bystander's own list below lacks Attack and Angry.
const std::vector<std::string> kMonsterStates = {"Idle",          "Run",          "Lose",          "Win",
                                                 "Attack",        "Angry",        "Dance_Idle_01", "Dance_Idle_02",
                                                 "Dance_Idle_03", "Dance_Idle_04"};

INSTANTIATE_TEST_SUITE_P(Characters, RigTest,
                         ::testing::Values(RigCase{"Animations/SmallMonster", kMonsterStates, {}},
                                           RigCase{
                                               "Animations/BigMonster", kMonsterStates, {"Stomp", "Roar", "Attack"}},
                                           RigCase{"Animations/Bystander",
                                                   {"Idle", "Run", "Lose", "Win", "Dance_Idle_01", "Dance_Idle_02",
                                                    "Dance_Idle_03", "Dance_Idle_04"},
                                                   {}}));

TEST(BigMonsterRig, ItsStrideFollowsItsRunningSpeedAndItsEventsFallOnTheirFrames) {
  std::string previous = AssetStore::root();
  AssetStore::setRoot(AX_ASSETS_DIR);
  auto c = AssetStore::load<AnimatorController>("Animations/BigMonster");
  ASSERT_NE(c, nullptr);
  // Run takes its playback speed from this parameter. The monster's animator holds animSpeed under
  // the same name, which the chase test checks, so the stride keeps up with the monster.
  EXPECT_EQ(c->state("Run")->speedParameter, "RunningSpeed");
  // A multiset keeps repeats, unlike the set in RigTest, so it can tell two Stomp events from one.
  auto names = [&](const char* state) {
    std::multiset<std::string> n;
    for (const AnimationEvent& e : c->state(state)->events) n.insert(e.name);
    return n;
  };
  EXPECT_EQ(names("Run"), (std::multiset<std::string>{"Stomp", "Stomp"})) << "one per foot";
  // Counts only the named event, so the state may carry others, whereas Run above must hold
  // exactly its two.
  EXPECT_EQ(names("Angry").count("Roar"), 1u);
  EXPECT_EQ(names("Attack").count("Attack"), 1u) << "one strike per swing";
  AssetStore::setRoot(previous);
}

}  // namespace
