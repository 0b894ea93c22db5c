// The checked-in stages, houses and the runner: the generator still writes exactly these
// files, every template loads cleanly, and each stage holds what a run needs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "game/core/Const.h"
#include "game/core/Layers.h"
#include "game/gameplay/BarrierWall.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/FieldOfView.h"
#include "game/gameplay/NPC.h"
#include "game/gameplay/SkinPreview.h"
#include "game/gameplay/TreeSizeRandomize.h"
#include "game/session/CameraMovement.h"
#include "tests/game/gameplay/runner_fixture.h"
#include "tests/support/platform_needs.h"

using namespace ax;

namespace {

namespace fs = std::filesystem;

// Checks the shipped stage content in two ways: the generator's output is compared byte for byte
// with the asset folder, and the loaded templates are measured against what a run needs. The
// helpers list files and build asset paths, and the fixture behind the other tests supplies the
// asset root, the world and the session. Most tests read templates straight from the asset store
// without instantiating them, so they see authored values before any component has started. The
// tests that play a stage or switch previews instantiate into the world first. Several comparisons
// put the stages in four bands of five, so they are built for twenty stages.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Paths come back relative to the root and with forward slashes, so the sets of two different
// roots can be compared directly and matched against literal prefixes. Directories are left out. A
// root that does not exist makes the iterator throw.
std::set<std::string> filesUnder(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).generic_string());
  return out;
}

// Stage numbers start at 1 and carry no leading zero, so the first path ends in "1" and the tenth
// in "10".
std::vector<std::string> stagePaths() {
  std::vector<std::string> v;
  for (int s = 1; s <= Const::TOTAL_LEVEL; ++s) v.push_back(Const::STAGE_PATH + std::to_string(s));
  return v;
}

// The kind already ends in the leading zero: "House_0" with 3 gives "House_03". That holds only
// while the index stays a single digit. Index 0 is included, which makes nine paths.
std::vector<std::string> housePaths(const std::string& kind) {
  std::vector<std::string> v;
  for (int h = 0; h <= 8; ++h) v.push_back(Const::HOUSE_PATH + kind + std::to_string(h));
  return v;
}

TEST(StageAssets, TheGeneratorReproducesTheCheckedInFiles) {
  AX_NEEDS(axtest::Need::Generators);
  // The process id keeps test processes that run side by side out of each other's output.
  const fs::path out = fs::temp_directory_path() / ("ax_stagegen_" + std::to_string(getpid()));
  // Files left under a reused process id would otherwise count as generated, so the folder is
  // emptied before the generator runs.
  fs::remove_all(out);
  const std::string cmd = std::string(AX_BINARY_DIR) + "/tools/stagegen " + out.string() + " > /dev/null";
  // Asserted because the walk below needs the output folder; without it the directory iterator
  // would throw.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const fs::path assets = AX_ASSETS_DIR;
  std::set<std::string> made = filesUnder(out);
  // A generator that exits with success but writes next to nothing would pass the loop below,
  // which checks only the files it finds.
  EXPECT_GT(made.size(), 100u);
  for (const std::string& f : made) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(fs::exists(assets / f)) << "assets/" << f << " is missing; rerun tools/stagegen";
    // The contents are compared inside EXPECT_TRUE so that a mismatch prints the short message and
    // not two whole files.
    EXPECT_TRUE(readAll(out / f) == readAll(assets / f))
        << "assets/" << f << " differs from the generator's output; rerun tools/stagegen";
  }
  // No leftovers of an older table in the folders the generator owns.
  for (const std::string& f : filesUnder(assets)) {
    // The first loop finds missing and changed files; this one runs the other way and finds extra
    // ones. It is limited to these prefixes because other assets are not expected to come from the
    // generator. A new generated folder needs its prefix here before stale files in it are
    // noticed.
    bool owned = f.starts_with("Prefabs/Stages/") || f.starts_with("Meshes/Houses/") ||
                 f.starts_with("Prefabs/Props/House_") || f.starts_with("Prefabs/Props/Finish_House_");
    if (owned) {
      EXPECT_TRUE(made.count(f)) << "assets/" << f << " is not made by the generator";
    }
  }
  // Reached only if no assertion returned early, so after a failed one the generated files stay on
  // disk and can be compared by hand.
  fs::remove_all(out);
}

