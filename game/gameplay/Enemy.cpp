/*
 * Steers a monster each frame by what its FieldOfView last reported: with nobody in view it idles,
 * otherwise it chases. Big monsters first go through a roar and a strike check. SetState is the
 * gate for these animations, and movement depends on it: the monster takes a step only in frames
 * where animState is Run. Die stops the updates through isDie and leaves the removal of the object
 * to a delayed Chronos action.
 */
#include "game/gameplay/Enemy.h"

#include <string>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/scene/animator.h"
#include "engine/scene/registry_fields.h"
#include "game/av/ParticleManager.h"
#include "game/core/Chronos.h"
#include "game/gameplay/FieldOfView.h"

AX_REGISTER(Enemy, canAttack, speed, animSpeed, roar, delay)

void Enemy::onStart() {
  fov = getComponent<FieldOfView>();
  anim = getComponent<ax::Animator>();
  col = getComponent<ax::Collider>();
  if (canAttack) {
    if (ax::Animator* a = anim.get()) a->setFloat("RunningSpeed", animSpeed);
    // Replaces the registered speed, so only small monsters keep theirs.
    speed = BIG_SPEED;
  } else {
    transform()->setLocalScale({SMALL_SCALE, SMALL_SCALE, SMALL_SCALE});
  }
}

void Enemy::onUpdate() {
  if (isDie) return;
  FieldOfView* eyes = fov.get();
  ax::Transform* target = eyes ? eyes->currtarget.get() : nullptr;
  // currtarget stays set after he leaves the cone, so it is isOnPov, the result of the latest
  // scan, that ends a chase.
  if (!eyes || !eyes->isOnPov || !target) {
    SetState(AnimationState::Idle);
    return;
  }
  if (canAttack) {
    if (!angryAnim) {
      angryAnim = true;
      eyes->viewRadius = ANGRY_VIEW_RADIUS;  // once roused it watches from farther away
      ax::Ref<ax::GameObject> effect = roar;
      Chronos::WaitOnSecond(
          [effect] {
            if (ax::GameObject* g = effect.get()) g->setActive(true);
          },
          ROAR_AFTER);
      SetState(AnimationState::Angry);
    }
    // Counts only frames in which he is seen, so losing sight of him pauses this count instead of
    // restarting it.
    timerAngry += ax::Time::deltaTime();
    if (ax::distance(transform()->position(), target->position()) < STRIKE_DISTANCE) {
      SetState(AnimationState::Hit);
      timerAngry = 2;  // past the roar: once he gets away the chase resumes at once
      return;
    }
    if (timerAngry < ANGRY_TIME) return;
    timer = delay;  // the switch to Run is accepted at once
  }
  isDance = false;
  SetState(AnimationState::Run);
  // No step is taken until the gate accepts Run; without an animator SetState never records it, so
  // the monster stays put.
  if (animState != AnimationState::Run) return;
  const ax::Vec3 from = transform()->position(), to = target->position();
  transform()->setPosition(ax::moveTowards(from, to, speed));
  transform()->setRotation(ax::Quat::slerp(transform()->rotation(), ax::Quat::lookRotation(to - from), TURN));
}

// The timer grows only in calls that pass both early returns, and only an accepted Hit sets it
// back to 0. At the default delay, Idle therefore waits for 0.5 s of requests after a strike,
// while before the first strike the starting 1.5 lets each switch through at once.
void Enemy::SetState(AnimationState state) {
  if (state != AnimationState::Hit && state == animState) return;
  ax::Animator* a = anim.get();
  if (!a) return;
  timer += ax::Time::deltaTime();
  switch (state) {
    case AnimationState::Idle:
      if (timer < delay) return;
      if (!canAttack && isDance) a->play("Dance_Idle_0" + std::to_string(ax::Random::range(1, DANCES + 1)));
      else a->play("Idle");
      break;
    case AnimationState::Run:
      if (timer < delay) return;
      a->play("Run");
      break;
    case AnimationState::Die:
      isDie = true;
      a->play("Lose");
      break;
    case AnimationState::Win:
      a->play("Win");
      break;
    case AnimationState::Hit: {
      FieldOfView* eyes = fov.get();
      if (!eyes || !eyes->currtarget) timer = delay;
      else if (timer < delay) return;
      timer = 0;
      a->play("Attack");
      break;
    }
    case AnimationState::Angry:
      a->play("Angry");
      break;
    case AnimationState::None:
    case AnimationState::Shoot:
      break;
  }
  animState = state;
}

void Enemy::Die() {
  ParticleManager::Instance()->StartParticle("Hitmark", transform()->position() + ax::Vec3{0, 1, 0}, 1.0f);
  isDie = true;
  if (ax::Collider* c = col.get()) c->setEnabled(false);
  if (ax::Animator* a = anim.get()) a->play("Lose");
  ax::Ref<Enemy> self(this);
  Chronos::WaitOnSecond(
      [self] {
        Enemy* e = self.get();
        if (!e) return;
        // The smoke outlives the monster: its parent goes in this same step, so it shows where
        // the monster lay and expires on its own.
        ParticleManager::Instance()->StartParticle("Smokepuff", e->transform()->position(), 2.0f, e->transform());
        ax::destroy(e->gameObject());
      },
      2.6f);
}
