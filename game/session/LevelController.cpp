#include "game/session/LevelController.h"

#include "engine/scene/registry_fields.h"
#include "game/core/Vesk.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/gameplay/SkinPreview.h"
#include "game/session/GameManager.h"

AX_REGISTER(LevelController, finish, house)

void LevelController::Init() {
  auto gm = GameManager::Instance();
  playerMove = gameObject()->getComponentInChildren<PlayerMovement>();
  if (playerMove) gm->SetPlayer(playerMove->transform());
  else  // cannot be played; say which stage rather than fail somewhere later
    Vesk::LogError("Stage '" + gameObject()->name() + "' has no runner (PlayerMovement)");
  if (!finish && transform()->childCount() > 0) finish = transform()->child(transform()->childCount() - 1);
  ChangeCharacter(gm->SkinUsed());
}

PlayerMovement* LevelController::playerMovement() const { return playerMove.get(); }

void LevelController::setPlayerMovement(PlayerMovement* p) { playerMove = p; }

void LevelController::ChangeCharacter(int value) {
  if (PlayerMovement* p = playerMove.get()) p->ChangeSkin(value);
  // The shop's preview lives in the main scene; a scene built without one still dresses the runner.
  if (SkinPreview* preview = GameManager::Instance()->skinPreview.get()) preview->SetSkin(value);
}
