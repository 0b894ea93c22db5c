#pragma once
// The world owns every scene object, runs the frame loop and the tasks. There
// is one current world at a time; creating a world makes it current and
// resets the engine's per-world statics (time, input, registered resets).
//
// Frame order (also in docs/ARCHITECTURE.md):
//   1. input latched, clocks advanced
//   1b. systems' frame begin: the interface lays itself out, routes the pointer
//       (top-most element first) and dispatches widget events
//   1c. platform callbacks: the ad network's and the social service's events,
//       delivered from their queues (never inside another hook)
//   2. start pass: onStart of components enabled since the last pass
//   3. fixed steps (0.02 s of scaled time each; none at time scale 0), each:
//        onFixedUpdate -> systems' fixed step (physics, then contact hooks)
//        -> tasks waiting for the next fixed step
//   4. start pass again (components created during fixed steps)
//   5. onUpdate
//   6. task resumption (scaled and real waits, next-frame and task waits)
//   7. tweens
//   8. onLateUpdate
//   9. deferred destroys (children first), then systems' frame end (drawing)
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/game_object.h"
#include "engine/scene/task.h"

namespace ax {

class World;
class TweenRunner;

/// A platform service the world steps: physics, rendering, audio.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  /// Right after input is latched and the clocks advanced, before the start pass (the interface).
  virtual void frameBegin(World&) {}
  /// After every frameBegin, before the start pass: platform services (ads, social) advance and
  /// deliver the callbacks they queued since the last frame.
  virtual void deliverCallbacks(World&) {}
  /// One fixed step of dt seconds, after every onFixedUpdate. Contact hooks go here.
  virtual void fixedStep(World&, float /*dt*/) {}
  /// After the deferred destroys of a frame: draw, mix, present.
  virtual void frameEnd(World&) {}
  /// An object is about to be freed (at the end of the frame).
  virtual void objectDestroyed(World&, GameObject&) {}
};

struct WorldOptions {
  bool headless = true;
};

class World {
 public:
  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The current world, or nullptr.
  static World* current();

  bool headless() const { return options_.headless; }

  /// Creates an active object at the scene root.
  GameObject* createObject(const std::string& name = "GameObject");
  /// Creates an inert template object (never live); for the asset store.
  GameObject* createTemplateObject(const std::string& name);

  /// Copies an object tree. With a parent the copy keeps the original's local
  /// placement under it; without one it sits at the root at the original's
  /// world placement. The copy is live (and comes to life if stored active).
  GameObject* instantiate(const GameObject* original, Transform* parent = nullptr);
  GameObject* instantiate(const GameObject* original, Vec3 position, Quat rotation, Transform* parent = nullptr);

  /// Copies a tree into a new inert template tree (nested templates).
  GameObject* cloneAsTemplate(const GameObject* original);
  /// Frees a template tree at once (a template that failed to build, a cleared cache).
  void discardTemplate(GameObject* root);

  /// Destroys an object (its children too) at the end of the frame. Twice is harmless.
  void destroy(GameObject* obj);
  /// Removes one component at the end of the frame.
  void destroy(Component* c);
  /// Destroys at once (templates, shutdown); never from inside hooks of the same tree.
  void destroyImmediate(GameObject* obj);

  /// First live component of type T in the live scene (roots in order, depth first).
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const;
  template <class T>
  int countObjectsOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
  /// First live object with the tag, or nullptr.
  GameObject* findWithTag(const std::string& tag) const;
  GameObject* findByName(const std::string& name) const;

  const std::vector<Transform*>& roots() const { return roots_; }

  /// Runs one frame of dt real seconds.
  void frame(float dt);
  /// Runs frames of dt until the predicate holds or maxFrames pass; true when it held.
  bool runUntil(const std::function<bool()>& done, int maxFrames, float dt = 1.0f / 60.0f);
  /// Runs frames of dt for the given real seconds.
  void runFor(float seconds, float dt = 1.0f / 60.0f);

  void addSystem(std::unique_ptr<WorldSystem> s);
  template <class T>
  T* system() const;
  /// Every system, in the order added.
  const std::vector<std::unique_ptr<WorldSystem>>& systems() const { return systems_; }

  TweenRunner& tweens() { return *tweens_; }

  /// Number of tasks alive (running or waiting).
  size_t taskCount() const;
  /// Number of live (non-template) objects.
  size_t objectCount() const;

  /// Registers a reset function run when any world is created (per-world statics).
  static void onWorldCreated(std::function<void()> reset);
  /// Called by ax::initEngine once every module has registered; a world made before that logs
  /// an error (its templates would find none of the engine's components).
  static void markEngineReady();