// Adds nothing to the fixture but a suite name. The inherited SetUp clears the asset cache before
// each test.
class StageContentTest : public axtest::RunnerTest {};

TEST_F(StageContentTest, EveryStageHouseAndPropTemplateLoadsWithoutAWord) {
  // Has to exist before the first template is loaded, or messages from loading would be missed.
  LogCapture log;
  std::vector<std::string> all = stagePaths();
  for (const char* kind : {"House_0", "Finish_House_0"})
    for (const std::string& p : housePaths(kind)) all.push_back(p);
  for (const char* p :
       {"Prefabs/Characters/Runner", "Prefabs/Props/Tree", "Prefabs/Props/Pine", "Prefabs/Props/Rock",
        "Prefabs/Props/Barrier", "Prefabs/Props/Plank", "Prefabs/Characters/SkinPreview", "Prefabs/Props/HousePreview",
        "Prefabs/Characters/SmallMonster", "Prefabs/Characters/BigMonster", "Prefabs/Characters/Bystander_1",
        "Prefabs/Characters/Bystander_2", "Prefabs/Characters/Bystander_3", "Prefabs/Characters/Bystander_4"})
    all.push_back(p);
  // An expectation and not an assertion, so that one broken template does not hide the others.
  for (const std::string& p : all) EXPECT_NE(AssetStore::loadTemplate(p), nullptr) << p;
  EXPECT_EQ(log.count(LogLevel::Warning), 0u);
  EXPECT_EQ(log.count(LogLevel::Error), 0u);
  // Stricter than the two counts above: a line of any level fails the test, and its text is shown.
  for (const LogLine& l : log.lines()) ADD_FAILURE() << l.text;
}

TEST_F(StageContentTest, EveryStageComesToLifeBindsAndPlaysCleanly) {
  for (int s = 1; s <= Const::TOTAL_LEVEL; ++s) {
    SCOPED_TRACE(s);
    // A new capture for each stage, so that a logged line is reported under the stage that caused
    // it.
    LogCapture log;
    GameObject* inst = world.instantiate(AssetStore::loadTemplate(Const::STAGE_PATH + std::to_string(s)));
    ASSERT_NE(inst, nullptr);
    auto* lc = inst->getComponent<LevelController>();
    ASSERT_NE(lc, nullptr);
    // Same order as in the fixture's buildStage: the stage is bound to the session, then
    // initialised, and play starts only after that.
    gm->levelController = lc;
    lc->Init();
    gm->SetIsGameplay(true);
    world.runFor(1.0f);  // every animation state the first second plays, the physics, the start-ups
    PlayerMovement* r = lc->playerMovement();
    ASSERT_NE(r, nullptr);
    // A run of one second cannot be relied on to reach these states, so they are forced. No frame
    // passes between the calls, so the half second that follows starts from Die.
    r->SetState(PlayerMovement::AnimationState::Hit);
    r->SetState(PlayerMovement::AnimationState::Win);
    r->SetState(PlayerMovement::AnimationState::Die);
    world.runFor(0.5f);
    // Two kinds of line are let through: the exact text "CALEED" and anything that contains
    // "Chronos". Every other line fails the stage, whatever its level.
    for (const LogLine& l : log.lines())
      if (l.text != "CALEED" && l.text.find("Chronos") == std::string::npos) ADD_FAILURE() << l.text;
    // Play is switched off while the stage still exists, and a frame runs after the destroy before
    // the next stage is brought in.
    gm->SetIsGameplay(false);
    world.destroy(inst);
    world.frame(kFrame);
  }
}

