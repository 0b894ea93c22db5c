#pragma once
// Sits on the root of every stage: binds the stage's runner and finish line when the session has
// built it, and dresses the runner (and the shop's preview) in the equipped skin.
#include "engine/scene/registry.h"
#include "engine/scene/transform.h"

class PlayerMovement;

class LevelController : public ax::Component {
  AX_COMPONENT(LevelController)

 public:
  ax::Ref<ax::Transform> finish;  // the finish line; the root's last child unless set
  ax::Ref<ax::Transform> house;   // the house built at this stage's finish, once one is

  /// Finds the runner, publishes him as GameManager.Player, finds the finish line, dresses him.
  void Init();
  /// The bound runner.
  PlayerMovement* playerMovement() const;
  void setPlayerMovement(PlayerMovement* p);
  /// Shows skin value on the runner and on the shop's preview.
  void ChangeCharacter(int value);

 private:
  ax::Ref<PlayerMovement> playerMove;
};
