#include "game/session/GameManager.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_store.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/prefs/pref_store.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/tween.h"
#include "game/av/AudioManager.h"
#include "game/av/HouseRise.h"
#include "game/core/Const.h"
#include "game/core/Vesk.h"
#include "game/gameplay/SkinPreview.h"
#include "game/services/AdsManager.h"
#include "game/session/CameraMovement.h"
#include "game/session/LevelController.h"
#include "game/ui/UIManager.h"

AX_REGISTER(GameManager, cam, camMove, objectParent, woodNeeded, height, skinPreview, skinPreviewHouse,
            skinPreviewCamera, housePreviewCamera, lowMesh, silhouetteHouseMaterial, skybox, lightingColor, fogColor,
            sizeIncreased)

namespace {
// Where the house stands: behind the finish line, a little above the track.
const ax::Vec3 kHouseOffset{0, 0.5f, 5};
const ax::Vec3 kZoomTarget{0, 30, -5};
constexpr float kZoomTime = 0.7f;
}  // namespace

// --- profile properties

void GameManager::SetSound(bool v) {
  userData.sound = v;
  SaveProfile();
}
void GameManager::SetBGM(bool v) {
  userData.BGM = v;
  SaveProfile();
}
void GameManager::ConnectSoundSettings() {
  AudioManager::storeSound = [](bool on) {
    if (GameManager* gm = Instance().get()) gm->SetSound(on);
  };
  AudioManager::storeMusic = [](bool on) {
    if (GameManager* gm = Instance().get()) gm->SetBGM(on);
  };
}

void GameManager::SetVibrate(bool v) {
  userData.vibrate = v;
  SaveProfile();
}
void GameManager::SetMoney(int v) {
  userData.money = v;
  SaveProfile();
}
void GameManager::SetLevel(int v) {
  userData.level = v;
  SaveProfile();
}
void GameManager::SetSavedWood(int v) {
  userData.savedWood = v;
  SaveProfile();
}
void GameManager::SetRandomHouse(int v) {
  userData.randomHouse = v;
  SaveProfile();
}
void GameManager::SetSkinUsed(int v) {
  userData.skinUsed = v;
  SaveProfile();
}
void GameManager::SetTotalSkin(int v) {
  userData.totalSkin = v;
  SaveProfile();
}
void GameManager::SetCompletedHouse(int v) {
  userData.completedHouse = v;
  SaveProfile();
}
void GameManager::SetLatestFill(float v) {
  userData.latestFill = v;
  SaveProfile();
}

::LevelController* GameManager::LevelController() const { return levelController.get(); }

ax::Transform* GameManager::Player() const {
  // A stage load destroys the old stage, runner and all, right after it has put the camera back
  // at the start of the track; the objects live on until the frame ends, and a follow that still
  // saw the old runner that frame would carry the camera to the old finish line, far ahead of
  // the new runner, where it would stay for the whole next run.
  ax::Transform* p = player_.get();
  return p && !p->pendingDestroy() ? p : nullptr;
}

// --- what the store holds

UserData GameManager::StoredProfile() const {
  UserData stored = userData;
  stored.level = ax::addSaturated(stored.level, levelAhead_);
  if (houseAhead_ >= 0) {
    // The collection as the progress screen will leave it.
    stored.latestFill = 0;
    stored.randomHouse = houseAhead_ + 1;
    stored.savedWood = std::max(0, stored.savedWood - houseAheadWood_);
  }
  return stored;
}

PrefStoreExt::HouseFlags GameManager::StoredHouseCollected() const {
  PrefStoreExt::HouseFlags stored = houseCollected;
  if (houseAhead_ >= 0) stored[static_cast<size_t>(houseAhead_)] = true;
  return stored;
}

// --- the house collection

int GameManager::NextCollectionHouse() const {
  if (houseAhead_ >= 0) return houseAhead_;
  int next = RandomHouse();
  // A profile whose flags and counter disagree still gets an unbuilt house, never an index
  // outside the eight.
  if (next >= 0 && next < PrefStoreExt::HOUSE_COUNT && !houseCollected[static_cast<size_t>(next)]) return next;
  for (int i = 0; i < PrefStoreExt::HOUSE_COUNT; ++i)
    if (!houseCollected[static_cast<size_t>(i)]) return i;
  return -1;
}

