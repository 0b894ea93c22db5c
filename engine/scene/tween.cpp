/*
 * Moves values over time through closures stored in a TweenState, which the Tweener handle and the
 * runner's list share. A factory only records the target, the end value and the closures; begin
 * reads the start value at the first update after the delay, which leaves the caller time to chain
 * setters. update() then advances the tween and calls apply with its progress. Ending or killing a
 * tween sets finished, and the entry leaves the list at the end of update(), so a kill from a
 * callback does not disturb the loop.
 */
#include "engine/scene/tween.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"

namespace ax {

struct TweenState {
  // A none id skips the check for a living target in update().
  ObjectId target;
  float duration = 0, delay = 0, elapsed = 0;
  Ease ease = kDefaultEase;
  bool unscaled = false, relative = false, started = false, finished = false;
  std::function<void()> begin;       // reads the start value
  std::function<void(float)> apply;  // writes the value at eased progress
  std::function<void()> done;
  bool rawProgress = false;  // punches shape their own curve
};

// Starts at 0 and ends at 1, but OutBack passes 1 on the way: at t = 0.5 it gives 1 - 0.338 +
// 0.425 = 1.087. OutQuad at 0.5 gives 0.75.
float applyEase(Ease e, float t) {
  t = clamp01(t);
  switch (e) {
    case Ease::Linear:
      return t;
    case Ease::OutQuad:
      return 1 - (1 - t) * (1 - t);
    case Ease::InQuad:
      return t * t;
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::OutCubic:
      return 1 - (1 - t) * (1 - t) * (1 - t);
    case Ease::OutBack: {
      const float c1 = 1.70158f, c3 = c1 + 1;
      float u = t - 1;
      return 1 + c3 * u * u * u + c1 * u * u;
    }
  }
  return t;
}

float punchCurve(float t, int vibrato, float elasticity) {
  t = clamp01(t);
  if (t >= 1) return 0;
  float s = std::sin(kPi * static_cast<float>(std::max(vibrato, 1)) * t);
  if (s < 0) s *= clamp01(elasticity);
  return s * (1 - t);
}

// The setters do nothing on an empty handle, so chaining on a factory's empty result needs no
// check.
Tweener& Tweener::setEase(Ease e) {
  if (s_) s_->ease = e;
  return *this;
}
Tweener& Tweener::setDelay(float d) {
  if (s_) s_->delay = std::max(0.0f, d);
  return *this;
}
Tweener& Tweener::setUnscaled(bool u) {
  if (s_) s_->unscaled = u;
  return *this;
}
// Read once by begin, so it has an effect only before the tween starts.
Tweener& Tweener::setRelative(bool r) {
  if (s_) s_->relative = r;
  return *this;
}
Tweener& Tweener::onComplete(std::function<void()> done) {
  if (s_) s_->done = std::move(done);
  return *this;
}
bool Tweener::active() const { return s_ && !s_->finished; }

void Tweener::kill(bool complete) {
  if (!s_ || s_->finished) return;
  if (complete && Object::find(s_->target)) {
    // A tween still in its delay has no start value yet, and a relative end is computed from it.
    if (!s_->started && s_->begin) s_->begin();
    s_->apply(1.0f);
    // Set before the callback, so a kill() from inside it returns at once.
    s_->finished = true;
    if (s_->done) s_->done();
  }
  s_->finished = true;
}

struct TweenRunner::Impl {
  std::vector<std::shared_ptr<TweenState>> list;
};

TweenRunner::TweenRunner() : impl_(std::make_unique<Impl>()) {}
TweenRunner::~TweenRunner() = default;

std::shared_ptr<TweenState> TweenRunner::add(std::shared_ptr<TweenState> s) {
  impl_->list.push_back(s);
  return s;
}

size_t TweenRunner::count() const {
  return std::count_if(impl_->list.begin(), impl_->list.end(), [](auto& s) { return !s->finished; });
}

void TweenRunner::forEachRunning(const std::function<void(ObjectId)>& f) const {
  for (const auto& s : impl_->list)
    if (!s->finished) f(s->target);
}

void TweenRunner::update(float scaledDt, float realDt) {
  auto& list = impl_->list;
  size_t n = list.size();  // tweens started by a completion wait for the next frame
  for (size_t i = 0; i < n; ++i) {
    // Holds the state itself, because a completion that starts a tween may reallocate the list.
    std::shared_ptr<TweenState> s = list[i];
    if (s->finished) continue;
    if (!s->target.isNone()) {
      Object* target = Object::find(s->target);
      if (!target) {
        s->finished = true;  // the target is gone: end quietly
        continue;
      }
      // The value stays put until the object is freed, which kills the tween.
      if (target->pendingDestroy()) continue;
    }
    float dt = s->unscaled ? realDt : scaledDt;
    if (s->delay > 0) {
      s->delay -= dt;
      if (s->delay > 0) continue;
      // The time left over after the delay goes to the tween: delay 0.1 with dt 0.25 gives -0.15,
      // so it starts with 0.15.
      dt = -s->delay;
      s->delay = 0;
    }
    if (!s->started) {
      s->started = true;
      if (s->begin) s->begin();
    }
    s->elapsed += dt;
    // A duration of 0 or less jumps to the end in one update, with no division by zero.
    float t = s->duration <= 0 ? 1.0f : std::min(1.0f, s->elapsed / s->duration);
    try {
      s->apply(s->rawProgress ? t : applyEase(s->ease, t));
      if (t >= 1.0f) {
        s->finished = true;
        if (s->done) s->done();
      }
    } catch (const std::exception& e) {
      // A setter or completion that throws a standard exception ends this tween alone; the others
      // still run.
      s->finished = true;
      log::error(std::string("a tween failed and ended: ") + e.what());
    }
  }
  std::erase_if(list, [](auto& s) { return s->finished; });
}

int TweenRunner::kill(ObjectId target, bool complete) {
  int n = 0;
  for (auto& s : impl_->list)
    if (!s->finished && s->target == target) {
      Tweener(s).kill(complete);
      ++n;
    }
  return n;
}

namespace {
// Shared by the float, vector and color tweens, which differ in the mix function.
template <class V>
Tweener makeTween(ObjectId target, std::function<V()> get, std::function<void(V)> set, V end, float duration,
                  V (*mix)(V, V, float)) {
  World* w = World::current();
  if (!w) {
    log::error("tween: no world");
    return {};
  }
  auto s = std::make_shared<TweenState>();
  s->target = target;
  s->duration = duration;
  // Both closures need the same start and end values, hence the shared boxes.
  auto from = std::make_shared<V>();
  auto to = std::make_shared<V>(end);
  // begin is owned by the state, so capturing a shared_ptr to it would form a cycle that is never
  // freed.
  TweenState* raw = s.get();
  s->begin = [get, from, to, end, raw] {
    *from = get();
    if (raw->relative) *to = *from + end;
  };
  s->apply = [set, from, to, mix](float t) { set(mix(*from, *to, t)); };
  return Tweener(w->tweens().add(s));
}
// Progress above 1 extrapolates: from 0 to 10 at 1.087 gives 10.87.
float mixF(float a, float b, float t) { return a + (b - a) * t; }
Vec3 mixV(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Color mixC(Color a, Color b, float t) { return lerp(a, b, t); }
}  // namespace

namespace tween {
Tweener to(ObjectId target, std::function<float()> get, std::function<void(float)> set, float end, float duration) {
  return makeTween<float>(target, std::move(get), std::move(set), end, duration, mixF);
}
Tweener to(ObjectId target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration) {
  return makeTween<Vec3>(target, std::move(get), std::move(set), end, duration, mixV);
}
Tweener to(ObjectId target, std::function<Color()> get, std::function<void(Color)> set, Color end, float duration) {
  return makeTween<Color>(target, std::move(get), std::move(set), end, duration, mixC);
}

Tweener punch(ObjectId target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 amount, float duration,
              int vibrato, float elasticity) {
  World* w = World::current();
  if (!w) return {};
  auto s = std::make_shared<TweenState>();
  s->target = target;
  s->duration = duration;
  // Hands apply the plain progress, so setEase() has no effect on a punch.
  s->rawProgress = true;
  auto from = std::make_shared<Vec3>();
  s->begin = [get, from] { *from = get(); };
  s->apply = [set, from, amount, vibrato, elasticity](float t) {
    set(*from + amount * punchCurve(t, vibrato, elasticity));
  };
  return Tweener(w->tweens().add(s));
}

Tweener move(Transform* t, Vec3 end, float duration) {
  if (!t) return {};
  Ref<Transform> r(t);
  // The target is the transform's own id, so a later kill() needs that id and not the game
  // object's.
  return to(t->id(), std::function<Vec3()>([r] { return r->position(); }),
            std::function<void(Vec3)>([r](Vec3 v) { r->setPosition(v); }), end, duration);
}
Tweener localMove(Transform* t, Vec3 end, float duration) {
  if (!t) return {};
  Ref<Transform> r(t);
  return to(t->id(), std::function<Vec3()>([r] { return r->localPosition(); }),
            std::function<void(Vec3)>([r](Vec3 v) { r->setLocalPosition(v); }), end, duration);
}
Tweener scale(Transform* t, Vec3 end, float duration) {
  if (!t) return {};
  Ref<Transform> r(t);
  return to(t->id(), std::function<Vec3()>([r] { return r->localScale(); }),
            std::function<void(Vec3)>([r](Vec3 v) { r->setLocalScale(v); }), end, duration);
}
Tweener punchScale(Transform* t, Vec3 amount, float duration, int vibrato, float elasticity) {
  if (!t) return {};
  Ref<Transform> r(t);
  return punch(
      t->id(), [r] { return r->localScale(); }, [r](Vec3 v) { r->setLocalScale(v); }, amount, duration, vibrato,
      elasticity);
}

namespace {
// Separate from makeTween because rotations blend by slerp and a relative end is composed by
// multiplication, which turns the object about its own axes.
Tweener rotateImpl(Transform* t, Quat end, float duration, bool local) {
  World* w = World::current();
  if (!t || !w) return {};
  Ref<Transform> r(t);
  auto s = std::make_shared<TweenState>();
  s->target = t->id();
  s->duration = duration;
  auto from = std::make_shared<Quat>();
  auto to = std::make_shared<Quat>(end);
  TweenState* raw = s.get();
  s->begin = [r, from, to, end, local, raw] {
    *from = local ? r->localRotation() : r->rotation();
    if (raw->relative) *to = *from * end;
  };
  s->apply = [r, from, to, local](float k) {
    Quat q = Quat::slerp(*from, *to, k);
    if (local) r->setLocalRotation(q);
    else r->setRotation(q);
  };
  return Tweener(w->tweens().add(s));
}
}  // namespace

Tweener rotate(Transform* t, Quat end, float duration) { return rotateImpl(t, end, duration, false); }
Tweener localRotate(Transform* t, Quat end, float duration) { return rotateImpl(t, end, duration, true); }

int kill(ObjectId target, bool complete) {
  World* w = World::current();
  return w ? w->tweens().kill(target, complete) : 0;
}
}  // namespace tween

}  // namespace ax