 private:
  // What the scene's own classes report and ask for, through WorldAccess only.
  friend class WorldAccess;
  TaskHandle startTask(Component* owner, Task task);
  void stopTask(uint64_t id);
  void stopTasksOf(Component* owner);
  bool taskRunning(uint64_t id) const;
  void registerObject(Object* o);
  void unregisterObject(Object* o);
  Object* lookup(ObjectId id) const;
  void componentAdded(Component* c);
  void activationChanged(GameObject* go, bool nowActive);
  void componentEnabledChanged(Component* c);
  void attachRoot(Transform* t);
  void detachRoot(Transform* t);

  struct Slot {
    Object* ptr = nullptr;
    uint32_t generation = 1;
  };
  void startPass();
  void fixedStep();
  void callHook(Component* c, void (Component::*hook)(), const char* name);
  void runHookList(std::vector<Component*>& list, void (Component::*hook)(), const char* name);
  void resumeTasks(bool fixedPhase);
  void resumeTask(TaskState* t);
  void finishTask(TaskState* t);
  void flushDestroys();
  void freeObject(GameObject* go);
  void awakeAndEnable(GameObject* go);
  void disableTree(GameObject* go);
  void compactLists();
  GameObject* cloneTree(const GameObject* src, Transform* parent, const Vec3* pos = nullptr, const Quat* rot = nullptr,
                        bool asTemplate = false);
  void componentHooksRegistered(Component* c);

  WorldOptions options_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<std::unique_ptr<GameObject>> owned_;  // every object, live or template
  // Freed objects wait here until no hook list is being walked.
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> graveyardComponents_;
  std::vector<Transform*> roots_;
  std::vector<Component*> fixedUpdates_, updates_, lateUpdates_, startQueue_;
  std::vector<GameObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  std::vector<std::unique_ptr<TaskState>> tasks_;
  uint64_t nextTaskId_ = 1;
  std::vector<std::unique_ptr<WorldSystem>> systems_;
  std::unique_ptr<TweenRunner> tweens_;
  double fixedAccumulator_ = 0;
  int iterating_ = 0;  // traversal guard: lists are only compacted when zero
  bool listsDirty_ = false;
  static inline World* current_ = nullptr;
};

/// The world's bookkeeping, for the scene's own classes alone: objects register and look up ids,
/// game objects and transforms report components, activation and roots, components start and
/// stop their tasks, task handles ask whether theirs still runs. Everything here is private to
/// those friends, so game code cannot reach it.
class WorldAccess {
  friend class Object;
  friend class GameObject;
  friend class Component;
  friend class Transform;
  friend class TaskHandle;

  static TaskHandle startTask(World& w, Component* owner, Task task) { return w.startTask(owner, std::move(task)); }
  static void stopTask(World& w, uint64_t id) { w.stopTask(id); }
  static void stopTasksOf(World& w, Component* owner) { w.stopTasksOf(owner); }
  static bool taskRunning(const World& w, uint64_t id) { return w.taskRunning(id); }
  static void registerObject(World& w, Object* o) { w.registerObject(o); }
  static void unregisterObject(World& w, Object* o) { w.unregisterObject(o); }
  static Object* lookup(const World& w, ObjectId id) { return w.lookup(id); }
  static void componentAdded(World& w, Component* c) { w.componentAdded(c); }
  static void activationChanged(World& w, GameObject* go, bool nowActive) { w.activationChanged(go, nowActive); }
  static void componentEnabledChanged(World& w, Component* c) { w.componentEnabledChanged(c); }
  static void attachRoot(World& w, Transform* t) { w.attachRoot(t); }
  static void detachRoot(World& w, Transform* t) { w.detachRoot(t); }
};

template <class T>
T* World::findObjectOfType(bool includeInactive) const {
  for (Transform* r : roots_)
    if (T* t = r->gameObject()->getComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> World::findObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (Transform* r : roots_) {
    auto v = r->gameObject()->getComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), v.begin(), v.end());
  }
  return out;
}

template <class T>
int World::countObjectsOfType(bool includeInactive) const {
  return static_cast<int>(findObjectsOfType<T>(includeInactive).size());
}

template <class T>
T* World::system() const {
  for (auto& s : systems_)
    if (auto* t = dynamic_cast<T*>(s.get())) return t;
  return nullptr;
}

/// Destroys an object at the end of the frame (shorthand for the current world).
void destroy(GameObject* obj);
void destroy(Component* c);
/// Instantiates in the current world.
GameObject* instantiate(const GameObject* original, Transform* parent = nullptr);

}  // namespace ax
