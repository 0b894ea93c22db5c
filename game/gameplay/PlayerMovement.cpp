/*
 * Runs the runner: onUpdate turns finger movement into a sideways force and sets his forward
 * speed, while physics contacts change his wood or size, start a chop or end the run. A chop
 * passes through several methods: touching a tree raises isChop, onUpdate then stops him and
 * requests Hit, and the delayed actions set up in SetState swing the axe and lower isChop. Hits
 * subtract from totalWood first and then call LoseWood, which ends the run or takes off a plank.
 * isDie and isFinish gate onUpdate and the contact handlers, and onStart must have found the body
 * before they run.
 */
#include "game/gameplay/PlayerMovement.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/haptics.h"
#include "engine/scene/animator.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/tween.h"
#include "game/av/AudioManager.h"
#include "game/av/ParticleManager.h"
#include "game/core/Chronos.h"
#include "game/core/Layers.h"
#include "game/core/Vesk.h"
#include "game/gameplay/CutTree.h"
#include "game/session/GameManager.h"
#include "game/session/LevelController.h"

AX_REGISTER(PlayerMovement, speed, delay, fallDelay, dieVFX, skins, wood, woodParent, npc)

namespace {
constexpr float kRunSpeed = 7;
// Negative because deltaPos is previous minus current: a finger going from 500 to 510 gives -10,
// hence a force of +200 towards +x.
constexpr float kSteerForce = -20;  // per reference unit of finger movement, continuous force
// Applied per frame, not per second: after four frames about 0.75^4, or 32%, of the turn is left.
constexpr float kTurnBack = 0.25f;  // share of the remaining turn towards +z per frame
constexpr float kPlankStep = 0.05f;
// Seconds from the start of the chop. With the default delay of 0.6 the swing ends at about 0.35 +
// 0.165 = 0.515 s, before isChop is lowered at 0.55 s.
constexpr float kChopSwingAt = 0.35f;
}  // namespace

int PlayerMovement::PlanksFor(int wood) {
  // Divides as double, since integer division would cut the fraction off before the ceiling: 25
  // wood gives 1 plank, 26 gives 2.
  return static_cast<int>(std::ceil(static_cast<double>(wood) / WOOD_PER_PLANK));
}

float PlayerMovement::FingerX() {
  float width = ax::Input::screenSize().x;
  float x = ax::Input::pointerPosition().x;
  // On a screen 540 pixels wide, pixel 270 becomes 540. Without a known width the raw pixels are
  // returned, which avoids dividing by zero.
  return width > 0 ? x * (REFERENCE_WIDTH / width) : x;
}

void PlayerMovement::onStart() {
  rb = getComponent<ax::Rigidbody>();
  anim = getComponent<ax::Animator>();
  currWood.clear();
  // Inactive ones count too: the axe hides its blade, and may have done so already.
  cutTree = gameObject()->getComponentInChildren<CutTree>(true);
  size = 1.5f;
  transform()->setLocalScale({size, size, size});
}

void PlayerMovement::onUpdate() {
  auto gm = GameManager::Instance();
  if (!gm->IsGameplay() || isFinish || isDie) return;

  if (transform()->position().y < 0) {
    // Set at once so that the guard above stops the next frame, and the fall is reported a single
    // time.
    isDie = true;
    gm->FinishGame(false, fallDelay, false);
    AudioManager::Instance()->PlaySFX(SFX::DIE);
    rb->setConstraints(ax::RigidbodyConstraints::FreezeAll);
    // Caught in the water: he goes under with a splash, and his planks float where he sank.
    if (ax::Animator* a = anim.get()) a->play("Fall");
    ParticleManager::Instance()->StartParticle("Splash", transform()->position(), 2.0f);
    return;
  }

  if (ax::Input::pointerDown()) {
    // A press only records where the finger is, so touching down far from the last touch does not
    // push him.
    startPos = FingerX();
    isDrag = true;
  } else if (ax::Input::pointerHeld()) {
    // A finger already down before this method saw its press does not steer, because startPos
    // would be stale.
    if (isDrag) {
      float x = FingerX();
      deltaPos = startPos - x;
      startPos = x;
      if (deltaPos != 0) gm->RunnerSteered();
    }
  } else if (ax::Input::pointerUp()) {
    // Without this the last movement would go on pushing him after the finger is lifted.
    deltaPos = 0;
    isDrag = false;
    rb->setVelocity({0, 0, 0});
  }

  // Sideways speed is cleared each frame so that pushes do not pile up, while the vertical speed
  // is kept for falling. The forward speed is the one chosen on the previous frame, so a change
  // made below takes hold one frame later.
  rb->setVelocity({0, rb->velocity().y, speed});

  if (animState == AnimationState::Hit)
    rb->setConstraints(ax::RigidbodyConstraints::FreezeRotation | ax::RigidbodyConstraints::FreezePositionX |
                       ax::RigidbodyConstraints::FreezePositionZ);
  else rb->setConstraints(ax::RigidbodyConstraints::FreezeRotation);

  if (isChop) {
    speed = 0;
    SetState(AnimationState::Hit);
    return;
  }

  rb->addForce({kSteerForce * deltaPos, 0, 0}, ax::ForceMode::Force);
  speed = kRunSpeed;
  transform()->setRotation(ax::Quat::slerp(transform()->rotation(), ax::Quat::identity(), kTurnBack));
  SetState(rb->velocity().z > 0.1f ? AnimationState::Run : AnimationState::Idle);
}

