/*
 * Loads animation states from JSON and plays one at a time on an object and its children. Loading
 * checks the whole document and yields either a complete controller or an error. Playing a state
 * resolves its track paths to transforms and poses them at once; each late update then moves the
 * clock, samples every track at the new time and calls the receivers of the events passed on the
 * way. A play counter shows when a handler has started a state in the middle of that, and holding
 * on to the controller keeps the current state's pointer valid.
 */
#include "engine/scene/animator.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/json.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/transform.h"

namespace ax {

AX_REGISTER(Animator, controller, defaultState, speed, unscaledTime)

namespace {

// The index of the last key at or before t (0 when t is before every key).
size_t keyBefore(const std::vector<float>& times, float t) {
  // With equal key times the last one wins: for times 0, 1, 1, 2 and t = 1 the result is index 2,
  // so two keys at one time make a jump.
  auto it = std::upper_bound(times.begin(), times.end(), t);
  return it == times.begin() ? 0 : size_t(it - times.begin()) - 1;
}

// How far t lies between keys i and i + 1, from 0 to 1: for keys at 1 and 3, t = 1.5 gives 0.25.
// The caller makes sure key i + 1 exists. A time before the first key clamps to 0 and so holds
// that key's value.
float between(const std::vector<float>& times, size_t i, float t) {
  float span = times[i + 1] - times[i];
  return span > 0 ? clamp01((t - times[i]) / span) : 1.0f;
}

// Refuses unknown members, so a misspelt optional one is reported instead of silently leaving its
// default in place.
bool onlyMembers(const nlohmann::json& j, std::initializer_list<const char*> known, const std::string& where,
                 std::string& error) {
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::none_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; })) {
      error = where + ": unknown member '" + it.key() + "'";
      return false;
    }
  return true;
}

