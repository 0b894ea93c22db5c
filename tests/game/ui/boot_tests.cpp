// The boot of the whole game and the screen switches: the screens built under the canvas, the
// loading screen's label, bar and closing, a screen missing from the asset store, the switch
// table and the back key.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/platform/haptics.h"
#include "engine/render/sprite_sheet.h"
#include "engine/render/texture.h"
#include "engine/scene/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite_atlas.h"
#include "game/av/AudioManager.h"
#include "game/core/Const.h"
#include "game/gameplay/SkinPreview.h"
#include "game/services/AdsManager.h"
#include "game/ui/UILeave.h"
#include "game/ui/UILoading.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UIPause.h"
#include "game/ui/UISettings.h"
#include "tests/game/ui/game_fixture.h"

namespace fs = std::filesystem;

namespace {

using axtest::GameTest;

// Steps the boot by hand instead of calling boot(), because what it checks happens on the way: the
// draw order and the two moments of the closing can't be read back once the menu is up. The rest
// of the test then inspects the finished state.
TEST_F(GameTest, TheBootBuildsEveryScreenBehindTheLoadingScreenAndOpensTheMenu) {
  ax::LogCapture logs;
  // Watch the boot frame by frame: the loading screen covers everything until the menu switch.
  double closeStarted = -1, loadingHidden = -1;
  bool menuEverAboveLoading = false;
  // The bound of 600 frames turns a boot that hangs into a failure of the ASSERT after the loop
  // rather than an endless test.
  for (int f = 0; f < 600 && !ui->isFinishLoading; ++f) {
    frames(1);
    // Both pointers are read again on each pass, since either screen may not be built yet; the
    // checks below skip a null one.
    ax::GameObject* loading = ui->loadingScreen.get();
    ax::GameObject* menu = ui->mainMenu.get();
    // A higher sibling index draws later, so on top. The order counts only while the loading
    // screen is active; once it is hidden the menu may show.
    if (loading && menu && loading->activeSelf() &&
        menu->transform()->siblingIndex() > loading->transform()->siblingIndex())
      menuEverAboveLoading = true;
    ax::Animator* a = loading ? loading->getComponent<ax::Animator>() : nullptr;
    // Each time is latched once: -1 means not seen yet, and the hiding is looked for only after
    // the closing has been seen to start.
    if (closeStarted < 0 && a && a->isPlaying("Close")) closeStarted = ax::Time::unscaledTime();
    if (closeStarted >= 0 && loadingHidden < 0 && loading && !loading->activeSelf())
      loadingHidden = ax::Time::unscaledTime();
  }
  ASSERT_TRUE(ui->isFinishLoading);
  // This test doesn't go through boot(), so it fetches the manager itself before the checks below
  // use it.
  gm = GameManager::Instance().get();
  EXPECT_FALSE(menuEverAboveLoading) << "the loading screen draws above the menu while it is up";
  ASSERT_GE(closeStarted, 0);
  // Both times are sampled after whole frames, hence the tolerance of one and a half. If the
  // loading screen were never hidden, loadingHidden would still be -1 and the negative difference
  // would fail here too.
  EXPECT_NEAR(loadingHidden - closeStarted, 0.4, 1.5 * kFrame)
      << "the menu switch hides the loading screen before its own 0.67 s closing has run out";

  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_EQ(screensUp(), std::vector<std::string>{"MainMenu"});
  EXPECT_FALSE(ui->Blocked());
  // Every screen under the canvas, each with its component; the cover and the blocker on top.
  std::vector<std::string> order;
  for (ax::Transform* t : ui->canvas->children()) order.push_back(t->gameObject()->name());
  // The set drops order and repeats, so the comparison is about which screens exist; the vector
  // keeps the order for the two checks on the topmost children.
  std::set<std::string> names(order.begin(), order.end());
  EXPECT_EQ(names, std::set<std::string>(UIManager::ScreenNames().begin(), UIManager::ScreenNames().end()));
  // With fewer than two children, size() - 2 would wrap round to a huge unsigned index, so this
  // has to stop the test first.
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[order.size() - 2], "Transition");
  EXPECT_EQ(order.back(), "Raycast");
  EXPECT_TRUE(ui->uiLoading && ui->uiMenu && ui->uiGameplay && ui->uiLeave && ui->uiWin && ui->uiLose && ui->uiShop &&
              ui->uiProgress && ui->uiSettings && ui->uiTransition && ui->uiPause);
  EXPECT_FALSE(ui->tutorial->activeSelf()) << "the tutorial starts hidden";
  // The bar's increments add up to one; the bar shows its maximum.
  EXPECT_NEAR(ui->uiLoading->currValue, 1.0f, 1e-5f);
  // The total is a sum of floats and needs a tolerance. The bar runs one increment ahead of it and
  // stops at its maximum, so it can be compared exactly.
  EXPECT_EQ(ui->uiLoading->loadingBar->value, 1.0f);
  // The preloads ran: clips, the profile, the stage; the house preview shows the first house.
  EXPECT_EQ(AudioManager::Instance()->SFXClip.size(), size_t(Const::TOTAL_SFX));
  // The size alone would also fit a list of empty slots; a first clip that isn't null shows that
  // loading took place.
  EXPECT_NE(AudioManager::Instance()->SFXClip[0], nullptr);
  EXPECT_NE(gm->LevelController(), nullptr);
  SkinPreview* houses = gm->skinPreviewHouse.get();
  ASSERT_NE(houses, nullptr);
  EXPECT_TRUE(houses->skins[0]->activeSelf());
  EXPECT_FALSE(houses->skins[1]->activeSelf());
  // The menu shows the balance and the level as they are.
  EXPECT_EQ(ui->uiMenu->money->text, std::to_string(gm->Money()));
  EXPECT_EQ(ui->uiMenu->level->text, "1");
  EXPECT_EQ(logs.count(ax::LogLevel::Error), 0u)
      << (logs.texts(ax::LogLevel::Error).empty() ? "" : logs.texts(ax::LogLevel::Error)[0]);
  // Nothing is drawn headless, so no picture the screens use was decoded.
  for (const char* path : {"Textures/UI", "Textures/Portraits", "Textures/PortraitMasks", "Textures/Houses/House0"}) {
    auto atlas = ax::AssetStore::load<ax::SpriteAtlas>(path);
    ASSERT_TRUE(atlas && atlas->texture()) << path;
    // A texture that isn't empty yet has zero decoded bytes holds its picture still packed.
    // Without this check a texture that failed to load would pass the next one.
    EXPECT_FALSE(atlas->texture()->empty()) << path;
    EXPECT_EQ(atlas->texture()->decodedBytes(), 0u) << path;
  }
  auto sheet = ax::AssetStore::load<ax::SpriteSheet>("Textures/Sprites");
  ASSERT_TRUE(sheet && sheet->texture());
  EXPECT_EQ(sheet->texture()->decodedBytes(), 0u);
}