void GameManager::StoreHouseAhead() {
  if (houseAhead_ >= 0) CollectHouse(houseAhead_);  // an earlier one never shown: it is shown now
  if (SavedWood() < woodNeeded) return;
  int next = NextCollectionHouse();
  if (next < 0) return;  // the collection is complete: the wood stays saved
  houseAhead_ = next;
  houseAheadWood_ = woodNeeded;
  SaveHouseCollected();
  SaveProfile();
}

void GameManager::CollectHouse(int id) {
  if (id < 0 || id >= PrefStoreExt::HOUSE_COUNT) return;
  const bool ahead = houseAhead_ == id;
  if (!ahead && houseCollected[static_cast<size_t>(id)]) return;
  int wood = ahead ? houseAheadWood_ : woodNeeded;
  SaveHold oneFlush(*this);
  houseAhead_ = -1;
  SetLatestFill(0);
  houseCollected[static_cast<size_t>(id)] = true;
  SaveHouseCollected();
  SetRandomHouse(id + 1);
  SetSavedWood(std::max(0, SavedWood() - wood));
}

void GameManager::SaveProfile() {
  if (saveHolds_ > 0) {
    savePending_ = true;
    return;
  }
  savePending_ = false;
  ax::PrefStore& store = ax::PrefStore::main();
  const std::string& key = PrefStoreExt::PAYOUT_KEY;
  if (payoutOwed_ > 0) {
    if (store.getInt(key, 0) != payoutOwed_ || !store.hasKey(key)) store.setInt(key, payoutOwed_);
  } else if (store.hasKey(key) || store.unreadableValue(key)) {
    store.deleteKey(key);
  }
  StoredProfile().Save();  // "_data", then the flush that takes the payout key along
}

GameManager::SaveHold::SaveHold(GameManager& gm) : gm_(&gm) { ++gm.saveHolds_; }

GameManager::SaveHold::~SaveHold() {
  GameManager* gm = gm_.get();
  if (!gm) return;
  if (--gm->saveHolds_ == 0 && gm->savePending_) gm->SaveProfile();
}

void GameManager::CreditPayout(int coins) {
  payoutOwed_ = std::max(0, payoutOwed_ - std::max(0, coins));
  SetMoney(ax::addSaturated(Money(), coins));
}

void GameManager::OwePayout(int coins) {
  if (coins <= 0) return;
  payoutOwed_ = ax::addSaturated(payoutOwed_, coins);
  SaveProfile();
}

void GameManager::CreditLeftoverPayout() {
  ax::PrefStore& store = ax::PrefStore::main();
  const std::string& key = PrefStoreExt::PAYOUT_KEY;
  payoutOwed_ = 0;
  const bool keptAside = KeepAsideOddPayout();
  int owed = store.getInt(key, 0);
  if (owed < 0) Vesk::LogWarning("Profile: a negative payout owed (" + std::to_string(owed) + ") is dropped");
  if (owed > 0) {
    // A run finished and its coins never landed: the app was killed before the coin fly ended.
    Vesk::Log("Profile: " + std::to_string(owed) + " coins won in an earlier session are credited");
    userData.money = ax::addSaturated(userData.money, owed);
  }
  if (owed != 0 || keptAside || store.hasKey(key)) SaveProfile();
}

bool GameManager::KeepAsideOddPayout() {
  // The game writes the coins owed as a 32-bit integer. Anything else under the key (text, a
  // float, a number beyond 32 bits, a row the store could not read) is no amount to credit: it is
  // kept in a file beside the store, as an unreadable profile is, before the next save removes it.
  ax::PrefStore& store = ax::PrefStore::main();
  const std::string& key = PrefStoreExt::PAYOUT_KEY;
  std::string text, what;
  if (auto raw = store.unreadableValue(key)) {
    text = raw->bytes;
    what = "stored as " + raw->storage + " under the type '" + raw->type + "'";
  } else if (store.kindOf(key) == ax::PrefStore::Kind::String) {
    text = store.valueText(key);
    what = "a text, not a whole number";
  } else if (store.kindOf(key) == ax::PrefStore::Kind::Float) {
    text = store.valueText(key);
    what = "a float, not a whole number";
  } else if (store.kindOf(key) == ax::PrefStore::Kind::Integer && store.getInt64(key) != store.getInt(key, 0)) {
    text = store.valueText(key);
    what = "beyond a 32-bit number";
  } else {
    return false;
  }
  std::string why;
  std::string kept = PrefStoreExt::KeepAside(key, "txt", text, why);
  std::string head = "Profile: the coins owed under '" + key + "' cannot be read (" + what + "); none are credited; ";
  if (!kept.empty()) Vesk::LogError(head + "the value is kept in " + kept);
  else Vesk::LogError(head + "it could not be kept in a file (" + why + "), so here it is: " + text.substr(0, 4096));
  store.deleteKey(key);
  return true;
}