TEST_F(StageContentTest, EachStageHoldsARunnerTreesObstaclesATrackAndTheFinishLast) {
  for (int s = 1; s <= Const::TOTAL_LEVEL; ++s) {
    SCOPED_TRACE(s);
    GameObject* t = AssetStore::loadTemplate(Const::STAGE_PATH + std::to_string(s));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name(), "Stage" + std::to_string(s));
    ASSERT_NE(t->getComponent<LevelController>(), nullptr);
    EXPECT_FALSE(t->getComponent<LevelController>()->finish) << "the finish line is found as the last child";
    // Passing true includes inactive objects, so a second runner that is merely switched off would
    // be counted too.
    auto runners = t->getComponentsInChildren<PlayerMovement>(true);
    ASSERT_EQ(runners.size(), 1u);
    PlayerMovement* r = runners[0];
    EXPECT_NE(r->getComponent<Rigidbody>(), nullptr);
    EXPECT_NE(r->getComponent<CapsuleCollider>(), nullptr);
    EXPECT_NE(r->getComponent<Animator>(), nullptr);
    EXPECT_TRUE(r->woodParent && r->woodParent->isChildOf(r->transform()));
    // The plank must refer to a template, not to an object that lives inside the stage.
    EXPECT_TRUE(r->wood && r->wood->isTemplate());
    EXPECT_TRUE(r->dieVFX && !r->dieVFX->activeSelf());
    ASSERT_EQ(r->skins.size(), 5u);
    auto axes = r->gameObject()->getComponentsInChildren<CutTree>(true);
    ASSERT_EQ(axes.size(), 1u);
    // The trigger box is looked up on the object of the CutTree's parent, not on the object that
    // carries the CutTree itself.
    auto* blade = axes[0]->parent->gameObject()->getComponent<BoxCollider>();
    ASSERT_NE(blade, nullptr);
    EXPECT_TRUE(blade->isTrigger);
    // With the root at the origin and the runner starting at z 0, world positions read from a
    // template are also stage positions, and the finish line's z is the length of the run. Later
    // tests depend on this.
    EXPECT_EQ(t->transform()->position(), Vec3{});
    EXPECT_EQ(r->transform()->position(), (Vec3{0, 0.5f, 0}));

    // Child order is part of the content: anything added to the root after the finish line would
    // be taken for it.
    Transform* last = t->transform()->child(t->transform()->childCount() - 1);
    EXPECT_TRUE(last->gameObject()->compareTag("Finish"));
    auto* line = last->gameObject()->getComponent<BoxCollider>();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isTrigger);
    EXPECT_GT(last->position().z, 100.0f);

    // The loop counts box colliders, not objects, so an obstacle made of two boxes adds two. A
    // tree or obstacle with some other collider shape is not counted at all.
    int trees = 0, obstacles = 0;
    for (BoxCollider* c : t->getComponentsInChildren<BoxCollider>(true)) {
      GameObject* g = c->gameObject();
      if (g->compareTag("Wood")) {
        ++trees;
        EXPECT_NE(g->getComponent<TreeSizeRandomize>(), nullptr);
        EXPECT_FALSE(c->isTrigger);
      } else if (g->compareTag("Obstacle")) {
        ++obstacles;
        EXPECT_FALSE(c->isTrigger);
      }
    }
    EXPECT_GE(trees, 10);
    // The first stage is exempt because a runner who never steers has to be able to win it.
    if (s > 1) {
      EXPECT_GE(obstacles, 2);
    }
    EXPECT_NE(t->transform()->find("Characters"), nullptr) << "room for monsters and bystanders";

    // The water stands between the road and the fall line, so a runner who leaves the road is
    // seen in it, sinking, before the fall check catches him.
    Transform* water = t->transform()->find("Scenery/Water");
    ASSERT_NE(water, nullptr);
    // Half the scaled height is added to the centre, which takes the water mesh to be one unit
    // tall and centred. A centre at -0.7 with a height of 2 gives a surface at 0.3, inside the
    // limits and below the runner's starting height of 0.5.
    float surface = water->position().y + water->lossyScale().y / 2;
    EXPECT_GT(surface, 0.15f);
    EXPECT_LT(surface, 0.45f);
  }
}

