/*
 * Runs a bystander at the target its FieldOfView saw in the last scan and stops it when a scan
 * comes up empty. isRun remembers which of the two it is doing, so "Run" and "Idle" are started
 * once per change and not again every frame.
 */
#include "game/gameplay/NPC.h"

#include <string>

#include "engine/core/random.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/animator.h"
#include "engine/scene/registry_fields.h"
#include "game/gameplay/FieldOfView.h"
#include "game/session/GameManager.h"

AX_REGISTER(NPC)

void NPC::onStart() {
  anim = getComponent<ax::Animator>();
  fov = getComponent<FieldOfView>();
  mesh = gameObject()->getComponentInChildren<ax::MeshRenderer>(true);
  if (ax::MeshRenderer* body = mesh.get()) body->mesh = GameManager::Instance()->lowMesh;
  if (FieldOfView* eyes = fov.get()) eyes->viewRadius = VIEW_RADIUS;
  if (ax::Animator* a = anim.get()) a->play("Dance_Idle_0" + std::to_string(ax::Random::range(1, DANCES + 1)));
}

void NPC::onUpdate() {
  FieldOfView* eyes = fov.get();
  ax::Transform* target = eyes ? eyes->currtarget.get() : nullptr;
  if (eyes && eyes->isOnPov && target) {
    const ax::Vec3 from = transform()->position(), to = target->position();
    transform()->setPosition(ax::moveTowards(from, to, RUN_SPEED));
    transform()->setRotation(ax::Quat::slerp(transform()->rotation(), ax::Quat::lookRotation(to - from), TURN));
    if (!isRun) {
      isRun = true;
      if (ax::Animator* a = anim.get()) a->play("Run");
    }
  } else if (isRun) {
    // From here on it waits in "Idle"; the dance is played only at start.
    isRun = false;
    if (ax::Animator* a = anim.get()) a->play("Idle");
  }
}
