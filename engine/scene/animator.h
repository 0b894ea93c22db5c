#pragma once
// Keyframed animation of an object's children. An AnimatorController asset
// holds named states; each state keyframes the local position, rotation or
// scale of transforms found by path under the animated object, loops or plays
// once, and may carry events at given times. The Animator component plays one
// state at a time and switches at once, without blending.
//
// Asset format (".json", "kind": "animation"):
//
// {"kind": "animation", "default": "Idle",
//  "states": [
//    {"name": "Run", "length": 0.5, "loop": true, "speed": 1, "speedParameter": "RunningSpeed",
//     "tracks": [{"path": "Body/LegL", "property": "rotation",
//                 "keys": [[0, 30, 0, 0], [0.25, -30, 0, 0], [0.5, 30, 0, 0]]}],
//     "events": [{"time": 0.25, "name": "Stomp"}]}]}
//
// A key is [time, x, y, z]; rotations are Euler degrees and interpolate the
// short way. Between keys values are linear; before the first key and after the
// last they hold. "" as a path is the animated object itself.
//
// Other parts of the engine add properties a track may name: the interface adds
// "alpha" (a CanvasGroup's, else a graphic's; keys [time, alpha]) and
// "anchoredPosition" (keys [time, x, y]), so a panel's "Close" can shrink and fade.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace ax {

enum class AnimatedProperty { Position, Rotation, Scale, Other };

class Transform;

/// A property a track may animate besides the transform's, registered by the part of the engine that owns it.
struct AnimatableProperty {
  std::string name;
  int components = 1;  // numbers after a key's time: 1 to 3
  /// Writes a value to the object at a track's path; false when the object has nothing to take it.
  std::function<bool(Transform& target, Vec3 value)> apply;
};

struct AnimationTrack {
  std::string path;
  AnimatedProperty property = AnimatedProperty::Position;
  const AnimatableProperty* other = nullptr;  // for AnimatedProperty::Other
  std::vector<float> times;
  std::vector<Vec3> values;     // position and scale keys
  std::vector<Quat> rotations;  // rotation keys
  /// The value at a time of the state (position or scale tracks).
  Vec3 sampleVector(float t) const;
  /// The value at a time of the state (rotation tracks).
  Quat sampleRotation(float t) const;
};

struct AnimationEvent {
  float time = 0;
  std::string name;
};

struct AnimationState {
  std::string name;
  float length = 1;
  bool loop = false;
  float speed = 1;
  std::string speedParameter;  // empty: no parameter scales this state
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;  // sorted by time
};

class AnimatorController {
 public:
  std::string name;
  std::string defaultState;
  std::vector<AnimationState> states;

  /// The state of that name, or nullptr.
  const AnimationState* state(const std::string& stateName) const;
  /// Parses the asset's JSON; nullptr with a reason on any fault.
  static std::shared_ptr<AnimatorController> fromJson(const std::string& text, std::string& error);

  /// Lets tracks name a property ("alpha"); a second one of the same name is refused with an error.
  static void registerProperty(AnimatableProperty property);
  /// The registered property of that name, or nullptr.
  static const AnimatableProperty* property(const std::string& name);
};

/// A component that wants the animation events of the Animator on its object.
class AnimationEventReceiver : public Component {
 public:
  /// Called when the playing state passes an event's time.
  virtual void onAnimationEvent(const AnimationEvent& event) = 0;
};

class Animator : public Component {
  AX_COMPONENT(Animator)

 public:
  std::shared_ptr<AnimatorController> controller;
  /// Played when the component first comes to life; empty: the controller's default.
  std::string defaultState;
  /// Multiplies the speed of every state.
  float speed = 1;
  /// Plays on real time, also while the game's time is stopped (interface panels over a pause).
  bool unscaledTime = false;

  /// Switches to the state at once (restarting it when it already plays) and poses the
  /// object at its start. An unknown state is refused with a warning (once per name).
  bool play(const std::string& state);
  /// Sets a float parameter (a state's speedParameter reads it).
  void setFloat(const std::string& parameter, float value);
  /// The parameter's value, 0 when never set.
  float getFloat(const std::string& parameter) const;

  /// The state playing, empty before the first play.
  const std::string& currentState() const { return current_ ? current_->name : empty_; }
  bool isPlaying(const std::string& state) const { return current_ && current_->name == state; }
  /// Seconds into the current state; loops keep counting past the length.
  float stateTime() const { return static_cast<float>(time_); }
  /// stateTime / length (a looping state passes 1 at its first turn).
  float normalizedTime() const;
  /// True when a one-shot state has reached its end.
  bool finished() const;
  /// True while a one-shot state is still on its way to its end (a panel opening).
  bool playingOnce() const { return current_ && !finished() && !current_->loop; }

  /// Advances the current state by dt seconds (times its speed), poses the object and fires
  /// the events passed. The world calls it every frame with the scaled frame time (the real one
  /// with unscaledTime).
  void advance(float dt);

  void onStart() override;
  void onLateUpdate() override;

 private:
  void bind();
  void pose();
  void fireEvents(double from, double to);

  const AnimationState* current_ = nullptr;
  std::shared_ptr<AnimatorController> boundController_;  // keeps current_ valid
  std::vector<Ref<Transform>> bindings_;
  double time_ = 0;
  bool fresh_ = false;  // events at time 0 are still due
  uint64_t plays_ = 0;  // counts play() calls, so event handlers that switch state are noticed
  std::map<std::string, float> parameters_;
  std::vector<std::string> warned_;
  static inline const std::string empty_;
};

}  // namespace ax