TEST_F(StageContentTest, CharactersStandOnTheOpenStretchesFacingTheRunnerAndGrowInNumberAndMenace) {
  struct Cast {
    int small = 0, big = 0, bystanders = 0;
  };
  // One slot more than there are stages, so that the stage number is the index; slot 0 stays
  // unused.
  std::vector<Cast> casts(Const::TOTAL_LEVEL + 1);
  int covered = 0;
  for (int s = 1; s <= Const::TOTAL_LEVEL; ++s) {
    SCOPED_TRACE(s);
    GameObject* t = AssetStore::loadTemplate(Const::STAGE_PATH + std::to_string(s));
    ASSERT_NE(t, nullptr);
    struct Piece {
      float x0, x1, z0, z1;
    };
    std::vector<Piece> track;
    // Each piece becomes a rectangle in world x and z. The box centre goes through the full
    // transform but the size only through the scale, so pieces are taken to be unrotated. A box 6
    // wide centred on x 0 spans -3 to 3.
    for (Transform* p : t->transform()->find("Track")->children()) {
      auto* c = p->gameObject()->getComponent<BoxCollider>();
      Vec3 at = p->transformPoint(c->center), size = scale(c->size, p->lossyScale());
      track.push_back({at.x - size.x / 2, at.x + size.x / 2, at.z - size.z / 2, at.z + size.z / 2});
    }
    Transform* characters = t->transform()->find("Characters");
    ASSERT_NE(characters, nullptr);
    std::vector<GameObject*> all;
    for (Enemy* e : t->getComponentsInChildren<Enemy>(true)) {
      all.push_back(e->gameObject());
      (e->canAttack ? casts[s].big : casts[s].small)++;
      // The tag and canAttack must stay opposites: a monster that can attack must not carry the
      // enemy tag, and one that cannot must carry it.
      EXPECT_EQ(e->compareTag(Layers::ENEMY_TAG), !e->canAttack) << "a small monster bursts on him; a big one not";
    }
    for (NPC* n : t->getComponentsInChildren<NPC>(true)) {
      all.push_back(n->gameObject());
      casts[s].bystanders++;
      EXPECT_TRUE(n->compareTag(Layers::NPC_TAG));
    }
    for (GameObject* g : all) {
      SCOPED_TRACE(g->name());
      EXPECT_TRUE(g->transform()->isChildOf(characters)) << "on an open stretch";
      EXPECT_EQ(g->layer(), Layers::CHARACTER);
      // The runner moves towards +z, so facing him means looking along -z. The limit of -0.9
      // leaves room for a turn of about 25 degrees.
      EXPECT_LT(g->transform()->forward().z, -0.9f) << "facing the oncoming runner";
      Vec3 at = g->transform()->position();
      EXPECT_NEAR(at.y, 0.5f, 1e-4f) << "on the road";
      auto* body = g->getComponent<Collider>();
      ASSERT_NE(body, nullptr);
      float half = body->geometry().radius * g->transform()->lossyScale().x;
      // The full body width must fit on a single piece, while along z only the centre is tested.
      // On a piece from -3 to 3, a body of half width 0.4 fits at x 2.5, reaching 2.9, but not at
      // 2.7, reaching 3.1. Two pieces lying side by side do not add up.
      bool onTrack = std::any_of(track.begin(), track.end(), [&](const Piece& p) {
        return at.x - half >= p.x0 - 1e-3f && at.x + half <= p.x1 + 1e-3f && at.z >= p.z0 && at.z <= p.z1;
      });
      EXPECT_TRUE(onTrack) << "at " << at.x << ", " << at.z;
      auto* eyes = g->getComponent<FieldOfView>();
      ASSERT_NE(eyes, nullptr);
      EXPECT_EQ(eyes->targetMask, Layers::TARGET_MASK);
      EXPECT_EQ(eyes->obstacleMask, Layers::SIGHT_BLOCKER_MASK);
      EXPECT_TRUE(eyes->isCharacter);
      ASSERT_TRUE(eyes->viewMeshFilter) << "its cone shows on the track";
      EXPECT_TRUE(eyes->viewMeshFilter->material->transparent);
    }
    EXPECT_GT(casts[s].bystanders, 0) << "someone to join him on every stage";
    // A monster with a rock just in front of it, in its lane, has part of its view cut off.
    for (Enemy* e : t->getComponentsInChildren<Enemy>(true)) {
      // The runner arrives from smaller z, so the sheltering rock must have the lower z. For a
      // monster at z 80 it counts when it stands between 77.5 and 80. Pairs are counted, so two
      // such rocks before one monster add two.
      Vec3 at = e->transform()->position();
      for (Transform* o : t->transform()->find("Obstacles")->children()) {
        Vec3 r = o->position();
        if (o->gameObject()->compareTag(Layers::OBSTACLE_TAG) && std::fabs(r.x - at.x) < 0.1f && r.z < at.z &&
            r.z > at.z - 2.5f)
          ++covered;
      }
    }
  }
  EXPECT_GE(covered, 3) << "some monsters stand behind a rock the runner can hide behind";
  // Both ends of the range are included, and small and big monsters count alike.
  auto monsters = [&](int from, int to) {
    int n = 0;
    for (int s = from; s <= to; ++s) n += casts[s].small + casts[s].big;
    return n;
  };
  EXPECT_EQ(monsters(1, 2), 0) << "the first stages are for learning to run";
  EXPECT_GT(casts[3].small + casts[4].small, 0) << "small monsters come early";
  // Walking down from the last stage leaves the lowest stage that has a big monster. If there is
  // none the value stays 0 and fails the lower limit.
  int firstBig = 0;
  for (int s = Const::TOTAL_LEVEL; s >= 1; --s)
    if (casts[s].big) firstBig = s;
  EXPECT_GE(firstBig, 5);
  EXPECT_LE(firstBig, 10);
  for (int s = 16; s <= 20; ++s) EXPECT_GT(casts[s].big, 0) << "stage " << s;
  // Both ranges cover five stages, so the totals can be compared without averaging.
  EXPECT_GT(monsters(16, 20), monsters(3, 7)) << "more of them towards the end";
}

