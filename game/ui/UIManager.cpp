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
#include "game/ui/ScreenTable.h"
#include "game/ui/UILeave.h"
#include "game/ui/UILoading.h"
#include "game/ui/UIPause.h"
#include "game/ui/UISaveNotice.h"
#include "game/ui/UISettings.h"
#include "game/ui/UIShop.h"
#include "game/ui/UITransition.h"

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

const std::vector<std::string>& UIManager::ScreenNames() { return ScreenTable::Names(); }

const char* UIManager::StateName(UISTATE s) {
  const ScreenTable::Row* row = ScreenTable::ForState(s);
  return row && row->stateName ? row->stateName : "?";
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
  const std::vector<ScreenTable::Row>& rows = ScreenTable::Rows();
  ax::AssetStore::prefetch<ax::SpriteAtlas>(kInterfaceAtlas);
  for (const ScreenTable::Row& row : rows)
    if (row.resource && !(row.boot == ScreenTable::Boot::Loading && row.root.get(*this)))
      ax::AssetStore::prefetchTemplate(Const::UI_PATH + row.resource);
  ax::AssetStore::prefetch<ax::SpriteAtlas>(kPortraitAtlas);
  // 1. - 13. Every screen under the canvas in the table's order, the loading screen first: the
  // designer's, or a new one, shown at once.
  ax::Ref<ax::GameObject>* loading = nullptr;
  for (const ScreenTable::Row& row : rows) {
    ax::Ref<ax::GameObject>* root = row.root.in(*this);
    if (!row.resource || !root) continue;
    if (row.bar > 0) Bar(row.bar);
    if (row.boot == ScreenTable::Boot::Loading) {
      loading = root;
      if (ax::GameObject* placed = root->get()) placed->setActive(true);
      else co_await LoadScreen(row.resource, *root, true);
      if (row.component.fetch) row.component.fetch(*this, root->get());
      continue;
    }
    co_await LoadScreen(row.resource, *root, false);
    // 3. The loading screen draws above the menu, the one screen that comes up under it.
    if (row.state == UISTATE::MENU && loading)
      if (ax::GameObject* l = loading->get()) l->transform()->setAsLastSibling();
  }
  // The transition cover and the input blocker stay above every screen.
  for (const ScreenTable::Row& row : rows)
    if (row.boot == ScreenTable::Boot::OnTop)
      if (ax::GameObject* g = row.root.get(*this)) g->transform()->setAsLastSibling();
  // 14. The screens' components.
  Bar(0.1f);
  for (const ScreenTable::Row& row : rows)
    if (row.boot != ScreenTable::Boot::Loading && row.component.fetch) row.component.fetch(*this, row.root.get(*this));
  Bar(0.1f);
  Bar(0.1f);
  co_await ax::NextFixedStep{};
  // 15.
  Bar(0.3f);
  co_await ax::NextFixedStep{};
  // 16. - 17.
  if (auto audio = AudioManager::Instance()) co_await audio->Preload();
  if (auto gm = GameManager::Instance()) co_await gm->Preload();
  // The stored music switch, before any music plays.
  if (auto audio = AudioManager::Instance())
    if (auto gm = GameManager::Instance()) audio->ApplyMusicSetting(gm->BGM());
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
  if (auto ads = AdsManager::Instance()) ads->LoadInterstitial();
  if (UILoading* l = uiLoading.get()) l->FadeAnimation();
  UIState(UISTATE::MENU, 0.4f);
  co_await ax::WaitSeconds{0.4f};
  // 21.
  isFinishLoading = true;
  ax::Startup::markInteractive();
  // The music starts with the menu's first showing and plays on across every screen and run.
  if (auto audio = AudioManager::Instance()) audio->PlayBGM(BGM::THEME);
  if (auto gm = GameManager::Instance())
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

namespace {
// One effect of a switch: Show and Hide without a screen of their own act on the row's.
void Apply(UIManager& manager, const ScreenTable::Row& row, const ScreenTable::Step& step) {
  using Kind = ScreenTable::Step::Kind;
  const ScreenTable::Root& screen = step.screen ? step.screen : row.root;
  switch (step.kind) {
    case Kind::Enable:
      if (row.component.enable) row.component.enable(manager);
      break;
    case Kind::Show:
    case Kind::Hide:
      if (ax::GameObject* g = screen.get(manager)) g->setActive(step.kind == Kind::Show);
      break;
    case Kind::TimeScale:
      ax::Time::setTimeScale(step.timeScale);
      break;
    case Kind::Interstitial:
      if (auto ads = AdsManager::Instance()) ads->ShowInterstitial();
      break;
  }
}
}  // namespace

void UIManager::SwitchBody(UISTATE state) {
  // The run can end between a pause's request and now (the runner struck in the frame the pause
  // was tapped): a finished run has nothing to pause, its result screen is on the way, and
  // stopped time would hold that on the way for as long as the panel stayed up.
  if (state == UISTATE::PAUSE)
    if (auto gm = GameManager::Instance(); gm && gm->RunFinished()) {
      RaycastTarget(false);
      ++completedSwitches_;
      return;
    }
  if (const ScreenTable::Row* row = ScreenTable::ForState(state))
    for (const ScreenTable::Step& step : row->enter) Apply(*this, *row, step);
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
  auto gm = GameManager::Instance();
  if (currState == UISTATE::PAUSE && gm && gm->IsGameplay()) ax::Time::setTimeScale(0);
}

bool UIManager::HasScreen(UISTATE state) const {
  const ScreenTable::Row* row = ScreenTable::ForState(state);
  if (!row) return false;
  if (!row->resource) return true;  // a state that shows no screen of its own
  return row->root.get(*this) != nullptr;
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
  auto gm = GameManager::Instance();
  if (!gm || !gm->IsGameplay()) return;
  // In a run, or in the countdown that resumes one: a window left alone must not play on by itself.
  UIPause* p = uiPause.get();
  bool counting = currState == UISTATE::PAUSE && p && p->CountingDown();
  if (currState != UISTATE::INGAME && !counting) return;
  if (Blocked()) return;  // a switch is on its way already
  UIState(UISTATE::PAUSE, 0);
}