void PlayerMovement::SetState(AnimationState state) {
  // Hit passes even when it is the current state, so that timer keeps growing during a chop.
  // Repeated Idle or Run requests leave here without advancing it.
  if (state != AnimationState::Hit && state == animState) return;
  ax::Animator* animator = anim.get();
  if (!animator) return;
  // Only Hit sets timer back to 0, so Idle and Run are held back just after a chop. The initial
  // 1.5 lets the first request through.
  timer += ax::Time::deltaTime();
  switch (state) {
    case AnimationState::Idle:
      if (timer < delay) return;
      animator->play("Idle");
      break;
    case AnimationState::Run:
      if (timer < delay) return;
      animator->play("Run");
      break;
    case AnimationState::Die:
      isDie = true;
      if (dieVFX) dieVFX->setActive(true);
      animator->play("Lose");
      break;
    case AnimationState::Win:
      animator->play("Win");
      break;
    case AnimationState::Hit: {
      if (timer < delay) return;
      timer = 0;
      animator->play("Cut_Tree");
      ax::Ref<PlayerMovement> self(this);
      // Deferred actions of a runner destroyed with his stage do nothing.
      Chronos::WaitOnSecond(
          [self] {
            if (PlayerMovement* p = self.get()) p->isChop = false;
          },
          delay - 0.05f);
      // Scheduled together with the lowering of isChop, so both run from the same accepted Hit.
      Chronos::WaitOnSecond(
          [self] {
            PlayerMovement* p = self.get();
            if (!p) return;
            if (CutTree* axe = p->cutTree.get()) axe->StartCut();
            Vesk::LogWarning("CALEED");
            AudioManager::Instance()->PlaySFX(SFX::AXE);
            ax::Haptics::pulse(50);
          },
          kChopSwingAt);
      break;
    }
    case AnimationState::None:
    case AnimationState::Shoot:
      break;
  }
  // A request refused by the timer returns before this line, so the old state stands and the next
  // frame can ask again.
  animState = state;
}

void PlayerMovement::ResetPlayer() { rb->setVelocity({0, 0, 0}); }

void PlayerMovement::ChangeSkin(int id) {
  for (auto& s : skins)
    if (s) s->setActive(false);
  // Skin 3 is entry 2. An id beyond the list leaves all skins hidden.
  if (id > 0 && id - 1 < static_cast<int>(skins.size()) && skins[id - 1]) skins[id - 1]->setActive(true);
}

ax::GameObject* PlayerMovement::SpawnWood() {
  ax::GameObject* plank = ax::World::current()->instantiate(wood.get(), woodParent.get());
  // Uses currStack before the caller raises it: the third plank is placed with currStack 2, at
  // height 0.10.
  plank->transform()->setLocalPosition({0, kPlankStep * static_cast<float>(currStack), 0});
  return plank;
}

// Expects totalWood to be lowered already, and removes at most one plank per call.
void PlayerMovement::LoseWood() {
  if (totalWood <= 0) {
    isDie = true;  // also without an animator: the loss is reported once
    SetState(AnimationState::Die);
    AudioManager::Instance()->PlaySFX(SFX::DIE);
    rb->setKinematic(true);
    GameManager::Instance()->FinishGame(false, 3, false);
    return;
  }
  // The stack is capped, so wood above its worth shields it: 150 wood less 5 still calls for 6
  // planks, and the 5 shown stay. Going from 26 to 21 drops the second one.
  if (PlanksFor(totalWood) < currStack) {
    if (!currWood.empty()) {
      if (ax::GameObject* last = currWood.back().get()) ax::destroy(last);
      currWood.pop_back();
    }
    --currStack;
  }
}

void PlayerMovement::Attacked(int woodLost) {
  if (isDie || isFinish) return;
  totalWood -= woodLost;
  ax::Haptics::pulse(25);
  // Any loss other than 5 shows the "HitText10" effect.
  ParticleManager::Instance()->StartParticle(woodLost == 5 ? "HitText" : "HitText10", transform()->position(), 0.7f,
                                             transform());
  LoseWood();
}

void PlayerMovement::TakeWood(int amount) {
  totalWood += amount;
  // Adds one plank at most, however large the amount: from 25 to 30 wood the second plank appears.
  if (currStack < PlanksFor(totalWood) && currStack <= MAX_STACK - 1) {
    currWood.push_back(SpawnWood());
    ++currStack;
  }
}