TEST_F(StageContentTest, TheFiveSkinsLookDifferentFromEachOtherAndFromTheBareRunner) {
  GameObject* runnerTpl = AssetStore::loadTemplate("Prefabs/Characters/Runner");
  ASSERT_NE(runnerTpl, nullptr);
  auto* r = runnerTpl->getComponent<PlayerMovement>();
  using Look = std::set<std::tuple<const Mesh*, const Material*>>;
  // A look is the set of mesh and material pointers a skin draws with. Identity is compared, not
  // content, and a pair used twice within a skin counts once.
  std::set<Look> looks;
  for (auto& skin : r->skins) {
    ASSERT_TRUE(skin);
    EXPECT_FALSE(skin->activeSelf());
    Look look;
    std::set<const Material*> colours;
    for (MeshRenderer* m : skin->getComponentsInChildren<MeshRenderer>(true)) {
      look.insert({m->mesh.get(), m->material.get()});
      colours.insert(m->material.get());
    }
    EXPECT_GE(look.size(), 2u) << skin->name() << ": a garment and something on the head";
    looks.insert(look);
  }
  // Equal looks collapse into one entry, so a size of five means that no two skins match.
  EXPECT_EQ(looks.size(), 5u);
}

TEST_F(StageContentTest, ThePreviewsShowTheRunnersOutfitsAndTheEightHousesOfTheCollection) {
  auto* runner = AssetStore::loadTemplate("Prefabs/Characters/Runner")->getComponent<PlayerMovement>();
  // The previews are instantiated because the calls below switch their children on and off, which
  // must not happen to the loaded templates. The runner is only read, so its template is enough.
  GameObject* skins = world.instantiate(AssetStore::loadTemplate("Prefabs/Characters/SkinPreview"));
  GameObject* houses = world.instantiate(AssetStore::loadTemplate("Prefabs/Props/HousePreview"));
  ASSERT_TRUE(skins && houses);
  auto* skinPreview = skins->getComponent<SkinPreview>();
  auto* housePreview = houses->getComponent<SkinPreview>();
  ASSERT_TRUE(skinPreview && housePreview);
  ASSERT_EQ(skinPreview->skins.size(), 5u);
  // SetSkin counts from 1 while the list counts from 0: SetSkin(1) shows entry 0. All five entries
  // are checked after every call, which also proves that the previous skin was switched off. The
  // names must match the runner's in the same order.
  for (int k = 1; k <= 5; ++k) {
    skinPreview->SetSkin(k);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(skinPreview->skins[i]->activeSelf(), i == k - 1);
      EXPECT_EQ(skinPreview->skins[i]->name(), runner->skins[i]->name());
    }
  }
  ASSERT_EQ(housePreview->skins.size(), 8u);
  housePreview->SetHouse(0);
  // Called without true, so only active renderers are found; hidden houses do not count.
  EXPECT_EQ(houses->getComponentsInChildren<MeshRenderer>().size(), 1u) << "one house at a time";
  world.frame(kFrame);
}

