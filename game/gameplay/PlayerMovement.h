#pragma once
// The runner. Every frame of a run he runs forward along +z, the finger's sideways drag
// pushes him left and right, and he chooses his animation; trees stop him and he chops them,
// obstacles and monsters knock wood off his stack, bystanders make him grow, and the finish
// line ends the run. His wood (totalWood) is both his score and his life.
//
// Once he is dead or across the finish line nothing more happens to him: further hits,
// contacts and falls are ignored, so a run ends exactly once. A fall off the track shows as
// his sinking ("Fall", which also floats his planks) with a "Splash" where he went in.
#include <cstdint>
#include <vector>

#include "engine/scene/registry.h"
#include "engine/scene/world.h"

namespace ax {
class Animator;
class Rigidbody;
}  // namespace ax
class CutTree;

class PlayerMovement : public ax::Component {
  AX_COMPONENT(PlayerMovement)

 public:
  /// The pointer's x in reference units: pixels x 1080 / the screen's width in pixels.
  static float FingerX();

  enum class AnimationState : int32_t { None = 0, Idle = 1, Run = 2, Die = 3, Shoot = 4, Win = 5, Hit = 6 };

  static constexpr int WOOD_PER_PLANK = 25;
  static constexpr int MAX_STACK = 5;
  static constexpr float MAX_SIZE = 3;

  // Movement and states.
  ax::Ref<ax::Animator> anim;  // found before the first frame
  AnimationState animState = AnimationState::None;
  ax::Ref<ax::Rigidbody> rb;  // found before the first frame
  float speed = 5;            // forward speed; 7 while running, 0 while chopping
  // The finger's x counts in the interface's reference units, 1080 across the screen, so the
  // same share of the screen steers the same on every phone.
  static constexpr float REFERENCE_WIDTH = 1080;
  float startPos = 0;  // finger x at the previous frame of a drag (reference units)
  float deltaPos = 0;  // finger movement of the last frame, previous minus current (reference units)
  bool isFinish = false;
  bool isDie = false;
  bool isDrag = false;
  float delay = 0.6f;  // shortest time between switches to Idle, Run or Hit; one chop
  // After a fall into the water, the seconds the player sees him go under with the splash before
  // the lose screen comes up (designer).
  float fallDelay = 1.2f;
  ax::Ref<ax::GameObject> dieVFX;
  float size = 1.5f;
  bool isChop = false;
  ax::Ref<CutTree> cutTree;  // found before the first frame
  float timer = 1.5f;
  std::vector<ax::Ref<ax::GameObject>> skins;  // entry k-1 is skin k

  // Wood.
  int32_t totalWood = 0;
  int32_t currStack = 0;
  std::vector<ax::Ref<ax::GameObject>> currWood;  // planks on the stack, bottom first
  ax::Ref<ax::GameObject> wood;                   // the plank template
  ax::Ref<ax::Transform> woodParent;              // the stack's anchor on his back
  ax::Ref<ax::GameObject> npc;                    // a group of five bystanders (Disassemble)

  /// The planks a wood count calls for: the ceiling of wood / 25 (0 or less without wood).
  static int PlanksFor(int wood);

  /// Requests an animation state; Idle, Run and Hit wait for the timer to reach delay.
  void SetState(AnimationState state);
  /// Stops the body.
  void ResetPlayer();
  /// Shows skin id (1-based) and hides the others; 0 shows none.
  void ChangeSkin(int id);
  /// The runner is hit for wood units.
  void Attacked(int wood);
  /// Takes a cut tree's wood: adds it to his count and stacks one more plank when the count
  /// now calls for it (at most MAX_STACK planks).
  void TakeWood(int amount);
  /// Puts one plank on top of the stack and returns it; the caller lists and counts it.
  ax::GameObject* SpawnWood();

  void onStart() override;
  void onUpdate() override;
  void onCollisionEnter(const ax::Collision& collision) override;
  void onTriggerEnter(const ax::Collision& collision) override;

 private:
  void LoseWood();
  void Finish();
  void MeetBystander(ax::GameObject* bystander);
  void Disassemble();
};
