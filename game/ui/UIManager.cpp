#include "game/ui/UIManager.h"

#include "engine/assets/asset_store.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/haptics.h"
#include "engine/platform/startup.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/render_system.h"
#include "engine/scene/registry_fields.h"
#include "engine/ui/sprite_atlas.h"
#include "game/av/AudioManager.h"
#include "game/core/Chronos.h"
#include "game/core/Const.h"
#include "game/core/PreLoader.h"
#include "game/core/Vesk.h"
#include "game/gameplay/SkinPreview.h"
#include "game/services/AdsManager.h"
#include "game/session/GameManager.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UIGetSkin.h"
#include "game/ui/UILeave.h"
#include "game/ui/UILoading.h"
#include "game/ui/UILose.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UIPause.h"
#include "game/ui/UISaveNotice.h"
#include "game/ui/UISettings.h"
#include "game/ui/UIShop.h"
#include "game/ui/UITransition.h"
#include "game/ui/UIWin.h"

AX_REGISTER(UIManager, canvas, loadingScreen, mainMenu, gameplay, tutorial, houseView, shop, settings, progress, win,
            lose, leave, transition, raycast, pause)

namespace {
// The pictures the screens are cut from: the interface's before the screens' files, since the
// loading screen needs it at once, and the portraits after them, for the screens built later.
const char* const kInterfaceAtlas = "Textures/UI";
const char* const kPortraitAtlas = "Textures/Portraits";

void Show(const ax::Ref<ax::GameObject>& root, bool on) {
  if (ax::GameObject* g = root.get()) g->setActive(on);
}
}  // namespace

const std::vector<std::string>& UIManager::ScreenNames() {
  static const std::vector<std::string> names = {"Loading", "MainMenu",   "Gameplay",      "Tutorial", "HouseView",
                                                 "Shop",    "Settings",   "ProgressHouse", "Win",      "Lose",
                                                 "Leave",   "Transition", "Raycast",       "Pause",    "SaveNotice"};
  return names;
}

const char* UIManager::StateName(UISTATE s) {
  switch (s) {
    case UISTATE::MENU:
      return "MENU";
    case UISTATE::LEAVE:
      return "LEAVE";
    case UISTATE::SONGSELECT:
      return "SONGSELECT";
    case UISTATE::INGAME:
      return "INGAME";
    case UISTATE::SETTINGS:
      return "SETTINGS";
    case UISTATE::WIN:
      return "WIN";
    case UISTATE::LOSE:
      return "LOSE";
    case UISTATE::SHOP:
      return "SHOP";
    case UISTATE::PAUSE:
      return "PAUSE";
    case UISTATE::HOUSE:
      return "HOUSE";
    case UISTATE::PROGRESS_SKIN:
      return "PROGRESS_SKIN";
  }
  return "?";
}

void UIManager::onStart() {
  // A service made on demand (no scene, no canvas) has nowhere to build screens: it only switches.
  if (!canvas) {
    Vesk::Log("UIManager: no canvas, so no screens are built");
    return;
  }
  startTask(Boot());
}

ax::Task UIManager::LoadScreen(const std::string& name, ax::Ref<ax::GameObject>& into, bool active) {
  std::string path = Const::UI_PATH + name;
  co_await PreLoader::Load(
      path, [&into](ax::GameObject* root) { into = root; }, canvas.get(), active);
  if (!into) Vesk::LogError("UIManager: the screen " + path + " is missing; the game goes on without it");
}

void UIManager::Bar(float value) {
  if (UILoading* l = uiLoading.get()) l->AddLoadingBar(value);
}