// Drives one loading screen without the boot around it, so the bar gets a single known increment
// and no menu switch cuts the closing short.
TEST_F(GameTest, TheLoadingScreenCyclesItsLabelRunsItsBarAheadAndCloses) {
  // The loading screen alone, under a canvas of its own.
  ax::GameObject* canvas = app->world.createObject("Stand-alone canvas");
  canvas->addComponent<ax::Canvas>();
  ax::GameObject* t = ax::AssetStore::loadTemplate(Const::UI_PATH + "Loading");
  ASSERT_NE(t, nullptr);
  ui->setEnabled(false);  // no boot: only this screen
  ax::GameObject* screen = app->world.instantiate(t, canvas->transform());
  UILoading* loading = screen->getComponent<UILoading>();
  frames(1);
  ASSERT_EQ(loading->loading->text, "Loading");
  loading->AddLoadingBar(0.1f);
  EXPECT_FLOAT_EQ(loading->currValue, 0.1f);
  // Sample the label every frame for one cycle and a bit.
  std::vector<std::pair<double, std::string>> changes;
  std::string last = loading->loading->text;
  double start = ax::Time::time();
  // 3.2 s takes in the changes due at 0.75, 1.5, 2.25 and 3.0 s and ends before a fifth at 3.75 s.
  while (ax::Time::time() - start < 3.2) {
    frames(1);
    // The assignment inside the call stores the new text and moves last on in one step, so each
    // change is recorded once.
    if (loading->loading->text != last) changes.emplace_back(ax::Time::time() - start, last = loading->loading->text);
  }
  EXPECT_NEAR(loading->loadingBar->value, 0.2f, 1e-5f) << "one increment ahead of the total";
  // Has to be fatal: the loop below indexes four entries.
  ASSERT_EQ(changes.size(), 4u);
  const char* expected[] = {"Loading.", "Loading..", "Loading...", "Loading"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(changes[i].second, expected[i]);
    // The third change, i = 2, is "Loading..." with three dots at 0.75 * 3 = 2.25 s, give or take
    // two frames.
    EXPECT_NEAR(changes[i].first, 0.75 * double(i + 1), 2 * kFrame) << expected[i];
  }
  loading->FadeAnimation();
  EXPECT_TRUE(screen->getComponent<ax::Animator>()->isPlaying("Close"));
  // The two waits straddle the 0.67 s closing: still up at 0.6 s, gone by 0.7 s. In the boot the
  // menu switch ends it earlier, at 0.4 s.
  seconds(0.6f);
  EXPECT_TRUE(screen->activeSelf());
  seconds(0.1f);
  EXPECT_FALSE(screen->activeSelf()) << "hidden 0.67 s after the closing started";
}

