#pragma once
// Base of the scene-wide services: Instance finds the live service of type T,
// or makes one, the first time it is asked for.
#include <mutex>
#include <string>

#include "engine/scene/world.h"

template <class T>
class SingletonComponent : public ax::Component {
 public:
  /// The live service of type T, found or created; none once a T was destroyed.
  static T* Instance() {
    (void)resetRegistered;
    if (applicationIsQuitting) return nullptr;
    std::lock_guard<std::recursive_mutex> hold(lock());
    ax::World* world = ax::World::current();
    if (!world) return nullptr;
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
    return _instance.get();
  }

  ~SingletonComponent() override {
    // Only a service that lived in the scene counts; templates never do.
    if (awoken()) applicationIsQuitting = true;
  }

  static inline bool applicationIsQuitting = false;

 private:
  static std::string serviceName() { return T::kTypeName; }
  static std::recursive_mutex& lock() {
    static std::recursive_mutex m;
    return m;
  }
  static inline ax::Ref<T> _instance;
  // A new world starts with fresh statics (the tests make many worlds).
  static inline const bool resetRegistered = [] {
    ax::World::onWorldCreated([] {
      _instance = nullptr;
      applicationIsQuitting = false;
    });
    return true;
  }();
};
