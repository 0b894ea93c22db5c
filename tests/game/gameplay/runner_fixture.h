#pragma once
// A headless world with the game's own assets and a session controller, and helpers that
// build a stage around the real runner template: a stage root with its LevelController, the
// runner, a flat track and a finish line as the last child.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/scene/animator.h"
#include "engine/scene/world.h"
#include "game/gameplay/CutTree.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/session/GameManager.h"
#include "game/session/LevelController.h"

namespace axtest {

class RunnerTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    previousRoot = ax::AssetStore::root();
    ax::AssetStore::setRoot(AX_ASSETS_DIR);
    ax::AssetStore::clearCache();
    ax::Random::seed(7);
    gm = world.createObject("Services")->addComponent<GameManager>();
    for (int b = 0; b < 4; ++b) {
      gm->lightingColor.push_back({0.5f, 0.5f, 0.5f, 1});
      gm->fogColor.push_back({0.7f, 0.8f, 0.9f, 1});
      gm->skybox.push_back(ax::Material::gradientSky({0.2f, 0.4f, 0.8f, 1}, {0.8f, 0.9f, 1, 1}, {0.5f, 0.6f, 0.7f, 1}));
    }
  }
  void TearDown() override {
    ax::AssetStore::drain();
    ax::AssetStore::setRoot(previousRoot);
  }

  /// A stage root with the runner at the origin on a flat track of the given length, the
  /// finish line at finishZ as the root's last child; bound as the session's stage.
  PlayerMovement* buildStage(float finishZ = 60, float trackLength = 80) {
    stage = world.createObject("Stage");
    auto* lc = stage->addComponent<LevelController>();
    ax::GameObject* tpl = ax::AssetStore::loadTemplate("Prefabs/Characters/Runner");
    EXPECT_NE(tpl, nullptr);
    ax::GameObject* r = world.instantiate(tpl, stage->transform());
    r->transform()->setLocalPosition({0, 0.5f, 0});
    ax::GameObject* track = world.createObject("Track");
    track->transform()->setParent(stage->transform());
    track->transform()->setPosition({0, 0, trackLength / 2 - 10});
    track->addComponent<ax::BoxCollider>()->size = {6, 1, trackLength};
    finish = world.createObject("Finish");
    finish->setTag("Finish");
    finish->transform()->setParent(stage->transform());
    finish->transform()->setPosition({0, 0, finishZ});
    auto* line = finish->addComponent<ax::BoxCollider>();
    line->size = {8, 4, 0.6f};
    line->center = {0, 2, 0};
    line->isTrigger = true;
    gm->levelController = lc;
    lc->Init();
    runner = lc->playerMovement();
    world.frame(kFrame);  // start-up of every component
    return runner;
  }

  /// A static box tagged as given, standing on the track at (x, z).
  ax::GameObject* block(const std::string& tag, float x, float z, ax::Vec3 size = {0.8f, 1, 0.8f}) {
    ax::GameObject* g = world.createObject(tag);
    g->setTag(tag);
    g->transform()->setPosition({x, 0.5f, z});
    auto* c = g->addComponent<ax::BoxCollider>();
    c->size = size;
    c->center = {0, size.y / 2, 0};
    return g;
  }

  /// A loose object with a tag, for contact hooks called directly; it stands far from
  /// everything, so the physics never reports it.
  ax::Collision contactWith(const std::string& tag) {
    ax::GameObject* g = world.createObject(tag);
    g->setTag(tag);
    g->transform()->setPosition({0, -100, -100.0f - 3.0f * static_cast<float>(++loose)});
    ax::Collision c;
    c.gameObject = g;
    c.collider = g->addComponent<ax::BoxCollider>();
    return c;
  }

  /// Starts play as the menu's play button does.
  void play() {
    gm->SetIsGameplay(true);
    world.frame(kFrame);
  }
  void seconds(float s) { world.runFor(s, kFrame); }

  int alivePlanks() const {
    int n = 0;
    for (auto& p : runner->currWood) n += p ? 1 : 0;
    return n;
  }

  ax::World world;
  GameManager* gm = nullptr;
  ax::GameObject* stage = nullptr;
  ax::GameObject* finish = nullptr;
  PlayerMovement* runner = nullptr;
  std::string previousRoot;
  int loose = 0;
};

}  // namespace axtest