bool finiteNumber(const nlohmann::json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

std::vector<std::unique_ptr<AnimatableProperty>>& otherProperties() {
  // Tracks keep plain pointers to these properties, so each has its own heap object that stays put
  // when the vector grows.
  static std::vector<std::unique_ptr<AnimatableProperty>> v;
  return v;
}

bool readTrack(const nlohmann::json& j, float length, const std::string& where, AnimationTrack& track,
               std::string& error) {
  // The comma sets the error and then returns false; the readers below use the same form
  // throughout.
  if (!j.is_object()) return error = where + ": a track must be an object", false;
  if (!onlyMembers(j, {"path", "property", "keys"}, where, error)) return false;
  if (!j.contains("path") || !j["path"].is_string()) return error = where + ": \"path\" must be a string", false;
  track.path = j["path"].get<std::string>();
  std::string prop = j.contains("property") && j["property"].is_string() ? j["property"].get<std::string>() : "";
  if (prop == "position") track.property = AnimatedProperty::Position;
  else if (prop == "rotation") track.property = AnimatedProperty::Rotation;
  else if (prop == "scale") track.property = AnimatedProperty::Scale;
  else if ((track.other = AnimatorController::property(prop))) track.property = AnimatedProperty::Other;
  else {
    std::string names = "\"position\", \"rotation\", \"scale\"";
    for (const auto& p : otherProperties()) names += ", \"" + p->name + "\"";
    return error = where + ": \"property\" must be one of " + names, false;
  }
  // Keys of other properties may give just their own numbers after the time.
  const size_t shortKey = track.other ? size_t(1 + track.other->components) : 4;
  if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
    return error = where + ": \"keys\" must be a non-empty array", false;
  // Starts below 0 so that a first key at time 0 passes the order check.
  float last = -1;
  for (const auto& k : j["keys"]) {
    // A property with one component takes [0.5, 1] as well as the full [0.5, 1, 0, 0], but not
    // three numbers.
    if (!k.is_array() || (k.size() != 4 && k.size() != shortKey) || !std::all_of(k.begin(), k.end(), finiteNumber))
      return error = where + ": a key must be [time, x, y, z]" +
                     (shortKey != 4 ? " or " + std::to_string(shortKey) + " numbers" : std::string()),
             false;
    float t = k[0].get<float>();
    if (t < last) return error = where + ": key times must not go back", false;
    if (t < 0 || t > length) return error = where + ": a key lies outside the state's length", false;
    last = t;
    // Numbers left out of a short key read as 0.
    auto at = [&](size_t i) { return i < k.size() ? k[i].get<float>() : 0.0f; };
    Vec3 v{at(1), at(2), at(3)};
    track.times.push_back(t);
    // Either list grows in step with times, which lets sampling use one index for both. Angles
    // become quaternions here once, so sampling only has to slerp.
    if (track.property == AnimatedProperty::Rotation) track.rotations.push_back(Quat::euler(v));
    else track.values.push_back(v);
  }
  return true;
}

bool readState(const nlohmann::json& j, const std::string& where, AnimationState& s, std::string& error) {
  if (!j.is_object()) return error = where + ": a state must be an object", false;
  if (!onlyMembers(j, {"name", "length", "loop", "speed", "speedParameter", "tracks", "events"}, where, error))
    return false;
  if (!j.contains("name") || !j["name"].is_string() || j["name"].get<std::string>().empty())
    return error = where + ": \"name\" must be a non-empty string", false;
  s.name = j["name"].get<std::string>();
  std::string here = where + " '" + s.name + "'";
  // The length must be above 0 because playback divides by it and takes remainders of it.
  if (!j.contains("length") || !finiteNumber(j["length"]) || j["length"].get<float>() <= 0)
    return error = here + ": \"length\" must be a number above 0", false;
  s.length = j["length"].get<float>();
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) return error = here + ": \"loop\" must be true or false", false;
    s.loop = j["loop"].get<bool>();
  }
  if (j.contains("speed")) {
    // Speed 0 is allowed and holds the state still.
    if (!finiteNumber(j["speed"]) || j["speed"].get<float>() < 0)
      return error = here + ": \"speed\" must be a number of 0 or more", false;
    s.speed = j["speed"].get<float>();
  }
  if (j.contains("speedParameter")) {
    if (!j["speedParameter"].is_string()) return error = here + ": \"speedParameter\" must be a string", false;
    s.speedParameter = j["speedParameter"].get<std::string>();
  }
  if (j.contains("tracks")) {
    if (!j["tracks"].is_array()) return error = here + ": \"tracks\" must be an array", false;
    // Tracks and events are read after the length, since their times are checked against it.
    for (size_t i = 0; i < j["tracks"].size(); ++i) {
      AnimationTrack t;
      if (!readTrack(j["tracks"][i], s.length, here + " track " + std::to_string(i), t, error)) return false;
      s.tracks.push_back(std::move(t));
    }
  }
  if (j.contains("events")) {
    if (!j["events"].is_array()) return error = here + ": \"events\" must be an array", false;
    for (const auto& e : j["events"]) {
      if (!e.is_object() || !onlyMembers(e, {"time", "name"}, here + " event", error) || !e.contains("time") ||
          !finiteNumber(e["time"]) || !e.contains("name") || !e["name"].is_string()) {
        // onlyMembers() may already have written a more exact message, which is kept.
        if (error.empty()) error = here + ": an event needs a \"time\" and a \"name\"";
        return false;
      }
      float t = e["time"].get<float>();
      if (t < 0 || t > s.length) return error = here + ": an event lies outside the state's length", false;
      s.events.push_back({t, e["name"].get<std::string>()});
    }
    // Stable, so events at the same time fire in the order the file lists them.
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  }
  return true;
}

}  // namespace

Vec3 AnimationTrack::sampleVector(float t) const {
  if (values.empty()) return {};
  size_t i = keyBefore(times, t);
  // At or past the last key its value is held; there is no next key to blend with.
  if (i + 1 >= values.size()) return values[i];
  return lerp(values[i], values[i + 1], between(times, i, t));
}

Quat AnimationTrack::sampleRotation(float t) const {
  if (rotations.empty()) return {};
  size_t i = keyBefore(times, t);
  if (i + 1 >= rotations.size()) return rotations[i];
  return Quat::slerp(rotations[i], rotations[i + 1], between(times, i, t));
}

// A property has to be registered before a controller that uses it is loaded, because readTrack()
// looks the name up and refuses unknown ones. Taken names are turned away so that a name means one
// property only.
void AnimatorController::registerProperty(AnimatableProperty p) {
  if (property(p.name) || p.name == "position" || p.name == "rotation" || p.name == "scale" || !p.apply) {
    log::error("Animator: property '" + p.name + "' refused (registered twice, built in, or without a setter)");
    return;
  }
  // A key carries at most x, y and z, so the count is kept within 1 to 3.
  p.components = std::clamp(p.components, 1, 3);
  otherProperties().push_back(std::make_unique<AnimatableProperty>(std::move(p)));
}