// Builds a store out of symbolic links that lacks one prefab, boots from it, and then tries both
// ways to the missing screen: its menu button and a direct switch.
TEST_F(GameTest, AMissingScreenIsLoggedOnceAndTheGameGoesOnWithoutIt) {
  // A copy of the asset store without the shop.
  axtest::TempDir assets;
  // A linked folder shows all its contents, so the folders on the path to the missing file,
  // Prefabs and Prefabs/UI, are made as real ones and filled entry by entry; the others are linked
  // whole.
  for (const auto& e : fs::directory_iterator(AX_ASSETS_DIR))
    if (e.path().filename() != "Prefabs")
      fs::create_directory_symlink(e.path(), fs::path(assets.str()) / e.path().filename());
  fs::create_directories(fs::path(assets.str()) / "Prefabs" / "UI");
  for (const auto& e : fs::directory_iterator(fs::path(AX_ASSETS_DIR) / "Prefabs"))
    if (e.path().filename() != "UI")
      fs::create_directory_symlink(e.path(), fs::path(assets.str()) / "Prefabs" / e.path().filename());
  for (const auto& e : fs::directory_iterator(fs::path(AX_ASSETS_DIR) / "Prefabs" / "UI"))
    if (e.path().filename() != "Shop.json")
      fs::create_symlink(e.path(), fs::path(assets.str()) / "Prefabs" / "UI" / e.path().filename());

  // The capture begins before start(), so an error logged while the app comes up is counted as
  // well.
  ax::LogCapture logs;
  start(assets.str());
  boot();
  auto errors = logs.texts(ax::LogLevel::Error);
  // Exactly one error: a second line would mean the missing prefab is reported again or that
  // something else broke because of it. It also guards errors[0].
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Prefabs/UI/Shop"), std::string::npos) << errors[0];
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_EQ(screensUp(), std::vector<std::string>{"MainMenu"});
  EXPECT_FALSE(ui->shop);
  EXPECT_FALSE(ui->uiShop);

  // The shop button does nothing; the others work.
  uint64_t pulses = ax::Haptics::pulseCount();
  tap(ui->uiMenu->shop->gameObject());
  seconds(0.2f);
  EXPECT_EQ(ui->currState, UISTATE::MENU);
  EXPECT_FALSE(ui->Blocked());
  EXPECT_EQ(ax::Haptics::pulseCount(), pulses) << "not even its pulse";
  EXPECT_EQ(screensUp(), std::vector<std::string>{"MainMenu"});
  tap(ui->uiMenu->settings->gameObject());
  seconds(0.2f);
  EXPECT_EQ(ui->currState, UISTATE::SETTINGS);
  // A switch to the missing screen passes over it.
  ui->UIState(UISTATE::SHOP, 0);
  frames(1);
  // The state still becomes SHOP and the menu is still hidden: a null screen is skipped without
  // abandoning the rest of the switch.
  EXPECT_EQ(ui->currState, UISTATE::SHOP);
  EXPECT_FALSE(ui->mainMenu->activeSelf());
}

