#pragma once
// A monster on the track, watching for the runner through its FieldOfView.
// - A small monster (canAttack false) dances while it waits and runs straight at the runner
//   while it sees him; touching him bursts it and costs him 5 wood (the runner's contact).
// - A big monster (canAttack true) roars the first time it sees him, stands for 1.5 s, then
//   chases him, and strikes while he is closer than 3 units. The strike, its footsteps and the
//   roar come from animation events of its model (StompSound).
// Movement is a fixed distance per frame, not scaled by the frame time.
#include <cstdint>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace ax {
class Animator;
class Collider;
}  // namespace ax
class FieldOfView;

class Enemy : public ax::Component {
  AX_COMPONENT(Enemy)

 public:
  enum class AnimationState : int32_t { None = 0, Idle = 1, Run = 2, Die = 3, Shoot = 4, Win = 5, Hit = 6, Angry = 7 };

  static constexpr float BIG_SPEED = 0.03f;      // a big monster's chase, units per frame
  static constexpr float SMALL_SCALE = 1.5f;     // a small monster's size
  static constexpr float ANGRY_VIEW_RADIUS = 7;  // how far a big monster watches once it has seen him
  static constexpr float ROAR_AFTER = 0.5f;      // seconds from first sight to the roar effect
  static constexpr float ANGRY_TIME = 1.5f;      // seconds a big monster stands roaring
  static constexpr float STRIKE_DISTANCE = 3;    // a big monster strikes nearer than this
  static constexpr float TURN = 0.25f;           // share of the turn towards the target per frame
  static constexpr int DANCES = 4;               // "Dance_Idle_01" to "Dance_Idle_04"

  ax::Ref<ax::Collider> col;  // found before the first frame
  ax::Ref<ax::Animator> anim;
  ax::Ref<FieldOfView> fov;
  bool isDie = false;
  bool canAttack = false;  // big monster
  float speed = 0.08f;     // chase distance per frame; 0.03 for big monsters
  float animSpeed = 1;     // the big monster's "RunningSpeed"
  AnimationState animState = AnimationState::None;
  bool isDance = true;  // waits dancing until the first chase
  ax::Ref<ax::GameObject> roar;
  bool angryAnim = false;
  float timerAngry = 0;
  float delay = 0.5f;  // shortest time between accepted switches to Idle, Run and Hit
  float timer = 1.5f;

  /// Requests an animation state; Idle, Run and Hit wait until timer reaches delay.
  void SetState(AnimationState state);
  /// Bursts into a mark, lies down and goes up in smoke 2.6 s later.
  void Die();

  void onStart() override;
  void onUpdate() override;
};