void PlayerMovement::onCollisionEnter(const ax::Collision& collision) {
  if (isDie || isFinish || !collision.gameObject) return;
  if (collision.gameObject->compareTag(Layers::OBSTACLE_TAG)) {
    ax::Haptics::pulse(100);
    totalWood -= 3;
    ParticleManager::Instance()->StartParticle("HitText", transform()->position(), 0.7f, transform());
    LoseWood();
    // One obstacle hits only once.
    if (collision.collider) collision.collider->setEnabled(false);
    AudioManager::Instance()->PlaySFX(SFX::CRASH);
  } else if (collision.gameObject->compareTag(Layers::WOOD_TAG)) {
    // Only raises the flag; the next onUpdate in play stops him and requests the chop.
    isChop = true;
  }
}

void PlayerMovement::onTriggerEnter(const ax::Collision& collision) {
  if (isDie || isFinish || !collision.gameObject) return;
  ax::GameObject* other = collision.gameObject;
  if (other->compareTag(Layers::FINISH_TAG)) {
    Finish();
  } else if (other->compareTag(Layers::NPC_TAG)) {
    MeetBystander(other);
  } else if (other->compareTag(Layers::ENEMY_TAG)) {
    // Even when this hit kills him, the monster still bursts below.
    Attacked(5);
    ParticleManager::Instance()->StartParticle("Enemy_Explode", other->transform()->position(), 2.0f);
    ax::destroy(other);
  }
}

void PlayerMovement::Finish() {
  auto gm = GameManager::Instance();
  deltaPos = 0;
  // Set early, so further contacts are ignored and onUpdate cannot replace the Win animation with
  // Run or Idle.
  isFinish = true;
  // His wood goes to the house when it brings the saved wood up to a house's worth.
  const bool build = gm->BuildsHouseWith(totalWood);
  ::LevelController* stage = gm->LevelController();
  ax::Transform* finish = stage ? stage->finish.get() : nullptr;
  auto fx = ParticleManager::Instance();
  if (!build) {
    fx->StartParticle("NeedWood", 0.0f, finish);
  } else {
    // He goes off to build it, in a puff.
    fx->StartParticle("Poof", transform()->position(), 1.0f);
    woodParent->gameObject()->setActive(false);
    gameObject()->setActive(false);
  }
  if (ax::GameObject* house = gm->silhouetteHouse.get()) {
    ax::Vec3 h = house->transform()->position();
    ax::tween::move(woodParent.get(), {h.x + 2, h.y + 0.4f, h.z}, 2.0f);
  }
  rb->setConstraints(ax::RigidbodyConstraints::FreezeRotation | ax::RigidbodyConstraints::FreezePositionX |
                     ax::RigidbodyConstraints::FreezePositionZ);
  // The wood he carried is banked with everything the win earns, in one write.
  gm->FinishAtLine(totalWood);
  AudioManager::Instance()->PlaySFX(SFX::FINISH_CHEER);
  AudioManager::Instance()->PlaySFX(SFX::FINISH_LINE);
  float z = transform()->position().z;
  fx->StartParticle("Conffeti", {2, 0, z}, 0.0f, finish);
  fx->StartParticle("Conffeti", {-2, 0, z}, 0.0f, finish);
  SetState(AnimationState::Win);
}

void PlayerMovement::MeetBystander(ax::GameObject* bystander) {
  // Hidden first, so the same bystander is not met again.
  bystander->setActive(false);
  AudioManager::Instance()->PlaySFX(SFX::MERGE);
  auto fx = ParticleManager::Instance();
  fx->StartParticle("Merge", transform()->position(), 0.7f, transform());
  fx->StartParticle("MergeText", transform()->position(), 0.7f, transform());
  // The new size is stored at once and the visible scale follows by tween. At the cap of 3 he
  // still swells to 3.6 and settles back to 3.
  size = std::min(size + GameManager::Instance()->sizeIncreased, MAX_SIZE);
  ax::Ref<PlayerMovement> self(this);
  float pop = size * 1.2f;
  ax::tween::scale(transform(), {pop, pop, pop}, 0.15f).onComplete([self] {
    // Back to the size of that moment: a second bystander may have joined meanwhile.
    if (PlayerMovement* p = self.get()) ax::tween::scale(p->transform(), {p->size, p->size, p->size}, 0.15f);
  });
}

void PlayerMovement::Disassemble() {
  if (!npc) return;
  ::LevelController* stage = GameManager::Instance()->LevelController();
  ax::GameObject* group = ax::World::current()->instantiate(npc.get(), transform()->position(), transform()->rotation(),
                                                            stage ? stage->transform() : nullptr);
  for (int i = 0; i < 5 && i < group->transform()->childCount(); ++i)
    if (auto* a = group->transform()->child(i)->gameObject()->getComponent<ax::Animator>()) a->play("Lose");
  AudioManager::Instance()->PlaySFX(SFX::DISASSEMBLE);
}