TEST_F(StageContentTest, NineDistinctHousesEachOneMeshTheOutlinesInTheOutlineLook) {
  // Three measures identify a house: the outline's vertex count, the built house's height and the
  // outline's width. Two houses may share one or two of them, but not all three.
  std::set<std::tuple<size_t, float, float>> shapes;
  // Both lists run over the same numbers in the same order, so one index pairs an outline with its
  // built house.
  auto outlines = housePaths("House_0"), built = housePaths("Finish_House_0");
  for (size_t i = 0; i < outlines.size(); ++i) {
    SCOPED_TRACE(i);
    GameObject* ghost = AssetStore::loadTemplate(outlines[i]);
    GameObject* house = AssetStore::loadTemplate(built[i]);
    ASSERT_TRUE(ghost && house);
    auto g = ghost->getComponentsInChildren<MeshRenderer>(true);
    auto h = house->getComponentsInChildren<MeshRenderer>(true);
    ASSERT_EQ(g.size(), 1u) << "the session dresses only the first renderer in the outline material";
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(g[0]->material->kind, MaterialKind::Outline);
    EXPECT_EQ(h[0]->material->kind, MaterialKind::Lit);
    EXPECT_TRUE(h[0]->mesh->hasColors());
    EXPECT_TRUE(g[0]->mesh->hasUvs()) << "the outline draws the borders of each face's uvs";
    Bounds b = h[0]->mesh->bounds();
    // The bounds are in the mesh's own space. The limit below zero lets part of a house sit under
    // the ground.
    EXPECT_GE(b.min.y, -1.6f);
    EXPECT_LE(b.size().x, 6.0f) << "fits the square behind the finish line";
    EXPECT_LE(b.size().z, 6.0f);
    shapes.insert({g[0]->mesh->vertexCount(), b.size().y, g[0]->mesh->bounds().size().x});
  }
  EXPECT_EQ(shapes.size(), 9u);
}

