#pragma once
// Components carry the game's behaviour. The world calls the hooks below in
// the order written in docs/ARCHITECTURE.md. A hook a class does not override
// is never called for it: the world keeps one list per hook.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/object.h"

namespace ax {

class GameObject;
class Transform;
class Task;
class TaskHandle;
class Component;

/// What a contact hook is told about the other side.
struct Collision {
  GameObject* gameObject = nullptr;  // the other object
  Component* collider = nullptr;     // the other collider
  Vec3 point;
  Vec3 normal;
  Vec3 relativeVelocity;
};

enum HookBits : uint32_t {
  kHookFixedUpdate = 1u << 0,
  kHookUpdate = 1u << 1,
  kHookLateUpdate = 1u << 2,
};

class Component : public Object {
 public:
  Component();
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  /// The object's name (components share their object's name).
  const std::string& name() const;
  const std::string& tag() const;
  bool compareTag(const std::string& t) const;

  bool enabled() const { return enabled_; }
  /// Enabling or disabling calls onEnable/onDisable when the object is active.
  void setEnabled(bool e);
  /// Enabled and on an active object.
  bool isActiveAndEnabled() const;
  /// True once the component came to life in the scene (templates never do).
  bool awoken() const { return awoken_; }
  /// True once onStart has run (the start pass after the component was first enabled).
  bool started() const { return started_; }

  /// Starts a resumable task owned by this component; it runs at once up to its first wait.
  TaskHandle startTask(Task task);
  void stopTask(const TaskHandle& task);
  void stopAllTasks();

  template <class T>
  T* getComponent() const;

  // Hooks, called by the world only. Public so the world can tell at compile
  // time which ones a class overrides.
  virtual void onAwake() {}
  virtual void onEnable() {}
  virtual void onStart() {}
  virtual void onFixedUpdate() {}
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onTriggerEnter(const Collision&) {}
  virtual void onUpdate() {}
  virtual void onLateUpdate() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

  /// The registered type name (as templates spell it); empty for unregistered classes.
  virtual const char* typeName() const { return ""; }

  /// Which engine module's family the component belongs to; lets a module that walks many
  /// objects every frame (the interface) pick out its own components without RTTI.
  enum class Family : uint8_t { Other, Interface };
  Family family() const { return family_; }

 protected:
  Family family_ = Family::Other;

 private:
  friend class World;
  friend class GameObject;
  GameObject* gameObject_ = nullptr;
  uint32_t hooks_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enabledCalled_ = false;  // onEnable ran without a matching onDisable
};

template <class T>
constexpr uint32_t hookBitsOf() {
  uint32_t b = 0;
  if constexpr (!std::is_same_v<decltype(&T::onFixedUpdate), void (Component::*)()>) b |= kHookFixedUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onUpdate), void (Component::*)()>) b |= kHookUpdate;
  if constexpr (!std::is_same_v<decltype(&T::onLateUpdate), void (Component::*)()>) b |= kHookLateUpdate;
  return b;
}

}  // namespace ax
