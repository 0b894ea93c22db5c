#pragma once
// Tweens: a value driven from its current value to an end value over a
// duration, through a getter and a setter. The start value is read when the
// tween starts (after its delay). Tweens run after task resumption each frame,
// on scaled time unless made independent of the time scale.
#include <functional>
#include <memory>

#include "engine/core/math.h"
#include "engine/scene/object.h"

namespace ax {

class Transform;
class World;

enum class Ease { Linear, OutQuad, InQuad, InOutQuad, OutBack, OutCubic };

/// The default ease of every tween.
constexpr Ease kDefaultEase = Ease::OutQuad;
float applyEase(Ease e, float t);
/// The punch curve: starts and ends at 0, swings vibrato times, each swing back
/// scaled by elasticity, fading out over the tween.
float punchCurve(float t, int vibrato, float elasticity);

struct TweenState;

/// A started tween; setters chain. Holding it is optional.
class Tweener {
 public:
  Tweener() = default;
  explicit Tweener(std::shared_ptr<TweenState> s) : s_(std::move(s)) {}
  Tweener& setEase(Ease e);
  Tweener& setDelay(float seconds);
  /// Independent of the time scale (runs on real time).
  Tweener& setUnscaled(bool unscaled = true);
  /// The end value is added to the start value instead of replacing it.
  Tweener& setRelative(bool relative = true);
  Tweener& onComplete(std::function<void()> done);
  /// Stops the tween where it is; with complete, jumps to the end and runs the completion.
  void kill(bool complete = false);
  bool active() const;
  bool valid() const { return bool(s_); }

 private:
  std::shared_ptr<TweenState> s_;
};

class TweenRunner {
 public:
  TweenRunner();
  ~TweenRunner();
  /// Advances every tween by the frame's scaled or real delta.
  void update(float scaledDt, float realDt);
  /// Kills every tween whose target is this object (no completion runs); returns how many.
  int kill(ObjectId target, bool complete = false);
  size_t count() const;
  /// Calls f with the target of every tween that has not finished (delayed ones included).
  void forEachRunning(const std::function<void(ObjectId target)>& f) const;
  std::shared_ptr<TweenState> add(std::shared_ptr<TweenState> s);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

namespace tween {
/// Generic float tween; target decides when it ends quietly (target destroyed).
Tweener to(ObjectId target, std::function<float()> get, std::function<void(float)> set, float end, float duration);
Tweener to(ObjectId target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration);
Tweener to(ObjectId target, std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
/// Punch: adds punch * curve to the value, ending where it began.
Tweener punch(ObjectId target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 punch, float duration,
              int vibrato = 10, float elasticity = 1.0f);

Tweener move(Transform* t, Vec3 end, float duration);
Tweener localMove(Transform* t, Vec3 end, float duration);
Tweener scale(Transform* t, Vec3 end, float duration);
Tweener punchScale(Transform* t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1.0f);
/// Rotates to the end rotation the short way round.
Tweener rotate(Transform* t, Quat end, float duration);
Tweener localRotate(Transform* t, Quat end, float duration);
/// Kills every tween of the target without completing them.
int kill(ObjectId target, bool complete = false);
}  // namespace tween

}  // namespace ax