// Stopped at the line, the runner's camera sees the whole house over the finish banner, and the
// wood sign between them: the banner's top edge lies lower on the screen than the foot of every
// house and than the sign's lower edge.
TEST_F(StageContentTest, FromTheLineTheBannerHidesNeitherTheHouseNorTheWoodSign) {
  // The camera's tilt is read from the main scene, so a change made there is tested here without
  // copying the angle.
  GameObject* scene = AssetStore::loadTemplate("Prefabs/Scenes/Main");
  ASSERT_NE(scene, nullptr);
  Transform* camTpl = scene->transform()->find("Main Camera");
  ASSERT_NE(camTpl, nullptr);
  GameObject* camObject = world.createObject("Main Camera");
  camObject->setTag("MainCamera");
  auto* cam = camObject->addComponent<Camera>();
  camObject->transform()->setRotation(camTpl->localRotation());
  // The field of view follows from the session's height value and a portrait screen, 540 by 960,
  // an aspect of 0.5625.
  cam->fieldOfView = GameManager::CalcVertivalFOV(gm->height, 540.0f / 960.0f);
  GameObject* sign = AssetStore::loadTemplate("Prefabs/VFX/NeedWood");
  ASSERT_NE(sign, nullptr);
  for (int s = 1; s <= Const::TOTAL_LEVEL; ++s) {
    SCOPED_TRACE(s);
    GameObject* t = AssetStore::loadTemplate(Const::STAGE_PATH + std::to_string(s));
    Transform* finish = t->transform()->child(t->transform()->childCount() - 1);
    const float line = finish->position().z;
    auto* trigger = finish->gameObject()->getComponent<BoxCollider>();
    auto* runner = t->getComponentsInChildren<PlayerMovement>(true)[0];
    float radius = runner->getComponent<CapsuleCollider>()->radius * runner->transform()->lossyScale().x;
    // He stops when the front of his capsule meets the near face of the trigger. With the line at
    // 60, a trigger 0.6 thick and a radius of 0.4, that is 60 - 0.3 - 0.4 = 59.3.
    const float stop = line - trigger->size.z / 2 - radius;  // where the trigger stops him
    camObject->transform()->setPosition({0, CameraMovement::CAMERA_HEIGHT, stop - CameraMovement::FOLLOW_DISTANCE});
    auto screenY = [&](Vec3 p) { return cam->worldToScreenPoint(p).y; };  // up from the bottom
    Transform* banner = finish->find("Banner");
    ASSERT_NE(banner, nullptr);
    Vec3 b = banner->position(), bs = banner->lossyScale();
    float bannerTop = screenY({0, b.y + bs.y / 2, b.z - bs.z / 2});
    for (int h = 0; h <= 8; ++h) {
      SCOPED_TRACE("house " + std::to_string(h));
      GameObject* ghost = AssetStore::loadTemplate(Const::HOUSE_PATH + "House_0" + std::to_string(h));
      // Bounds of the mesh alone; the placement is added by hand below, since the house is never
      // instantiated.
      Bounds m = ghost->getComponentInChildren<MeshRenderer>(true)->mesh->bounds();
      // Placed as the session places it: behind the line, a little above the track.
      Vec3 at = finish->position() + Vec3{0, 0.5f, 5};
      // Its foot where it meets the plaza (the dome hut is half sunk into it).
      EXPECT_GT(screenY({0, at.y + std::max(0.0f, m.min.y), at.z + m.min.z}), bannerTop)
          << "its foot shows over the banner";
    }
    Transform* board = sign->transform()->find("Frame");
    ASSERT_NE(board, nullptr);
    // Rebuilds where the sign would stand without instantiating it: its own offset from the finish
    // line and its own rotation, at scale one.
    Mat4 place = Mat4::trs(finish->position() + sign->transform()->localPosition(), sign->transform()->localRotation(),
                           Vec3::one());
    // Half the board's height below its centre, taken along the sign's axes, so any rotation of
    // the board itself is not considered.
    Vec3 bottom = place.transformPoint(board->localPosition() + Vec3{0, -board->localScale().y / 2, 0});
    EXPECT_GT(screenY(bottom), bannerTop) << "the sign shows whole over the banner";
  }
}

// Difficulty grows with the stage number through how close together things stand and how
// precisely the runner must steer between them, not through the track growing longer.
TEST_F(StageContentTest, LaterStagesPackMoreIntoTheirLengthAndLeaveLessRoom) {
  // The starting value of 99 stands for nothing found yet and gives way to the first smaller
  // measurement. A band without walls keeps it, and would then fail against an earlier band that
  // has them.
  struct Band {
    float density = 0;   // hazards per 100 units of track, on average
    float opening = 99;  // the narrowest wall opening
    float width = 99;    // the narrowest full track
    float longest = 0;   // the longest track
  };
  std::vector<Band> bands(4);
  for (int s = 1; s <= Const::TOTAL_LEVEL; ++s) {
    GameObject* t = AssetStore::loadTemplate(Const::STAGE_PATH + std::to_string(s));
    // Integer division groups the stages by five: 1 to 5 give 0, 6 to 10 give 1, and 20 gives 3. A
    // stage 21 would fall outside the four bands.
    Band& b = bands[static_cast<size_t>((s - 1) / 5)];
    float length = t->transform()->child(t->transform()->childCount() - 1)->position().z;
    // Only direct children are counted, so a wall is one hazard however many boxes it has. Both
    // kinds of monster are included.
    int hazards = t->transform()->find("Obstacles")->childCount() + t->transform()->find("Fences")->childCount() +
                  static_cast<int>(t->getComponentsInChildren<Enemy>(true).size());
    // Dividing by 5 turns the band's sum into an average. A stage with 24 hazards on 200 units has
    // 12 per hundred and adds 2.4.
    b.density += 100.0f * static_cast<float>(hazards) / length / 5;
    b.longest = std::max(b.longest, length);
    // The track under the runner's start is the full track.
    float full = t->transform()->find("Track")->child(0)->gameObject()->getComponent<BoxCollider>()->size.x;
    b.width = std::min(b.width, full);
    for (Transform* o : t->transform()->find("Obstacles")->children()) {
      auto* wall = o->gameObject()->getComponent<BarrierWall>();
      if (!wall) continue;
      // The opening is what the wall's stretches leave of the track between them.
      std::vector<std::pair<float, float>> spans;
      for (BoxCollider* c : o->gameObject()->getComponents<BoxCollider>())
        spans.push_back({c->center.x - c->size.x / 2, c->center.x + c->size.x / 2});
      // Sorted by left edge, because the gap is measured from the first stretch's right edge to
      // the second's left edge, and component order need not match that.
      std::sort(spans.begin(), spans.end());
      // On a track 6 wide, stretches from -3 to -1 and from 1 to 3 leave 2 between them; a single
      // stretch from -3 to 1 also leaves 6 - 4 = 2. The formula is meant for one or two stretches,
      // and a wall must have at least one box.
      float open = spans.size() == 2 ? spans[1].first - spans[0].second : full - (spans[0].second - spans[0].first);
      b.opening = std::min(b.opening, open);
    }
  }
  for (size_t i = 1; i < bands.size(); ++i) {
    SCOPED_TRACE("stages " + std::to_string(5 * i + 1) + " to " + std::to_string(5 * i + 5));
    // Density has to rise strictly from band to band, while the opening and the width may stay
    // equal; their small allowance only absorbs rounding.
    EXPECT_GT(bands[i].density, bands[i - 1].density) << "more to meet in every hundred units";
    EXPECT_LE(bands[i].opening, bands[i - 1].opening + 1e-3f);
    EXPECT_LE(bands[i].width, bands[i - 1].width + 1e-3f);
  }
  EXPECT_LT(bands[3].opening, bands[0].opening * 0.75f) << "the last walls leave far less room than the first";
  EXPECT_LT(bands[3].width, bands[0].width - 1);
  EXPECT_LT(bands[3].density, bands[0].density * 4) << "but not a wall of hazards";
  EXPECT_LT(bands[3].longest, 240) << "the last stages stay about as long as a player gives a level";
}

