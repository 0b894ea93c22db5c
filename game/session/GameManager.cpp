#include "game/session/GameManager.h"

#include <cmath>

#include "engine/assets/asset_store.h"
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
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

void GameManager::ConnectSoundSettings() {
  AudioManager::storeSound = [](bool on) {
    if (auto gm = Instance()) gm->SetSound(on);
  };
  AudioManager::storeMusic = [](bool on) {
    if (auto gm = Instance()) gm->SetBGM(on);
  };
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
  profile_.Boot();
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
  if (profile_.LevelAhead() > 0 && !IFinishGame.running()) profile_.ShowLevelAhead();
  // So is a house a win stored and the progress screen never got to show.
  if (HouseAhead() >= 0) CollectHouse(HouseAhead());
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

void GameManager::FinishGame(bool win, float delay, bool build) { StartFinish(win, delay, build, 0); }

bool GameManager::BuildsHouseWith(int carriedWood) const {
  return ax::addSaturated(SavedWood(), carriedWood) >= woodNeeded;
}

void GameManager::FinishAtLine(int carriedWood) {
  // A run that has ended already keeps its sequence; the wood is banked all the same.
  if (runFinished_) {
    SetSavedWood(ax::addSaturated(SavedWood(), carriedWood));
    return;
  }
  StartFinish(true, 0, BuildsHouseWith(carriedWood), carriedWood);
}

void GameManager::StartFinish(bool win, float delay, bool build, int carriedWood) {
  // One finish per run: a dead runner hit again, or a second finish contact, must not restart
  // the sequence (a lost run would be paid and reported twice, or never reach its screen).
  if (runFinished_) return;
  runFinished_ = true;
  if (IFinishGame.running()) stopTask(IFinishGame);
  IFinishGame = startTask(_FinishGame(win, delay, build, carriedWood));
}

ax::Task GameManager::_FinishGame(bool win, float delay, bool build, int carriedWood) {
  isGameplay_ = false;
  if (!win) {
    tempMoney_ = 50;
    profile_.BankLoss(tempMoney_);
    co_await ax::WaitSeconds{delay};
    SendLevelEvent("level_fail");
    UIManager::Instance()->UIState(UISTATE::LOSE, 0);
    co_return;
  }
  if (build) {
    AudioManager::Instance()->PlayConstruct(true);
    if (silhouetteHouse) silhouetteHouse->setActive(false);
    if (ax::GameObject* built = CreateHouse("Finish_House_0" + std::to_string(ChooseHouse(CompletedHouse())))) {
      house = built;
      if (levelController) levelController->house = built->transform();
      built->addComponent<HouseRise>();  // shown rising out of the plaza over the build sound
    }
  }
  const int payout = ax::Random::range(200, 500);
  // Everything the win earns is stored now, in one write (the wood the runner carried, the house,
  // the payout owed, the next level); what is shown follows the timeline below.
  profile_.BankWin(carriedWood, build, payout, woodNeeded);
  if (build) {
    co_await ax::WaitSeconds{4};
    // Stopped straight on its source, as PlayConstruct(false) would.
    if (auto audio = AudioManager::Instance(); audio && audio->audioSourceBuild) audio->audioSourceBuild->stop();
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

void GameManager::AddLatestLevel() { profile_.AdvanceLevel(); }

float GameManager::FillBar() const {
  ax::Transform* p = Player();
  ::LevelController* lc = levelController.get();
  if (!p || !lc || !lc->finish) return 0;
  return p->position().z / lc->finish->position().z;
}

void GameManager::GetMoney() { tempMoney_ = ax::Random::range(200, 500); }

void GameManager::StartGame() {
  if (!Profile().tutorial) return;
  if (hint_.running()) stopTask(hint_);
  steered_ = false;
  if (auto ui = UIManager::Instance()) ui->SetActiveTutorial(true);
  hint_ = startTask(SteeringHint());
}

ax::Task GameManager::SteeringHint() {
  float left = HINT_SECONDS;  // of game time
  auto paused = [] {
    auto ui = UIManager::Instance();
    return ui && ui->currState == UISTATE::PAUSE;
  };
  // The run ending, or the pause panel coming up over it, puts the hint away for this run; the
  // next run shows it again.
  while (isGameplay_ && !steered_ && left > 0 && !paused()) {
    co_await ax::NextFrame{};
    left -= ax::Time::deltaTime();
  }
  if (auto ui = UIManager::Instance()) ui->SetActiveTutorial(false);
  if (steered_ || left <= 0) profile_.MarkTutorialDone();  // reaches the store with the next save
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

void GameManager::onUpdate() { profile_.KeepSaving(); }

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