ax::Task UIManager::Boot() {
  // Every screen's file is read, and the pictures they use decoded, in the background from the
  // start, so each load below finds its file ready and takes only the loader's one fixed step.
  ax::AssetStore::prefetch<ax::SpriteAtlas>(kInterfaceAtlas);
  for (const std::string& name : ScreenNames())
    if (name != "Loading" || !loadingScreen) ax::AssetStore::prefetchTemplate(Const::UI_PATH + name);
  ax::AssetStore::prefetch<ax::SpriteAtlas>(kPortraitAtlas);
  // 1. The loading screen: the designer's, or a new one, shown at once.
  if (ax::GameObject* placed = loadingScreen.get()) placed->setActive(true);
  else co_await LoadScreen("Loading", loadingScreen, true);
  // 2.
  uiLoading = PreLoader::Get<UILoading>(loadingScreen.get());
  Bar(0.1f);
  co_await LoadScreen("MainMenu", mainMenu, false);
  // 3. The loading screen draws above the menu.
  if (ax::GameObject* l = loadingScreen.get()) l->transform()->setAsLastSibling();
  co_await LoadScreen("Gameplay", gameplay, false);
  // 4. - 13.
  co_await LoadScreen("Tutorial", tutorial, false);
  co_await LoadScreen("HouseView", houseView, false);
  Bar(0.1f);
  co_await LoadScreen("Shop", shop, false);
  co_await LoadScreen("Settings", settings, false);
  co_await LoadScreen("ProgressHouse", progress, false);
  co_await LoadScreen("Win", win, false);
  co_await LoadScreen("Lose", lose, false);
  Bar(0.1f);
  co_await LoadScreen("Leave", leave, false);
  co_await LoadScreen("Transition", transition, false);
  co_await LoadScreen("Raycast", raycast, false);
  // The pause panel goes under the cover and the blocker, which must stay on top of every screen.
  co_await LoadScreen("Pause", pause, false);
  // The notice that saves fail goes over every screen, under the cover.
  co_await LoadScreen("SaveNotice", saveNotice, false);
  if (ax::GameObject* t = transition.get()) t->transform()->setAsLastSibling();
  if (ax::GameObject* r = raycast.get()) r->transform()->setAsLastSibling();
  // 14.
  Bar(0.1f);
  uiMenu = PreLoader::Get<UIMenu>(mainMenu.get());
  uiGameplay = PreLoader::Get<UIGameplay>(gameplay.get());
  uiLeave = PreLoader::Get<UILeave>(leave.get());
  uiWin = PreLoader::Get<UIWin>(win.get());
  uiLose = PreLoader::Get<UILose>(lose.get());
  Bar(0.1f);
  uiShop = PreLoader::Get<UIShop>(shop.get());
  uiProgress = PreLoader::Get<UIGetSkin>(progress.get());
  uiSettings = PreLoader::Get<UISettings>(settings.get());
  uiTransition = PreLoader::Get<UITransition>(transition.get());
  uiPause = PreLoader::Get<UIPause>(pause.get());
  uiSaveNotice = PreLoader::Get<UISaveNotice>(saveNotice.get());
  Bar(0.1f);
  co_await ax::NextFixedStep{};
  // 15.
  Bar(0.3f);
  co_await ax::NextFixedStep{};
  // 16. - 17.
  if (AudioManager* audio = AudioManager::Instance().get()) co_await audio->Preload();
  if (GameManager* gm = GameManager::Instance().get()) co_await gm->Preload();
  // The stored music switch, before any music plays.
  if (AudioManager* audio = AudioManager::Instance().get())
    if (GameManager* gm = GameManager::Instance().get()) audio->ApplyMusicSetting(gm->BGM());
  // 18.
  if (UISettings* s = uiSettings.get()) s->Init();
  if (UIPause* p = uiPause.get()) p->Init();
  if (UIShop* s = uiShop.get()) co_await s->Init();
  // 19.
  Bar(0.1f);
  // During the loading screen's last second every shader, mesh and texture of the stage and of
  // every screen (hidden ones too) is made ready, so no frame from the menu's first on builds or
  // sends one; the boot waits longer only when that takes more than the second.
  ax::TaskHandle warm = startTask(ax::RenderSystem::warmUp());
  co_await ax::WaitSeconds{1};
  co_await warm;
  if (extraLoadingSeconds > 0) co_await ax::WaitSeconds{extraLoadingSeconds};
  // 20.
  if (AdsManager* ads = AdsManager::Instance().get()) ads->LoadInterstitial();
  if (UILoading* l = uiLoading.get()) l->FadeAnimation();
  UIState(UISTATE::MENU, 0.4f);
  co_await ax::WaitSeconds{0.4f};
  // 21.
  isFinishLoading = true;
  ax::Startup::markInteractive();
  // The music starts with the menu's first showing and plays on across every screen and run.
  if (AudioManager* audio = AudioManager::Instance().get()) audio->PlayBGM(BGM::THEME);
  if (GameManager* gm = GameManager::Instance().get())
    if (SkinPreview* houses = gm->skinPreviewHouse.get()) houses->SetHouse(0);
  if (onMenuInteractive) onMenuInteractive();
}

