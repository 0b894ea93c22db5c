/*
 * Turns named animation events into sounds, particles and damage: the dispatcher picks a handler
 * by name, and each handler acts at once through the shared managers, keeping no state here.
 */
#include "game/gameplay/StompSound.h"

#include "engine/scene/registry_fields.h"
#include "game/av/AudioManager.h"
#include "game/av/ParticleManager.h"
#include "game/gameplay/PlayerMovement.h"
#include "game/session/GameManager.h"
#include "game/session/LevelController.h"

AX_REGISTER(StompSound)

void StompSound::Stomp() {
  AudioManager::Instance()->PlaySFX(SFX::STOMP);
  ParticleManager::Instance()->StartParticle("Walk_Wave", transform()->position(), 2.0f);
}

void StompSound::Roar() { AudioManager::Instance()->PlaySFX(SFX::ROAR); }

void StompSound::Attack() {
  ::LevelController* stage = GameManager::Instance()->LevelController();
  PlayerMovement* runner = stage ? stage->playerMovement() : nullptr;
  // The stage is null until a stage load has bound its controller; a strike then costs nothing and
  // leaves no mark.
  if (!runner) return;
  runner->Attacked(10);
  ParticleManager::Instance()->StartParticle("Hitmark", runner->transform()->position(), 2.0f);
}

void StompSound::onAnimationEvent(const ax::AnimationEvent& event) {
  // Names must match exactly, case included: "stomp" would do nothing.
  if (event.name == "Stomp") Stomp();
  else if (event.name == "Roar") Roar();
  else if (event.name == "Attack") Attack();
}