// --- flag sets

void GameManager::SaveSkinBought() { PrefStoreExt::SaveFlags(PrefStoreExt::SKIN_BOUGHT_KEY, skinBought); }
void GameManager::LoadSkinBought() { PrefStoreExt::LoadFlags(PrefStoreExt::SKIN_BOUGHT_KEY, skinBought); }
void GameManager::SaveHouseCollected() {
  PrefStoreExt::SaveFlags(PrefStoreExt::HOUSE_COLLECTED_KEY, StoredHouseCollected());
}
void GameManager::LoadHouseCollected() { PrefStoreExt::LoadFlags(PrefStoreExt::HOUSE_COLLECTED_KEY, houseCollected); }

// --- the rules

int GameManager::ChooseStage(int level) {
  if (level <= Const::TOTAL_LEVEL) return level;
  // Past the last layout any but the last one is drawn, and the level counter goes on from it.
  return ax::Random::range(1, Const::TOTAL_LEVEL);
}

int GameManager::LightingBand(int level) {
  return static_cast<int>(std::floor(std::fmod(static_cast<float>(level - 1), 25.0f) / 5.0f));
}

int GameManager::ChooseHouse(int completedHouse) {
  if (completedHouse <= 8) return completedHouse;
  return ax::Random::range(0, 8);
}

float GameManager::CalcVertivalFOV(float hFOVInDeg, float aspectRatio) {
  float hFOVInRads = hFOVInDeg * 0.017453292f;
  float vFOVInRads = 2.0f * std::atan(std::tan(hFOVInRads * 0.5f) / aspectRatio);
  return vFOVInRads * 57.29578f;
}

// --- boot and stage load

ax::Task GameManager::Preload() {
  ax::Time::setTargetFrameRate(60);
  ax::Input::setMultiTouch(false);
  ax::Time::setSleepTimeout(-1);  // never
  PrefStoreExt::BootProfile(userData, skinBought, houseCollected);
  levelAhead_ = 0;
  houseAhead_ = -1;
  CreditLeftoverPayout();
  // The stage load goes on by itself over the next fixed steps.
  startTask(LoadLevel(false));
  co_await ax::NextFixedStep{};
}

ax::Task GameManager::LoadLevel(bool next) {
  (void)next;  // the stage always follows Level

  // Step 1: clear the old stage.
  isGameplay_ = false;
  tempMoney_ = 0;
  runFinished_ = false;
  // A win's level that its finish sequence never got to show (the sequence was stopped) is
  // the level to play.
  if (levelAhead_ > 0 && !IFinishGame.running()) {
    userData.level = ax::addSaturated(userData.level, levelAhead_);
    levelAhead_ = 0;
  }
  // So is a house a win stored and the progress screen never got to show.
  if (houseAhead_ >= 0) CollectHouse(houseAhead_);
  if (CameraMovement* m = camMove.get()) m->ResetCamera();
  if (house) ax::destroy(house.get());
  if (silhouetteHouse) ax::destroy(silhouetteHouse.get());
  if (levelController) ax::destroy(levelController->gameObject());
  else environment = ax::World::current()->createObject("Environment");
  int stage = ChooseStage(Level());
  SetLevel(stage);
  co_await ax::NextFixedStep{};

  // Step 2: light and build the new one.
  if (environment) ax::destroy(environment.get());
  ApplyLighting(LightingBand(Level()));
  std::string path = Const::STAGE_PATH + std::to_string(stage);
  Vesk::LogWarning(path);
  tempSavedWood_ = SavedWood();
  ax::GameObject* stageTemplate = ax::AssetStore::loadTemplate(path);
  if (!stageTemplate) {
    Vesk::LogError("Stage " + path + " cannot be loaded; the stage is not built");
    co_return;
  }
  environment = ax::World::current()->instantiate(stageTemplate, objectParent.get());
  co_await ax::NextFixedStep{};

  // Step 3: bind it and put the outline of the next house at its finish.
  levelController = environment->getComponent<::LevelController>();
  if (!levelController) {
    Vesk::LogError("Stage " + path + " has no LevelController on its root");
    co_return;
  }
  levelController->Init();
  if (ax::GameObject* outline = CreateHouse("House_0" + std::to_string(ChooseHouse(CompletedHouse())))) {
    silhouetteHouse = outline;
    if (ax::MeshRenderer* r = outline->getComponentInChildren<ax::MeshRenderer>())
      r->material = silhouetteHouseMaterial;
  }
  co_await ax::NextFixedStep{};
  // Step 4: done. Its meshes and textures reach the GPU now, behind the loading screen or the
  // transition's cover, not in the run's first frames.
  if (ax::RenderSystem* render = ax::World::current()->system<ax::RenderSystem>()) render->requestWarmUp();
}