const AnimatableProperty* AnimatorController::property(const std::string& name) {
  for (const auto& p : otherProperties())
    if (p->name == name) return p.get();
  return nullptr;
}

// The pointer leads into the states vector, so it goes stale if that vector changes or the
// controller is freed.
const AnimationState* AnimatorController::state(const std::string& stateName) const {
  for (const auto& s : states)
    if (s.name == stateName) return &s;
  return nullptr;
}

std::shared_ptr<AnimatorController> AnimatorController::fromJson(const std::string& text, std::string& error) {
  nlohmann::json doc = parseJson(text);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "not a JSON object";
    return nullptr;
  }
  // "kind" is accepted but not read here.
  if (!onlyMembers(doc, {"kind", "name", "default", "states"}, "animation", error)) return nullptr;
  auto c = std::make_shared<AnimatorController>();
  if (doc.contains("name")) {
    if (!doc["name"].is_string()) return error = "\"name\" must be a string", nullptr;
    c->name = doc["name"].get<std::string>();
  }
  if (!doc.contains("states") || !doc["states"].is_array()) {
    error = "\"states\" must be an array";
    return nullptr;
  }
  for (size_t i = 0; i < doc["states"].size(); ++i) {
    AnimationState s;
    if (!readState(doc["states"][i], "state " + std::to_string(i), s, error)) return nullptr;
    // States are found by name, so a second one with the same name could never be played.
    if (c->state(s.name)) {
      error = "state '" + s.name + "' is defined twice";
      return nullptr;
    }
    c->states.push_back(std::move(s));
  }
  if (doc.contains("default")) {
    if (!doc["default"].is_string()) return error = "\"default\" must be a string", nullptr;
    c->defaultState = doc["default"].get<std::string>();
    // Checked after all states are read. An empty default is allowed and means none.
    if (!c->defaultState.empty() && !c->state(c->defaultState)) {
      error = "the default state '" + c->defaultState + "' does not exist";
      return nullptr;
    }
  }
  return c;
}

// Starts the state from time 0, even if it is already playing. An unknown name returns false,
// leaves the current state running and warns once per name on this animator.
bool Animator::play(const std::string& state) {
  const AnimationState* s = controller ? controller->state(state) : nullptr;
  if (!s) {
    if (std::find(warned_.begin(), warned_.end(), state) == warned_.end()) {
      warned_.push_back(state);
      log::warning("animator on '" + name() +
                   "': " + (controller ? "no state '" + state + "'" : "no controller to play '" + state + "'"));
    }
    return false;
  }
  // Shares ownership of the controller, so current_ stays valid even if the public field is
  // replaced before the next advance().
  boundController_ = controller;
  current_ = s;
  time_ = 0;
  fresh_ = true;
  ++plays_;
  // The bindings must be rebuilt before posing, since pose() indexes them by track. Posing now
  // shows the state's first frame without waiting for an update.
  bind();
  pose();
  return true;
}

void Animator::setFloat(const std::string& parameter, float value) { parameters_[parameter] = value; }

float Animator::getFloat(const std::string& parameter) const {
  auto it = parameters_.find(parameter);
  return it == parameters_.end() ? 0.0f : it->second;
}

// A looping state counts on past 1: 3 seconds into a 2 second loop gives 1.5. Other states stop at
// 1.
float Animator::normalizedTime() const { return current_ ? static_cast<float>(time_ / current_->length) : 0.0f; }

// Looping states never finish. For the others advance() caps the time at exactly the length, so
// this comparison is reached.
bool Animator::finished() const { return current_ && !current_->loop && time_ >= current_->length; }

void Animator::bind() {
  bindings_.clear();
  for (const auto& track : current_->tracks) {
    // An empty path means the animator's own object.
    Transform* t = track.path.empty() ? transform() : transform()->find(track.path);
    if (!t) {
      std::string key = current_->name + "/" + track.path;
      if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
        warned_.push_back(key);
        log::warning("animator on '" + name() + "': state '" + current_->name + "' animates '" + track.path +
                     "', which does not exist");
      }
    }
    // A missing target is stored as null too, so that bindings and tracks keep the same indices.
    bindings_.push_back(t);
  }
}