// Runs each row of a table from the same starting point, looking twice: right after the call, when
// only the blocker has changed, and one frame later, when the switch is complete.
TEST_F(GameTest, EachSwitchShowsAndHidesItsScreensBehindTheBlocker) {
  boot();
  struct Case {
    UISTATE state;
    std::vector<std::string> shown, hidden;
    float timeScale;  // after the switch, from 0.5 before it; 0.5 when the state leaves it
  };
  const std::vector<Case> cases = {
      {UISTATE::LEAVE, {"MainMenu", "Leave"}, {}, 0.5f},
      {UISTATE::SETTINGS, {"MainMenu", "Settings"}, {}, 0.5f},
      {UISTATE::SONGSELECT, {"MainMenu"}, {}, 0.5f},
      {UISTATE::INGAME, {"Gameplay"}, {"MainMenu", "Win", "Lose", "Shop"}, 1},
      {UISTATE::WIN, {"Win"}, {"Gameplay", "Lose"}, 1},
      {UISTATE::LOSE, {"Lose"}, {"Gameplay", "Win"}, 1},
      {UISTATE::SHOP, {"Shop"}, {"MainMenu", "Win", "Lose"}, 1},
      {UISTATE::PAUSE, {"MainMenu", "Pause"}, {}, 0},
      {UISTATE::HOUSE, {"HouseView"}, {"MainMenu"}, 0.5f},
      {UISTATE::PROGRESS_SKIN, {"MainMenu", "ProgressHouse"}, {"Win"}, 0.5f},
      {UISTATE::MENU,
       {"MainMenu"},
       {"Loading", "Leave", "Pause", "Gameplay", "Shop", "Settings", "Win", "Lose", "HouseView", "ProgressHouse"},
       0.5f},
  };
  auto root = [&](const std::string& name) { return ui->canvas->find(name)->gameObject(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(UIManager::StateName(c.state));
    // From the menu, with every other screen down (the menu switch does that) and some up to hide.
    ui->UIState(UISTATE::MENU, 0);
    frames(1);
    // Raises the screens that the switch must hide; otherwise they would already be down and the
    // checks for hidden would prove nothing.
    for (const std::string& n : c.hidden) root(n)->setActive(true);
    // 0.5 is a value that no row's switch sets, so finding it afterwards shows the time scale was
    // left alone, while 0 or 1 shows it was set.
    ax::Time::setTimeScale(0.5f);
    std::vector<std::string> before = screensUp();
    int interstitials = AdsManager::Instance()->countInterstitial;
    ui->UIState(c.state, 0);
    EXPECT_TRUE(ui->Blocked()) << "the blocker goes up at once";
    // The one extra entry is the blocker itself, which screensUp() counts. Equal sizes would mean
    // it didn't go up, other differences that screens changed too early.
    EXPECT_EQ(screensUp().size(), before.size() + 1) << "the screens change on a later frame";
    frames(1);
    EXPECT_FALSE(ui->Blocked());
    EXPECT_EQ(ui->currState, c.state);
    for (const std::string& n : c.shown) EXPECT_TRUE(root(n)->activeSelf()) << n << " is shown";
    for (const std::string& n : c.hidden) EXPECT_FALSE(root(n)->activeSelf()) << n << " is hidden";
    EXPECT_EQ(ax::Time::timeScale(), c.timeScale);
    bool result = c.state == UISTATE::WIN || c.state == UISTATE::LOSE;
    EXPECT_EQ(AdsManager::Instance()->countInterstitial, interstitials + (result ? 1 : 0))
        << "an occasion for an interstitial on each result screen";
  }
  // The time scale is global and the last row leaves it at 0.5, which would slow whatever runs
  // next.
  ax::Time::setTimeScale(1);
}

// The back key, state by state, each row on a fresh start of the app: what the player is looking
// at when he presses it, and what it does.
TEST_F(GameTest, TheBackKeyAnswersTheMenuThePromptAndTheSettingsAndNothingElse) {
  enum class Answer { Nothing, LeavePrompt, CancelsPrompt, ClosesSettings };
  // reach is a function rather than a prepared state because it must run after the row's own
  // start().
  struct Case {
    const char* name;
    std::function<void()> reach;
    Answer answer;
  };
  // Makes the reach step for a state that needs only a switch. The state is captured by value,
  // since the returned function runs long after open() has returned.
  auto open = [&](UISTATE s) {
    return [this, s] {
      boot();
      ui->UIState(s, 0);
      frames(1);
    };
  };
  auto settingsUp = [this] {
    boot();
    tap(ui->uiMenu->settings->gameObject());
    seconds(0.1f);
    ASSERT_EQ(ui->currState, UISTATE::SETTINGS);
  };
  const Case cases[] = {
      {"the first frame of the boot", [this] { frames(1); }, Answer::Nothing},
      {"the loading screen, every screen built under it",
       [this] {
         ASSERT_TRUE(app->world.runUntil([&] { return ui->raycast && ui->uiSettings; }, 600));
         ASSERT_FALSE(ui->isFinishLoading);
       },
       Answer::Nothing},
      {"the loading screen closing, the menu on its way",
       [this] {
         // The state already reads MENU here while the blocker is still up, so an answer to the
         // key based on the state alone would open the prompt in the middle of the boot.
         ASSERT_TRUE(app->world.runUntil([&] { return ui->currState == UISTATE::MENU && ui->Blocked(); }, 600));
         ASSERT_FALSE(ui->isFinishLoading);
       },
       Answer::Nothing},
      {"the main menu", [this] { boot(); }, Answer::LeavePrompt},
      {"the main menu after the settings panel was closed",
       [&] {
         settingsUp();
         tap(ui->uiSettings->accept->gameObject());
         seconds(0.6f);
         // Closing the settings leaves the state at SONGSELECT, not MENU, though the player sees
         // the same main menu; the back key has to treat both alike.
         ASSERT_EQ(ui->currState, UISTATE::SONGSELECT);
         ASSERT_FALSE(ui->settings->activeSelf());
       },
       Answer::LeavePrompt},
      {"the main menu after the leave prompt was cancelled",
       [this] {
         boot();
         back();
         frames(1);
         tap(ui->uiLeave->cancel->gameObject());
         seconds(0.4f);
         ASSERT_EQ(ui->currState, UISTATE::MENU);
       },
       Answer::LeavePrompt},
      {"the leave prompt",
       [this] {
         boot();
         back();
         frames(1);
         ASSERT_EQ(ui->currState, UISTATE::LEAVE);
       },
       Answer::CancelsPrompt},
      {"the settings panel", settingsUp, Answer::ClosesSettings},
      {"a run", open(UISTATE::INGAME), Answer::Nothing},
      {"the win screen", open(UISTATE::WIN), Answer::Nothing},
      {"the lose screen", open(UISTATE::LOSE), Answer::Nothing},
      {"the shop", open(UISTATE::SHOP), Answer::Nothing},
      {"the house collection", open(UISTATE::HOUSE), Answer::Nothing},
      {"the skin progress screen", open(UISTATE::PROGRESS_SKIN), Answer::Nothing},
      {"the pause panel", open(UISTATE::PAUSE), Answer::Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    c.reach();
    // A failed ASSERT inside reach() returns only from that lambda, so the test has to stop itself
    // here before judging a state that was not reached.
    if (HasFatalFailure()) return;
    // Taken after reach() and before the key, so the pulses and switches made on the way there are
    // not put down to the key.
    const UISTATE before = ui->currState;
    const int switches = ui->CompletedSwitches();
    const uint64_t pulses = ax::Haptics::pulseCount();
    const bool booted = ui->isFinishLoading;
    back();
    switch (c.answer) {
      case Answer::Nothing:
        // Half a second gives a delayed answer time to show before the row concludes that nothing
        // happened.
        seconds(0.5f);
        EXPECT_EQ(ax::Haptics::pulseCount(), pulses);
        EXPECT_FALSE(ui->leave->activeSelf());
        // The first three rows press the key before the boot is over, when the state still moves
        // on by itself; comparing it with before makes sense only for the others.
        if (booted) {
          EXPECT_EQ(ui->currState, before);
          EXPECT_EQ(ui->CompletedSwitches(), switches);
        } else {
          // The boot goes on to its own menu, with no prompt over it.
          boot();
          EXPECT_EQ(ui->currState, UISTATE::MENU);
          EXPECT_FALSE(ui->leave->activeSelf());
          EXPECT_TRUE(ui->mainMenu->activeSelf());
          EXPECT_FALSE(ui->loadingScreen->activeSelf());
        }
        break;
      case Answer::LeavePrompt:
        // Checked before any frame runs: the pulse and the blocker answer the key at once, and the
        // prompt follows a frame later.
        EXPECT_EQ(ax::Haptics::pulseCount(), pulses + 1);
        EXPECT_EQ(ax::Haptics::lastPulseMs(), 25);
        EXPECT_TRUE(ui->Blocked());
        back();  // while the switch is pending: nothing more
        frames(1);
        EXPECT_EQ(ui->currState, UISTATE::LEAVE);
        EXPECT_TRUE(ui->leave->activeSelf());
        EXPECT_TRUE(ui->mainMenu->activeSelf()) << "over the menu";
        EXPECT_EQ(ax::Haptics::pulseCount(), pulses + 1);
        break;
      case Answer::CancelsPrompt:
        // As its button does: the prompt closes and goes 0.33 s later.
        EXPECT_TRUE(ui->leave->activeSelf());
        EXPECT_TRUE(ui->leave->getComponent<ax::Animator>()->isPlaying("Close"));
        // 0.3 s and then 0.35 s in total fall on either side of the prompt's 0.33 s closing.
        seconds(0.3f);
        EXPECT_TRUE(ui->leave->activeSelf());
        seconds(0.05f);
        EXPECT_FALSE(ui->leave->activeSelf());
        EXPECT_EQ(ui->currState, UISTATE::MENU);
        break;
      case Answer::ClosesSettings:
        // As its accept does: the panel closes, and half a second later the state is SONGSELECT.
        seconds(0.3f);
        EXPECT_FALSE(ui->settings->activeSelf()) << "the closing hides the panel";
        EXPECT_EQ(ui->currState, UISTATE::SETTINGS);
        // Brings the wait to 0.55 s, just past the half second after which the state changes; at
        // 0.3 s the panel was already gone but the state still SETTINGS.
        seconds(0.25f);
        EXPECT_EQ(ui->currState, UISTATE::SONGSELECT);
        break;
    }
    // The pause panel, the last row, stops time altogether, and that would outlive this test.
    ax::Time::setTimeScale(1);
  }
}

// Hands the manager a loading screen before its first frame and checks that the boot adopts that
// object instead of building a second one beside it.
TEST_F(GameTest, ALoadingScreenPlacedInTheSceneIsShownAndUsedInsteadOfANewOne) {
  ax::GameObject* t = ax::AssetStore::loadTemplate(Const::UI_PATH + "Loading");
  ASSERT_NE(t, nullptr);
  ax::GameObject* placed = app->world.instantiate(t, ui->canvas.get());
  // Starts hidden, so that finding it active after a few frames proves the manager showed it.
  placed->setActive(false);
  ui->loadingScreen = placed;
  frames(3);
  EXPECT_TRUE(placed->activeSelf());
  boot();
  EXPECT_EQ(ui->loadingScreen.get(), placed);
  EXPECT_EQ(ui->uiLoading.get(), placed->getComponent<UILoading>());
  int loadings = 0;
  for (ax::Transform* c : ui->canvas->children()) loadings += c->gameObject()->name() == "Loading";
  // A screen built in addition would carry the same name and make this 2, even if the manager's
  // handle still pointed to the placed one.
  EXPECT_EQ(loadings, 1);
  EXPECT_NEAR(ui->uiLoading->currValue, 1.0f, 1e-5f) << "the placed screen's bar ran";
}

// Waits half a second into a run first, to show that entering the game doesn't bring the tutorial
// up by itself, then turns it on and off by the explicit call.
TEST_F(GameTest, TheTutorialChangesOnlyWhenAskedAndEndsHidden) {
  boot();
  ui->UIState(UISTATE::INGAME, 0);
  seconds(0.5f);
  EXPECT_FALSE(ui->tutorial->activeSelf());
  ui->SetActiveTutorial(true);
  EXPECT_TRUE(ui->tutorial->activeSelf());
  ui->SetActiveTutorial(false);
  EXPECT_FALSE(ui->tutorial->activeSelf());
}

}  // namespace
