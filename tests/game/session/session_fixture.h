#pragma once
// A small session to play with: the store on a scratch folder, a temp asset root with twenty
// plain stages (a root with its LevelController, a runner, a track and the finish line last) and
// the nine houses of each kind, and a scene holding GameManager, the camera follower and the
// stage parent.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/time.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/material.h"
#include "engine/scene/world.h"
#include "game/session/CameraMovement.h"
#include "game/session/GameManager.h"
#include "game/session/LevelController.h"
#include "tests/engine/prefs/prefs_test_util.h"
#include "tests/support/temp_assets.h"

class SessionTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;
  static constexpr float kFinishZ = 100.0f;

  void SetUp() override {
    ASSERT_TRUE(ax::PrefStore::openMain(dir.str()));
    for (int s = 1; s <= 20; ++s) writeStage(s);
    for (int h = 0; h <= 8; ++h) {
      writeHouse("House_0" + std::to_string(h));
      writeHouse("Finish_House_0" + std::to_string(h));
    }
    stages = world.createObject("Stages");
    camera = world.createObject("Main Camera");
    gm = world.createObject("Services")->addComponent<GameManager>();
    gm->objectParent = stages->transform();
    gm->camMove = camera->addComponent<CameraMovement>();
    for (int b = 0; b < 4; ++b) {
      gm->lightingColor.push_back({0.1f * b, 0.2f, 0.3f, 1});
      gm->fogColor.push_back({0.5f, 0.1f * b, 0.5f, 1});
      gm->skybox.push_back(ax::Material::gradientSky({}, {}, {}, "Sky" + std::to_string(b)));
    }
  }
  void TearDown() override {
    ax::PrefStore::closeMain();
    ax::PrefStore::main().deleteAll();
  }

  // A stage: its number in the root's name, the finish line at z = finishZ as the last child.
  void writeStage(int n, float finishZ = kFinishZ, bool withRunner = true) {
    nlohmann::json children = nlohmann::json::array();
    if (withRunner)
      children.push_back({{"name", "Runner"}, {"position", {0, 1, 0}}, {"components", {{{"type", "PlayerMovement"}}}}});
    children.push_back({{"name", "Track"}});
    children.push_back({{"name", "Finish"}, {"position", {0, 0, finishZ}}});
    nlohmann::json t = {{"kind", "template"},
                        {"root",
                         {{"name", "Stage" + std::to_string(n)},
                          {"components", {{{"type", "LevelController"}}}},
                          {"children", children}}}};
    assets.write("Prefabs/Stages/Stage" + std::to_string(n) + ".json", t.dump());
  }
  // A house: a model (its first renderer) with a roof of its own.
  void writeHouse(const std::string& name) {
    nlohmann::json model = {{"name", "Model"},
                            {"components", {{{"type", "MeshRenderer"}}}},
                            {"children", {{{"name", "Roof"}, {"components", {{{"type", "MeshRenderer"}}}}}}}};
    nlohmann::json t = {{"kind", "template"}, {"root", {{"name", name}, {"children", {model}}}}};
    assets.write("Prefabs/Props/" + name + ".json", t.dump());
  }

  // Runs the session boot and waits until its stage load has finished.
  void boot() {
    gm->startTask(gm->Preload());
    ASSERT_TRUE(world.runUntil([&] { return gm->LevelController() != nullptr && gm->silhouetteHouse; }, 30));
    world.frame(kFrame);  // the load's last wait
  }
  // Runs one more stage load to its end.
  void reload() {
    ax::TaskHandle h = gm->startTask(gm->LoadLevel(false));
    ASSERT_TRUE(world.runUntil([&] { return !h.running(); }, 30));
  }

  std::vector<nlohmann::json> analytics() const {
    std::vector<nlohmann::json> out;
    std::stringstream in(axtest::readText(dir / "analytics.jsonl"));
    for (std::string l; std::getline(in, l);) out.push_back(nlohmann::json::parse(l));
    return out;
  }
  // The profile as it is on disk right now, read by the sqlite3 shell (flushed writes only).
  UserData onDisk() const {
    std::string text = axtest::sqliteShell(dir / "prefs.sqlite", "SELECT value FROM prefs WHERE key='_data';");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    auto d = UserData::FromJson(text);
    EXPECT_TRUE(d.has_value()) << "no profile on disk: '" << text << "'";
    return d.value_or(UserData{});
  }
  // The integer stored under a key, or "" when the key is not on disk.
  std::string intOnDisk(const std::string& key) const {
    std::string out = axtest::sqliteShell(dir / "prefs.sqlite", "SELECT value FROM prefs WHERE key='" + key + "';");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  axtest::TempDir dir;
  axtest::TempAssets assets;
  ax::World world;
  ax::GameObject* stages = nullptr;
  ax::GameObject* camera = nullptr;
  GameManager* gm = nullptr;
};
