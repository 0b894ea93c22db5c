// The screen table: a screen added by one row boots with the others, is switched to and hides
// what its row says, and every state of the game has the one row its switch reads.
#include "game/ui/ScreenTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/core/log.h"
#include "engine/scene/registry_fields.h"
#include "game/app/GameInit.h"
#include "tests/game/ui/game_fixture.h"

namespace fs = std::filesystem;

// The component of a screen this test build adds: it counts its EnableUI calls.
class UIExtraScreen : public ax::Component {
  AX_COMPONENT(UIExtraScreen)

 public:
  int enabled = 0;
  void EnableUI() { ++enabled; }
};
AX_REGISTER(UIExtraScreen)

namespace {

using axtest::GameTest;

constexpr UISTATE kExtra = static_cast<UISTATE>(100);
ax::Ref<ax::GameObject> gExtraRoot;
ax::Ref<UIExtraScreen> gExtraScreen;

// The game's assets with one more screen template, Prefabs/UI/Extra.json.
void WriteAssetsWithExtraScreen(const fs::path& to) {
  const fs::path from = AX_ASSETS_DIR;
  for (const auto& e : fs::directory_iterator(from))
    if (e.path().filename() != "Prefabs") fs::create_directory_symlink(e.path(), to / e.path().filename());
  fs::create_directories(to / "Prefabs" / "UI");
  for (const auto& e : fs::directory_iterator(from / "Prefabs"))
    if (e.path().filename() != "UI") fs::create_directory_symlink(e.path(), to / "Prefabs" / e.path().filename());
  for (const auto& e : fs::directory_iterator(from / "Prefabs" / "UI"))
    fs::create_symlink(e.path(), to / "Prefabs" / "UI" / e.path().filename());
  std::ofstream(to / "Prefabs" / "UI" / "Extra.json") << R"({"kind": "template", "root": {"name": "Extra",
    "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]}, {"type": "UIExtraScreen"}]}})";
}

TEST_F(GameTest, AScreenAddedByOneRowBootsSwitchesAndHides) {
  axtest::TempDir assets;
  WriteAssetsWithExtraScreen(assets.str());
  using T = ScreenTable;
  T::ExtraRow row({.resource = "Extra",
                   .root = T::Root(&gExtraRoot),
                   .component = T::At(&gExtraScreen),
                   .state = kExtra,
                   .stateName = "EXTRA",
                   .enter = {T::Enable(), T::Hide(&UIManager::mainMenu), T::Show()}});
  RegisterGameComponents();  // the row's component, as the game's init registers every row's
  ASSERT_NE(ax::Registry::find("UIExtraScreen"), nullptr);

  ax::LogCapture logs;
  start(assets.str());
  boot();
  EXPECT_EQ(logs.count(ax::LogLevel::Error), 0u)
      << (logs.texts(ax::LogLevel::Error).empty() ? "" : logs.texts(ax::LogLevel::Error)[0]);
  // Booted with the others, hidden, its component fetched; the cover and the blocker stay on top.
  ASSERT_NE(gExtraRoot.get(), nullptr);
  ASSERT_NE(gExtraScreen.get(), nullptr);
  EXPECT_EQ(gExtraRoot->transform()->parent(), ui->canvas.get());
  EXPECT_FALSE(gExtraRoot->activeSelf());
  std::vector<std::string> order;
  for (ax::Transform* t : ui->canvas->children()) order.push_back(t->gameObject()->name());
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(order.end() - 3, order.end()),
            (std::vector<std::string>{"Extra", "Transition", "Raycast"}));
  EXPECT_EQ(UIManager::ScreenNames().back(), "Extra");
  EXPECT_EQ(screensUp(), std::vector<std::string>{"MainMenu"});
  EXPECT_EQ(gExtraScreen->enabled, 0);

  // Its state: named, present, and its switch does what its row says, in order.
  EXPECT_STREQ(UIManager::StateName(kExtra), "EXTRA");
  EXPECT_TRUE(ui->HasScreen(kExtra));
  ui->UIState(kExtra, 0);
  EXPECT_TRUE(ui->Blocked());
  frames(2);
  EXPECT_EQ(ui->currState, kExtra);
  EXPECT_EQ(gExtraScreen->enabled, 1);
  EXPECT_EQ(screensUp(), std::vector<std::string>{"Extra"}) << "the menu is hidden, the screen shown";
  EXPECT_FALSE(ui->Blocked());

  // The game's own rows do not know it: the menu comes back over it.
  ui->UIState(UISTATE::MENU, 0);
  frames(2);
  EXPECT_EQ(screensUp(), (std::vector<std::string>{"MainMenu", "Extra"}));
}

TEST(ScreenTable, EveryStateHasOneRowAndEveryScreenItShowsOrHidesIsARow) {
  std::set<UISTATE> states;
  std::set<std::string> names;
  std::set<std::string> resources;
  for (const ScreenTable::Row& row : ScreenTable::Rows()) {
    if (row.resource) {
      EXPECT_TRUE(resources.insert(row.resource).second) << row.resource << " has two rows";
      EXPECT_TRUE(bool(row.root)) << row.resource << " has nowhere to keep its root";
    }
    if (!row.state) {
      EXPECT_TRUE(row.enter.empty()) << row.resource << ": a switch without a state";
      continue;
    }
    EXPECT_TRUE(states.insert(*row.state).second) << row.stateName << " has two rows";
    ASSERT_NE(row.stateName, nullptr);
    EXPECT_TRUE(names.insert(row.stateName).second) << row.stateName;
    for (const ScreenTable::Step& step : row.enter) {
      bool shows = step.kind == ScreenTable::Step::Kind::Show || step.kind == ScreenTable::Step::Kind::Hide;
      if (!shows || !step.screen) continue;
      bool known = false;
      for (const ScreenTable::Row& other : ScreenTable::Rows()) known = known || other.root == step.screen;
      EXPECT_TRUE(known) << row.stateName << " shows or hides a screen that has no row";
    }
  }
  for (int s = static_cast<int>(UISTATE::MENU); s <= static_cast<int>(UISTATE::PROGRESS_SKIN); ++s)
    EXPECT_TRUE(states.count(static_cast<UISTATE>(s))) << "state " << s << " has no row: its switch would do nothing";
  EXPECT_STREQ(UIManager::StateName(UISTATE::PROGRESS_SKIN), "PROGRESS_SKIN");
  EXPECT_STREQ(UIManager::StateName(static_cast<UISTATE>(99)), "?");
}

}  // namespace