ax::GameObject* GameManager::CreateHouse(const std::string& name) {
  std::string path = Const::HOUSE_PATH + name;
  ax::GameObject* t = ax::AssetStore::loadTemplate(path);
  if (!t) {
    Vesk::LogError("House " + path + " cannot be loaded");
    return nullptr;
  }
  ax::GameObject* h = ax::World::current()->instantiate(t, objectParent.get());
  ::LevelController* lc = levelController.get();
  if (lc && lc->finish) h->transform()->setPosition(lc->finish->position() + kHouseOffset);
  return h;
}

void GameManager::ApplyLighting(int band) {
  ax::RenderSettings& scene = ax::RenderSettings::scene();
  // Each list needs an entry for every band that occurs; a short list leaves its part as it was.
  auto has = [band](size_t size, const char* list) {
    if (band >= 0 && static_cast<size_t>(band) < size) return true;
    Vesk::LogError(std::string("GameManager.") + list + " has no entry for lighting band " + std::to_string(band));
    return false;
  };
  if (has(lightingColor.size(), "lightingColor")) scene.ambientLight = lightingColor[band];
  if (has(fogColor.size(), "fogColor")) {
    scene.fogColor = fogColor[band];
    scene.background = fogColor[band];  // what shows where no sky is drawn
  }
  if (has(skybox.size(), "skybox")) scene.skybox = skybox[band];
}

// --- the finish

void GameManager::AbandonRun() {
  isGameplay_ = false;
  // No finish for it: a fall or a strike under the cover would lose a run the player left.
  runFinished_ = true;
  // And he stands where he was left: still carried by his last step he would run on under the
  // cover, into a tree, a wall or the finish line (which banks his wood).
  if (ax::Transform* p = Player())
    if (auto* rb = p->gameObject()->getComponent<ax::Rigidbody>()) {
      rb->setVelocity({0, 0, 0});
      rb->setConstraints(ax::RigidbodyConstraints::FreezeAll);
    }
}

void GameManager::FinishGame(bool win, float delay, bool build) {
  // One finish per run: a dead runner hit again, or a second finish contact, must not restart
  // the sequence (a lost run would be paid and reported twice, or never reach its screen).
  if (runFinished_) return;
  runFinished_ = true;
  if (IFinishGame.running()) stopTask(IFinishGame);
  IFinishGame = startTask(_FinishGame(win, delay, build));
}

