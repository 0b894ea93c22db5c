#pragma once
// The game as the executable starts it, headless: the main scene on the real assets (or another
// asset folder) with the profile store on a scratch folder, booted by its screen manager. A test
// plays it as a player does (taps on elements, the back key, the window losing the focus) and
// can start the app again on the same saves.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/prefs/pref_store.h"
#include "engine/scene/world.h"
#include "engine/ui/script_runner.h"
#include "engine/ui/ui_system.h"
#include "game/app/Game.h"
#include "game/session/GameManager.h"
#include "game/session/PrefStoreExt.h"
#include "game/session/UserData.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UIGetSkin.h"
#include "game/ui/UILeave.h"
#include "game/ui/UILoading.h"
#include "game/ui/UILose.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UIPause.h"
#include "game/ui/UISettings.h"
#include "game/ui/UIShop.h"
#include "game/ui/UITransition.h"
#include "game/ui/UIWin.h"
#include "tests/engine/prefs/prefs_test_util.h"

namespace axtest {

/// One start of the app: a world with the main scene, on a data folder.
class AppRun {
 public:
  explicit AppRun(const std::string& dataDir, const std::string& assetsDir = AX_ASSETS_DIR) {
    previousRoot_ = ax::AssetStore::root();
    ax::AssetStore::setRoot(assetsDir);
    ax::AssetStore::clearCache();
    ax::PrefStore::openMain(dataDir);
    ax::Input::feedScreenSize({540, 960});
    if (ax::GameObject* t = ax::AssetStore::loadTemplate(Game::MAIN_SCENE)) world.instantiate(t);
    ui = UIManager::Instance().get();
  }
  ~AppRun() {
    ax::PrefStore::closeMain();
    ax::PrefStore::main().deleteAll();
    ax::AssetStore::drain();
    ax::AssetStore::setRoot(previousRoot_);
  }
  AppRun(const AppRun&) = delete;
  AppRun& operator=(const AppRun&) = delete;

  ax::World world;
  UIManager* ui = nullptr;

 private:
  std::string previousRoot_;
};

class GameTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override { start(); }

  /// Starts the app (again) on the test's data folder; the earlier run is shut down first.
  void start(const std::string& assetsDir = AX_ASSETS_DIR) {
    app.reset();
    app = std::make_unique<AppRun>(data.str(), assetsDir);
    ui = app->ui;
  }
  /// Shuts the app down, replaces its saves with a profile and further integer keys (the skin and
  /// house flags), and starts it again on them (not booted yet).
  void startWith(const UserData& profile, const std::vector<std::pair<std::string, int>>& keys = {}) {
    app.reset();
    {
      ax::PrefStore store(data.str());
      store.deleteAll();
      store.setString(PrefStoreExt::DATA_KEY, profile.ToJson());
      for (const auto& [key, value] : keys) store.setInt(key, value);
      ASSERT_TRUE(store.flush());
    }
    start();
  }
  /// The value under a key as the file holds it now (flushed writes only), read by the sqlite3
  /// shell; "" when the key is not on disk.
  std::string stored(const std::string& key) const {
    std::string out = sqliteShell(data / "prefs.sqlite", "SELECT value FROM prefs WHERE key='" + key + "';");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  /// The profile as the file holds it now.
  UserData storedProfile() const {
    auto d = UserData::FromJson(stored(PrefStoreExt::DATA_KEY));
    EXPECT_TRUE(d.has_value()) << "no profile on disk";
    return d.value_or(UserData{});
  }
  /// Runs the boot until the main menu takes touches.
  void boot() {
    ASSERT_TRUE(app->world.runUntil([&] { return ui->isFinishLoading; }, 600)) << "the boot never finished";
    gm = GameManager::Instance().get();
    frames(1);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app->world.frame(kFrame);
  }
  void seconds(float s) { app->world.runFor(s, kFrame); }

  /// A press and a release at the element's centre, a frame each, and a frame for what follows.
  /// With mustLand the element must be visible, interactable and on top where it is touched.
  void tap(ax::GameObject* element, bool mustLand = true) {
    ASSERT_NE(element, nullptr);
    if (mustLand) {
      ASSERT_EQ(ax::ScriptRunner::tapBlocker(app->world, element), "") << element->name();
    }
    ax::Vec2 at = ax::UiSystem::centreOf(element);
    ax::Input::feedPointerDown(0, at);
    frames(1);
    ax::Input::feedPointerUp(0, at);
    frames(2);
  }
  /// An element by its path from the canvas ("Settings/Panel/Sound/Switch").
  ax::GameObject* element(const std::string& path) {
    std::string why;
    ax::GameObject* go = ax::ScriptRunner::resolve(app->world, path, why);
    EXPECT_NE(go, nullptr) << why;
    return go;
  }
  void back() {
    ax::Input::feedBack();
    frames(1);
  }
  /// The names of the screen roots that are up, in drawing order.
  std::vector<std::string> screensUp() const {
    std::vector<std::string> out;
    if (ax::Transform* c = ui->canvas.get())
      for (ax::Transform* t : c->children())
        if (t->gameObject()->activeSelf()) out.push_back(t->gameObject()->name());
    return out;
  }
  /// The analytics events logged so far: name and the one parameter's value.
  std::vector<std::pair<std::string, std::string>> events() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::stringstream in(readText(data / "analytics.jsonl"));
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line, nullptr, false);
      if (!j.is_object() || !j["params"].is_object() || j["params"].empty()) continue;
      out.emplace_back(j["name"].get<std::string>(), j["params"].begin().value().get<std::string>());
    }
    return out;
  }

  TempDir data;
  std::unique_ptr<AppRun> app;
  UIManager* ui = nullptr;
  GameManager* gm = nullptr;
};

}  // namespace axtest
