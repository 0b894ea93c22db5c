// The autoplayer's eyes and judgement on a small stage made by hand: the road read by rays, what
// stands on it told apart by tags, and the line it picks: round a rock, into a tree, along a
// narrow bridge, clear of a monster's view cone and out to a bystander.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/scene/world.h"
#include "game/app/RunPlanner.h"
#include "game/app/TrackView.h"
#include "game/core/Layers.h"
#include "game/gameplay/FieldOfView.h"

namespace {

using ax::GameObject;
using ax::Vec3;
using Kind = TrackView::Kind;

class TrackViewTest : public ::testing::Test {
 protected:
  // A box collider on the road's layer (or another), its middle at (x, y, z).
  GameObject* box(const char* name, Vec3 at, Vec3 size, int layer = 0, const std::string& tag = "") {
    GameObject* g = world.createObject(name);
    g->setLayer(layer);
    if (!tag.empty()) g->setTag(tag);
    g->transform()->setPosition(at);
    g->addComponent<ax::BoxCollider>()->size = size;
    return g;
  }
  GameObject* character(const char* name, Vec3 at, const std::string& tag, float radius, float angle) {
    GameObject* g = world.createObject(name);
    g->setLayer(Layers::CHARACTER);
    if (!tag.empty()) g->setTag(tag);
    g->transform()->setPosition(at);
    g->transform()->setEulerAngles({0, 180, 0});  // facing the runner, down the track
    auto* s = g->addComponent<ax::SphereCollider>();
    s->radius = 0.45f;
    s->isTrigger = true;
    auto* eyes = g->addComponent<FieldOfView>();
    eyes->viewRadius = radius;
    eyes->viewAngle = angle;
    return g;
  }

  void SetUp() override {
    // The road's top at 0.5: full width, then only the left lane over the water, then full width
    // again with a fence standing high in its middle.
    box("Start", {0, 0, 5}, {6, 1, 30});
    box("Bridge", {-2.25f, 0, 25}, {1.5f, 1, 10});
    box("End", {0, 0, 50}, {6, 1, 40});
    box("Fence", {0, 0, 36}, {0.6f, 3.6f, 6});
    box("Rock", {0.6f, 0.95f, 12}, {0.9f, 0.9f, 0.8f}, Layers::OBSTACLE, Layers::OBSTACLE_TAG);
    box("Tree", {-1.5f, 3.9f, 15}, {0.6f, 7.2f, 0.6f}, Layers::TREE, Layers::WOOD_TAG);
    character("Imp", {1.5f, 0.5f, 46}, Layers::ENEMY_TAG, 5.5f, 60);
    character("Walker", {-2, 0.5f, 54}, Layers::NPC_TAG, 1.2f, 360);
    // A physics step tells the world the colliders' sizes, set after they came to life.
    world.frame(0.05f);
  }

