/*
 * Prepares the process for its first world: names the application, starts the engine, makes the
 * component classes known to it, then hooks up the services. InitGame drives this and calls
 * RegisterGameComponents between the engine's start and the service hooks. Nothing here creates a
 * world or a component instance; that comes later, when a scene is built from templates or code
 * adds a component.
 */
#include "game/app/GameInit.h"

#include "engine/init.h"
#include "engine/platform/application.h"
#include "engine/scene/registry.h"
#include "game/app/AutoPlayer.h"
#include "game/app/Monkey.h"
#include "game/av/AudioManager.h"
#include "game/av/FloatingText.h"
#include "game/av/HouseRise.h"
#include "game/av/ParticleManager.h"
#include "game/av/ScreenOptimizer.h"
#include "game/core/Chronos.h"
#include "game/gameplay/BarrierWall.h"
#include "game/gameplay/CutTree.h"
#include "game/gameplay/Enemy.h"
#include "game/gameplay/FieldOfView.h"
#include "game/gameplay/HatUsed.h"
#include "game/gameplay/NPC.h"
#include "game/gameplay/NeedWood.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/gameplay/SkinPreview.h"
#include "game/gameplay/StompSound.h"
#include "game/gameplay/TreeCell.h"
#include "game/gameplay/TreeSizeRandomize.h"
#include "game/services/AdsManager.h"
#include "game/session/CameraMovement.h"
#include "game/session/GameManager.h"
#include "game/session/LevelController.h"
#include "game/ui/HouseButton.h"
#include "game/ui/HousePreview.h"
#include "game/ui/PressPop.h"
#include "game/ui/ScreenTable.h"
#include "game/ui/SkinButton.h"
#include "game/ui/Spin.h"
#include "game/ui/UIManager.h"

// Each call names its class as a template argument, so a new component needs both its header
// included above and a line here. Screen components are the exception: they come in through the
// screen table at the end.
void RegisterGameComponents() {
  // av/
  // The players the executable puts in (--autoplay, --monkey).
  ax::registerComponent<AutoPlayer>();
  // This only makes the class known. Monkey::Start creates the object, adds the component and
  // seeds it.
  ax::registerComponent<Monkey>();
  ax::registerComponent<AudioManager>();
  ax::registerComponent<FloatingText>();
  ax::registerComponent<HouseRise>();
  ax::registerComponent<ParticleManager>();
  ax::registerComponent<ScreenOptimizer>();
  // core/
  ax::registerComponent<Chronos>();
  // gameplay/
  ax::registerComponent<BarrierWall>();
  ax::registerComponent<CutTree>();
  ax::registerComponent<Enemy>();
  ax::registerComponent<FieldOfView>();
  ax::registerComponent<HatUsed>();
  ax::registerComponent<NPC>();
  ax::registerComponent<NeedWood>();
  ax::registerComponent<PlayerMovement>();
  ax::registerComponent<SkinPreview>();
  ax::registerComponent<StompSound>();
  ax::registerComponent<TreeCell>();
  ax::registerComponent<TreeSizeRandomize>();
  // services/
  ax::registerComponent<AdsManager>();
  // session/
  ax::registerComponent<CameraMovement>();
  ax::registerComponent<GameManager>();
  ax::registerComponent<LevelController>();
  // ui/
  ax::registerComponent<HouseButton>();
  ax::registerComponent<HousePreview>();
  ax::registerComponent<PressPop>();
  ax::registerComponent<SkinButton>();
  ax::registerComponent<Spin>();
  ax::registerComponent<UIManager>();
  // Each screen's component, from its row of the screen table.
  ScreenTable::RegisterComponents();
}

void InitGame() {
  // What the platform calls the game: ~/.local/share/axeway (or $XDG_DATA_HOME/axeway) holds the
  // saves, and the window is titled after it.
  ax::Application::setIdentity("axeway", "Axeway");
  ax::initEngine();
  // Has to be done before Game::BuildWorld loads the main scene, whose template can only use
  // registered classes.
  RegisterGameComponents();
  // A new world starts without the old one's services.
  AdsManager::registerWorldReset();
  // The resets are registered per service, so a new service that keeps state tied to a world needs
  // its own line here.
  AudioManager::registerWorldReset();
  GameManager::registerWorldReset();
  ParticleManager::registerWorldReset();
  UIManager::registerWorldReset();
  Chronos::registerWorldReset();
  // These two are static calls made once per InitGame, before the first world, so they cannot
  // count on a service instance existing yet.
  GameManager::ConnectSoundSettings();
  AdsManager::ConnectAdCard();
}