void Animator::pose() {
  // A loop wraps at its length, so 2.0 in a 2 second state samples time 0; a state that does not
  // loop holds its end.
  float t = current_->loop ? static_cast<float>(std::fmod(time_, double(current_->length)))
                           : static_cast<float>(std::min(time_, double(current_->length)));
  for (size_t i = 0; i < current_->tracks.size(); ++i) {
    Transform* target = bindings_[i].get();
    if (!target) continue;
    const AnimationTrack& track = current_->tracks[i];
    switch (track.property) {
      case AnimatedProperty::Position:
        target->setLocalPosition(track.sampleVector(t));
        break;
      case AnimatedProperty::Rotation:
        target->setLocalRotation(track.sampleRotation(t));
        break;
      case AnimatedProperty::Scale:
        target->setLocalScale(track.sampleVector(t));
        break;
      case AnimatedProperty::Other:
        // A false result means the target has nothing of this kind to set; it is reported once per
        // state, path and property.
        if (!track.other->apply(*target, track.sampleVector(t))) {
          std::string key = current_->name + "/" + track.path + "/" + track.other->name;
          if (std::find(warned_.begin(), warned_.end(), key) == warned_.end()) {
            warned_.push_back(key);
            log::warning("animator on '" + name() + "': state '" + current_->name + "' animates the " +
                         track.other->name + " of '" + track.path + "', which has none");
          }
        }
        break;
    }
  }
}

void Animator::fireEvents(double from, double to) {
  // Kept aside because a handler may change current_.
  const AnimationState* state = current_;
  const uint64_t play = plays_;
  if (state->events.empty()) return;
  auto receivers = gameObject()->getComponents<AnimationEventReceiver>();
  if (receivers.empty()) return;
  const double length = state->length;
  // Loops fire each event once per turn; a huge step is cut short rather than spinning.
  long firstTurn = state->loop ? std::max(0L, long(std::floor(from / length))) : 0;
  long lastTurn = state->loop ? long(std::floor(to / length)) : 0;
  lastTurn = std::min(lastTurn, firstTurn + 1000);
  for (long turn = firstTurn; turn <= lastTurn; ++turn)
    for (const AnimationEvent& e : state->events) {
      double at = e.time + double(turn) * length;
      // The clock starts at 0, so an event at time 0 would fail at > from on the first advance;
      // fresh_ lets it through that once.
      bool due = fresh_ && turn == 0 && e.time == 0 ? at <= to : at > from && at <= to;
      if (!due) continue;
      for (AnimationEventReceiver* r : receivers) {
        if (!r->isActiveAndEnabled()) continue;
        r->onAnimationEvent(e);
        // A handler that played a state (even this one again) ends this turn's events.
        if (plays_ != play) return;
      }
    }
}

void Animator::advance(float dt) {
  if (!current_) return;
  if (boundController_ != controller) {
    // The controller was swapped: its states are other objects now.
    current_ = nullptr;
    return;
  }
  float rate = speed * current_->speed;
  // A parameter that was never set reads 0, so the state stands still until setFloat() gives it a
  // value.
  if (!current_->speedParameter.empty()) rate *= getFloat(current_->speedParameter);
  double from = time_;
  // A negative rate counts as 0, so time never runs backwards. With dt 0.1, speed 2, state speed
  // 0.5 and parameter 3 the step is 0.3.
  double to = time_ + double(std::max(0.0f, dt * rate));
  if (!current_->loop) to = std::min(to, double(current_->length));
  time_ = to;
  // Posed before the events, so handlers see the objects where the new time puts them.
  pose();
  const uint64_t play = plays_;
  fireEvents(from, to);
  // If a handler played a state, fresh_ has to stay set so that the new state's events at time 0
  // still fire on the next advance.
  if (plays_ == play) fresh_ = false;
}

void Animator::onStart() {
  // A state played before the start is kept.
  if (current_) return;
  // The animator's own default goes before the controller's.
  std::string first = !defaultState.empty() ? defaultState : (controller ? controller->defaultState : "");
  if (!first.empty()) play(first);
}

void Animator::onLateUpdate() { advance(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

}  // namespace ax
