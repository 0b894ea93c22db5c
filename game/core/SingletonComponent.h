#pragma once
// Base of the scene-wide services: Instance finds the live service of type T,
// or makes one, the first time it is asked for.
#include <mutex>
#include <string>

#include "engine/scene/world.h"

/// What a service lookup yields: the service, or none once it is gone (the app is quitting, or no
/// world is current). It is the one way game code reaches a service:
///
///     auto gm = GameManager::Instance();
///     if (!gm) return;        // only where the code has something to do without it
///     gm->FinishGame(...);
///
/// It never follows a null pointer: following none through -> throws ax::MissingReference naming
/// the service, which the frame loop logs once for the hook or task that did it, and that hook
/// does nothing more. Like a Ref it reads none once the service is destroyed, so it may be kept
/// across frames (a raw pointer to a service may not: scripts/check-services.py refuses one kept
/// in a field or a static, and Instance().get() in game code).
template <class T>
class ServiceRef {
 public:
  ServiceRef() = default;
  explicit ServiceRef(T* service) : ref_(service) {}
  /// The service, or nullptr when there is none (for tests and tools; game code uses -> and bool).
  T* get() const { return ref_.get(); }
  /// The service; throws ax::MissingReference naming it when there is none.
  T* operator->() const {
    T* p = get();
    if (!p) throw ax::MissingReference(std::string("the service ") + T::kTypeName + " is gone");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  /// The service as a Ref, for what keeps it by Ref.
  operator ax::Ref<T>() const { return ref_; }

 private:
  ax::Ref<T> ref_;
};

template <class T>
class SingletonComponent : public ax::Component {
 public:
  /// The live service of type T, found or created; none once a T was destroyed.
  static ServiceRef<T> Instance() {
    if (applicationIsQuitting) return {};
    std::lock_guard<std::recursive_mutex> hold(lock());
    ax::World* world = ax::World::current();
    if (!world) return {};
    if (!_instance) {
      _instance = world->findObjectOfType<T>();
      int count = world->countObjectsOfType<T>();
      if (count >= 2) {
        _instance->gameObject()->setSurviveSceneChange(true);
      } else if (!_instance) {
        ax::GameObject* go = world->createObject("(singleton) " + serviceName());
        _instance = go->addComponent<T>();
        go->setSurviveSceneChange(true);
      }
    }
    return ServiceRef<T>(_instance.get());
  }

  ~SingletonComponent() override {
    // Only a service that lived in the scene counts; templates never do.
    if (awoken()) applicationIsQuitting = true;
  }

  static inline bool applicationIsQuitting = false;

  /// Makes every new world start without the service and not quitting (the tests make many
  /// worlds). The game's init calls it once per service; a second call is harmless.
  static void registerWorldReset() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    ax::World::onWorldCreated([] {
      _instance = nullptr;
      applicationIsQuitting = false;
    });
  }

 private:
  static std::string serviceName() { return T::kTypeName; }
  static std::recursive_mutex& lock() {
    static std::recursive_mutex m;
    return m;
  }
  static inline ax::Ref<T> _instance;
};