  ax::World world;
  TrackView view;
};

TEST_F(TrackViewTest, TheRoadIsWhereARayDownMeetsTheTrackAtItsSurface) {
  view.Look({0, 0.5f, 0}, 60, 0);
  EXPECT_TRUE(view.Road(0, 5));
  EXPECT_TRUE(view.Road(-2.9f, 12));
  EXPECT_FALSE(view.Road(3.3f, 12)) << "past the track's edge";
  EXPECT_TRUE(view.Road(-2.2f, 25)) << "the bridge";
  EXPECT_FALSE(view.Road(0, 25)) << "the water beside it";
  EXPECT_FALSE(view.Road(0, 36)) << "the top of a fence is no road";
  EXPECT_TRUE(view.Road(1.5f, 36));
  EXPECT_FALSE(view.Road(-6.5f, 5)) << "off the grid";
  EXPECT_GT(view.Rays(), 200u);
  uint64_t rays = view.Rays();
  view.Look({0, 0.5f, 0.25f}, 60, 1.0f / 60);
  EXPECT_LE(view.Rays() - rays, 2u * TrackView::CELLS) << "rows read once are kept";
}

TEST_F(TrackViewTest, WhatStandsOnTheRoadIsToldApartByItsTags) {
  view.Look({0, 0.5f, 0}, 60, 0);
  auto find = [&](Kind k) {
    const auto& t = view.Things();
    auto it = std::find_if(t.begin(), t.end(), [&](const TrackView::Thing& x) { return x.kind == k; });
    return it == t.end() ? nullptr : &*it;
  };
  const TrackView::Thing* rock = find(Kind::Obstacle);
  ASSERT_NE(rock, nullptr);
  EXPECT_NEAR(rock->x0, 0.15f, 1e-4f);
  EXPECT_NEAR(rock->x1, 1.05f, 1e-4f);
  EXPECT_NEAR(rock->z0, 11.6f, 1e-4f);
  ASSERT_NE(find(Kind::Tree), nullptr);
  const TrackView::Thing* imp = find(Kind::SmallMonster);
  ASSERT_NE(imp, nullptr);
  EXPECT_FLOAT_EQ(imp->viewRadius, 5.5f);
  EXPECT_NEAR(imp->forward.z, -1, 1e-4f) << "its eyes look down the track";
  EXPECT_FALSE(imp->moving);
  ASSERT_NE(find(Kind::Bystander), nullptr);
  EXPECT_EQ(find(Kind::BigMonster), nullptr);

  // A monster that moves between two looks is on the chase.
  for (ax::Transform* r : world.roots())
    if (r->gameObject()->name() == "Imp") r->setPosition({1.4f, 0.5f, 45.9f});
  view.Look({0, 0.5f, 0.1f}, 60, 0.5f);
  imp = find(Kind::SmallMonster);
  ASSERT_NE(imp, nullptr);
  EXPECT_TRUE(imp->moving);
  EXPECT_NEAR(imp->velocity.z, -0.2f, 1e-3f);

  // Less of the track ahead, less seen.
  view.Look({0, 0.5f, 0.1f}, 20, 0.5f);
  EXPECT_EQ(find(Kind::SmallMonster), nullptr);
  EXPECT_NE(find(Kind::Tree), nullptr);
}

TEST_F(TrackViewTest, TheLineGoesRoundTheRockIntoTheTreeOverTheBridgeAndPastTheMonstersEyes) {
  RunPlanner planner;
  RunPlanner::Style style;
  style.ahead = 60;
  RunPlanner::Runner me;
  me.z = 0;
  me.halfWidth = 0.375f;
  me.planks = 0;  // no wood yet: a hit would end the run
  view.Look({0, 0.5f, 0}, style.ahead, 0);
  planner.Plan(view, me, style);
  const RunPlanner::Line& line = planner.Best();
  EXPECT_LT(planner.Cost(), 0) << "a safe line with a tree and a bystander on it";
  for (float z = 11; z <= 13; z += 0.25f)
    EXPECT_GT(std::fabs(line.XAt(z) - 0.6f), 0.45f + 0.375f) << "clear of the rock at z " << z;
  EXPECT_NEAR(line.XAt(14.5f), -1.5f, 0.3f + 0.375f) << "into the tree";
  for (float z = 20.5f; z <= 29.5f; z += 0.5f) {
    EXPECT_GT(line.XAt(z), -3 + 0.15f) << "on the bridge at z " << z;
    EXPECT_LT(line.XAt(z), -1.5f - 0.15f) << "on the bridge at z " << z;
  }
  for (float z = 33; z <= 39; z += 0.5f) EXPECT_GT(std::fabs(line.XAt(z)), 0.3f + 0.375f) << "beside the fence";
  // The imp at x 1.5 sees 5.5 units down the track, 30 degrees either side of straight on.
  for (float z = 40; z <= 46; z += 0.25f) {
    float x = line.XAt(z);
    Vec3 to{x - 1.5f, 0, z - 46};
    float d = ax::length(to);
    bool seen = d < 5.5f + 0.375f && (d < 1e-3f || ax::angleBetween({0, 0, -1}, to) < 30);
    EXPECT_FALSE(seen) << "in the imp's eyes at z " << z << ", x " << x;
  }
  EXPECT_NEAR(line.XAt(54), -2, 0.39f + 0.375f) << "to the bystander";
}

TEST_F(TrackViewTest, AMisjudgingPlayerPlacesThingsOffByAFixedAmountEach) {
  view.Look({0, 0.5f, 0}, 60, 0);
  std::vector<TrackView::Thing> seen = view.Things();
  view.Misjudge(0.4f, 99);
  std::vector<TrackView::Thing> off = view.Things();
  ASSERT_EQ(seen.size(), off.size());
  bool moved = false;
  for (size_t i = 0; i < seen.size(); ++i) {
    float d = off[i].x0 - seen[i].x0;
    EXPECT_LE(std::fabs(d), 0.4f + 1e-5f);
    EXPECT_FLOAT_EQ(off[i].x1 - seen[i].x1, d) << "the whole thing, not its size";
    moved = moved || std::fabs(d) > 1e-3f;
  }
  EXPECT_TRUE(moved);
  view.Look({0, 0.5f, 0}, 60, 0);
  view.Misjudge(0.4f, 99);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_FLOAT_EQ(view.Things()[i].x0, off[i].x0) << "the same every look";
}

}  // namespace