void UIManager::UIState(UISTATE state, float duration) {
  RaycastTarget(true);
  ++pendingSwitches_;
  ax::Ref<UIManager> self(this);
  Chronos::WaitOnRealtimeSecond(
      [self, state] {
        if (UIManager* m = self.get()) {
          --m->pendingSwitches_;
          m->SwitchBody(state);
        }
      },
      duration);
}

void UIManager::SwitchBody(UISTATE state) {
  switch (state) {
    case UISTATE::MENU:
      if (UIMenu* m = uiMenu.get()) m->EnableUI();
      Show(loadingScreen, false);
      Show(leave, false);
      Show(pause, false);  // a run left through the pause panel's home leaves no panel behind
      Show(mainMenu, true);
      for (auto* r : {&gameplay, &shop, &settings, &win, &lose, &houseView, &progress}) Show(*r, false);
      break;
    case UISTATE::LEAVE:
      Show(leave, true);
      break;
    case UISTATE::SONGSELECT:
      break;
    case UISTATE::INGAME:
      if (UIGameplay* g = uiGameplay.get()) g->EnableUI();
      ax::Time::setTimeScale(1);
      Show(win, false);
      Show(lose, false);
      Show(mainMenu, false);
      Show(gameplay, true);
      Show(shop, false);
      break;
    case UISTATE::SETTINGS:
      Show(settings, true);
      break;
    case UISTATE::WIN:
      if (AdsManager* ads = AdsManager::Instance().get()) ads->ShowInterstitial();
      if (UIWin* w = uiWin.get()) w->EnableUI();
      ax::Time::setTimeScale(1);
      Show(gameplay, false);
      Show(win, true);
      Show(lose, false);
      break;
    case UISTATE::LOSE:
      if (AdsManager* ads = AdsManager::Instance().get()) ads->ShowInterstitial();
      Show(lose, true);
      if (UILose* l = uiLose.get()) l->EnableUI();
      ax::Time::setTimeScale(1);
      Show(gameplay, false);
      Show(win, false);
      break;
    case UISTATE::SHOP:
      if (UIShop* s = uiShop.get()) s->EnableUI();
      ax::Time::setTimeScale(1);
      Show(mainMenu, false);
      Show(win, false);
      Show(lose, false);
      Show(shop, true);
      break;
    case UISTATE::PAUSE:
      // The run can end between the request and now (the runner struck in the frame the pause
      // was tapped): a finished run has nothing to pause, its result screen is on the way, and
      // stopped time would hold that on the way for as long as the panel stayed up.
      if (GameManager* gm = GameManager::Instance().get(); gm && gm->RunFinished()) {
        RaycastTarget(false);
        ++completedSwitches_;
        return;
      }
      ax::Time::setTimeScale(0);
      if (UIPause* p = uiPause.get()) p->EnableUI();
      Show(pause, true);
      break;
    case UISTATE::HOUSE:
      Show(houseView, true);
      Show(mainMenu, false);
      break;
    case UISTATE::PROGRESS_SKIN:
      Show(progress, true);
      if (UIGetSkin* p = uiProgress.get()) p->EnableUI();
      Show(win, false);
      break;
  }
  currState = state;
  RaycastTarget(false);
  ++completedSwitches_;
}