ax::Task GameManager::_FinishGame(bool win, float delay, bool build) {
  isGameplay_ = false;
  if (!win) {
    tempMoney_ = 50;
    {
      SaveHold oneFlush(*this);
      SetSavedWood(0);  // the wood saved towards the next house is lost with the run
      payoutOwed_ = ax::addSaturated(payoutOwed_, tempMoney_);
      SaveProfile();
    }
    co_await ax::WaitSeconds{delay};
    SendLevelEvent("level_fail");
    UIManager::Instance()->UIState(UISTATE::LOSE, 0);
    co_return;
  }
  int payout = 0;
  {
    // Everything the win earns is saved now, in one flush (with the runner's wood when he holds
    // the saves too); what is shown follows the timeline below.
    SaveHold oneFlush(*this);
    if (build) {
      AudioManager::Instance()->PlayConstruct(true);
      if (silhouetteHouse) silhouetteHouse->setActive(false);
      if (ax::GameObject* built = CreateHouse("Finish_House_0" + std::to_string(ChooseHouse(CompletedHouse())))) {
        house = built;
        if (levelController) levelController->house = built->transform();
        built->addComponent<HouseRise>();  // shown rising out of the plaza over the build sound
      }
      SetCompletedHouse(ax::addSaturated(CompletedHouse(), 1));
    }
    payout = ax::Random::range(200, 500);
    payoutOwed_ = ax::addSaturated(payoutOwed_, payout);
    levelAhead_ += 1;
    StoreHouseAhead();
    SaveProfile();
  }
  if (build) {
    co_await ax::WaitSeconds{4};
    // Stopped straight on its source, as PlayConstruct(false) would.
    if (AudioManager* audio = AudioManager::Instance().get(); audio && audio->audioSourceBuild)
      audio->audioSourceBuild->stop();
  }
  tempMoney_ = payout;
  co_await ax::WaitSeconds{3.5f};
  SendLevelEvent("level_end");  // the level just played: it advances a second later
  UIManager::Instance()->UIState(UISTATE::WIN, 0);
  co_await ax::WaitSeconds{1};
  AddLatestLevel();
}

void GameManager::SendLevelEvent(const std::string& name) {
  AdsManager::Instance()->SendAnalyticsEvent(name, "level", std::to_string(Level()));
}

void GameManager::AddLatestLevel() {
  // After a win the store is a level ahead already: this save writes the same level again.
  if (levelAhead_ > 0) --levelAhead_;
  SetLevel(ax::addSaturated(Level(), 1));
}

float GameManager::FillBar() const {
  ax::Transform* p = Player();
  ::LevelController* lc = levelController.get();
  if (!p || !lc || !lc->finish) return 0;
  return p->position().z / lc->finish->position().z;
}

void GameManager::GetMoney() { tempMoney_ = ax::Random::range(200, 500); }

void GameManager::StartGame() {
  if (!userData.tutorial) return;
  if (hint_.running()) stopTask(hint_);
  steered_ = false;
  if (UIManager* ui = UIManager::Instance().get()) ui->SetActiveTutorial(true);
  hint_ = startTask(SteeringHint());
}

ax::Task GameManager::SteeringHint() {
  float left = HINT_SECONDS;  // of game time
  auto paused = [] {
    UIManager* ui = UIManager::Instance().get();
    return ui && ui->currState == UISTATE::PAUSE;
  };
  // The run ending, or the pause panel coming up over it, puts the hint away for this run; the
  // next run shows it again.
  while (isGameplay_ && !steered_ && left > 0 && !paused()) {
    co_await ax::NextFrame{};
    left -= ax::Time::deltaTime();
  }
  if (UIManager* ui = UIManager::Instance().get()) ui->SetActiveTutorial(false);
  if (steered_ || left <= 0) userData.tutorial = false;  // reaches the store with the next save
}

ax::Task GameManager::Wait(std::function<void()> action, float time) {
  co_await ax::WaitSeconds{time};
  if (action) action();
}

// --- camera

void GameManager::onStart() {
  // The same horizontal view on every screen shape.
  if (ax::Camera* c = cam.get()) c->fieldOfView = CalcVertivalFOV(height, c->aspect());
  // The shop's preview frames each outfit it shows through its own camera.
  if (SkinPreview* p = skinPreview.get(); p && !p->view) p->view = skinPreviewCamera;
}

void GameManager::onUpdate() { ax::PrefStore::main().flushIfDue(); }

void GameManager::ZoomInCamera() {
  ax::Camera* c = cam.get();
  if (!c) return;
  ax::Ref<GameManager> self(this);
  ax::tween::move(c->transform(), kZoomTarget, kZoomTime).setUnscaled().onComplete([self] {
    if (GameManager* gm = self.get()) gm->isGameplay_ = true;
    ax::Time::setTimeScale(1);
  });
}

void GameManager::ZoomOutCamera() {
  isGameplay_ = false;
  if (ax::Camera* c = cam.get()) ax::tween::move(c->transform(), kZoomTarget, kZoomTime).setUnscaled();
}
