/*
 * Shows a blade swing on request and, separately, gathers the trees its trigger touches. StartCut
 * only turns and hides the blade; the wood is credited in onTriggerEnter, to the runner looked up
 * at start.
 */
#include "game/gameplay/CutTree.h"

#include "engine/scene/registry_fields.h"
#include "engine/scene/tween.h"
#include "game/av/ParticleManager.h"
#include "game/core/Layers.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/session/GameManager.h"
#include "game/session/LevelController.h"

AX_REGISTER(CutTree, parent)

void CutTree::onStart() {
  playerMove = gameObject()->getComponentInParent<PlayerMovement>();
  parent->gameObject()->setActive(false);
}

void CutTree::StartCut() {
  ax::Transform* blade = parent.get();
  // Killed without completing, so an interrupted swing does not hide the new one.
  ax::tween::kill(blade->id());
  // From -89 to 89 is 178 degrees, just under a half turn, so the shorter way between the two
  // rotations passes through 0.
  blade->setRotation(ax::Quat::euler(0, -89, 0));
  blade->gameObject()->setActive(true);
  // Held as a Ref because the blade may be destroyed before the swing ends, and the callback must
  // then do nothing.
  ax::Ref<ax::GameObject> bladeObject(blade->gameObject());
  ax::tween::rotate(blade, ax::Quat::euler(0, 89, 0), SWING_TIME).setEase(ax::Ease::Linear).onComplete([bladeObject] {
    if (bladeObject) bladeObject->setActive(false);
  });
}

void CutTree::onTriggerEnter(const ax::Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->compareTag(Layers::WOOD_TAG)) return;
  PlayerMovement* runner = playerMove.get();
  // A dead or finished runner gathers nothing more.
  if (!runner || runner->isDie || runner->isFinish) return;
  ax::GameObject* tree = collision.gameObject;
  auto fx = ParticleManager::Instance();
  fx->StartParticle("MergeText", runner->transform()->position(), 0.7f, runner->transform());
  // Parented to the stage, so the effect goes with it.
  ::LevelController* stage = GameManager::Instance()->LevelController();
  fx->StartParticle("Tree_Explode", tree->transform()->position(), 3.0f, stage ? stage->transform() : nullptr);
  runner->TakeWood(WOOD_PER_TREE);
  // Destroyed last, since the effect above still reads the tree's position.
  ax::destroy(tree);
}