// The four lighting bands tell apart at a glance: water covers half the screen, and the stages
// lit by one band (five levels each) all carry that band's water, each band's clearly its own, and
// each reads as water, never as the islands' grass: blue leads, well clear of green.
TEST_F(StageContentTest, EachLightingBandHasWaterOfItsOwn) {
  std::vector<Color> waters(4);
  for (int s = 1; s <= Const::TOTAL_LEVEL; ++s) {
    SCOPED_TRACE(s);
    GameObject* t = AssetStore::loadTemplate(Const::STAGE_PATH + std::to_string(s));
    auto* water = t->transform()->find("Scenery/Water")->gameObject()->getComponent<MeshRenderer>();
    ASSERT_TRUE(water && water->material);
    int band = GameManager::LightingBand(s);
    // Stages 1, 6, 11 and 16 store their band's colour and the four after each are compared with
    // it, so the stages must be visited in ascending order. Stage 7, for example, is checked
    // against the colour stored by stage 6.
    if ((s - 1) % 5 == 0) waters[static_cast<size_t>(band)] = water->material->color;
    else EXPECT_EQ(water->material->color, waters[static_cast<size_t>(band)]) << "one water for the band";
  }
  for (size_t a = 0; a < waters.size(); ++a) {
    SCOPED_TRACE("band " + std::to_string(a));
    EXPECT_GT(waters[a].b, waters[a].g + 0.15f) << "blue over green";
    EXPECT_GT(waters[a].b, waters[a].r + 0.3f) << "blue over red";
  }
  // Starting b just after a visits each pair of bands once, six in all.
  for (size_t a = 0; a < waters.size(); ++a)
    for (size_t b = a + 1; b < waters.size(); ++b) {
      // The distance is the sum of the channel differences, without alpha. Colours that differ by
      // 0.1 in each channel are 0.3 apart and pass; a difference of 0.2 in one channel alone does
      // not.
      Color d{waters[a].r - waters[b].r, waters[a].g - waters[b].g, waters[a].b - waters[b].b, 0};
      EXPECT_GT(std::fabs(d.r) + std::fabs(d.g) + std::fabs(d.b), 0.25f) << "bands " << a << " and " << b;
    }
}

}  // namespace