void UIManager::StartTransition(float delay, bool loadStage) {
  if (!HasTransition()) return;
  Show(transition, true);
  uiTransition->StartTransition(loadStage, delay);
}

void UIManager::StartTransition(bool retry, float delay) {
  if (!HasTransition()) return;
  Show(transition, true);
  uiTransition->StartTransition(delay, retry);
}

void UIManager::RaycastTarget(bool act) { Show(raycast, act); }

void UIManager::SetActiveTutorial(bool act) { Show(tutorial, act); }

void UIManager::KeepPaused() {
  // A run left with the panel's home is no longer paused, though the state says so until the
  // cover's rebuild reaches the menu: stopped time would hold that rebuild for ever.
  GameManager* gm = GameManager::Instance().get();
  if (currState == UISTATE::PAUSE && gm && gm->IsGameplay()) ax::Time::setTimeScale(0);
}

bool UIManager::HasScreen(UISTATE state) const {
  switch (state) {
    case UISTATE::MENU:
      return bool(mainMenu);
    case UISTATE::LEAVE:
      return bool(leave);
    case UISTATE::SONGSELECT:
      return true;  // shows nothing
    case UISTATE::INGAME:
      return bool(gameplay);
    case UISTATE::SETTINGS:
      return bool(settings);
    case UISTATE::WIN:
      return bool(win);
    case UISTATE::LOSE:
      return bool(lose);
    case UISTATE::SHOP:
      return bool(shop);
    case UISTATE::PAUSE:
      return bool(pause);
    case UISTATE::HOUSE:
      return bool(houseView);
    case UISTATE::PROGRESS_SKIN:
      return bool(progress);
  }
  return false;
}

bool UIManager::HasTransition() const { return transition && uiTransition; }

bool UIManager::Blocked() const {
  ax::GameObject* r = raycast.get();
  return r && r->activeSelf();
}

void UIManager::onUpdate() {
  BackKey();
  PauseOnFocusLoss();
  NoticeSaveTrouble();
}

void UIManager::NoticeSaveTrouble() {
  if (saveNoticeShown_ || !isFinishLoading) return;
  const std::string trouble = ax::PrefStore::main().saveTrouble();
  if (trouble.empty()) return;
  // Once a session: the store has said why in the log.
  saveNoticeShown_ = true;
  if (UISaveNotice* n = uiSaveNotice.get()) n->Show();
}

void UIManager::BackKey() {
  if (!ax::Input::backPressed()) return;
  // Until the boot has finished (the menu takes touches) the key is ignored: a prompt opened over
  // the loading screen would bring the menu up under a boot that is still to switch to it.
  if (!isFinishLoading || Blocked()) return;
  switch (currState) {
    case UISTATE::MENU:
    case UISTATE::SONGSELECT:  // the menu, after its settings panel was closed
      if (!HasScreen(UISTATE::LEAVE)) return;
      ax::Haptics::pulse(25);
      UIState(UISTATE::LEAVE, 0);
      break;
    case UISTATE::LEAVE:
      if (UILeave* l = uiLeave.get()) l->Cancel();
      break;
    case UISTATE::SETTINGS:
      if (UISettings* s = uiSettings.get()) s->Accept();
      break;
    default:
      break;
  }
}

void UIManager::PauseOnFocusLoss() {
  bool lost =
      (ax::Input::focusChanged() && !ax::Input::focused()) || (ax::Input::hiddenChanged() && ax::Input::hidden());
  if (!lost || !HasScreen(UISTATE::PAUSE)) return;
  GameManager* gm = GameManager::Instance().get();
  if (!gm || !gm->IsGameplay()) return;
  // In a run, or in the countdown that resumes one: a window left alone must not play on by itself.
  UIPause* p = uiPause.get();
  bool counting = currState == UISTATE::PAUSE && p && p->CountingDown();
  if (currState != UISTATE::INGAME && !counting) return;
  if (Blocked()) return;  // a switch is on its way already
  UIState(UISTATE::PAUSE, 0);
}
