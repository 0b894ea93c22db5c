#pragma once
// Loads templates and sound clips from the asset store in the background and
// hands the result to a callback. Each load is a task the caller starts (and
// usually awaits); at least one fixed step passes before the callback.
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/scene/task.h"
#include "engine/scene/world.h"

class PreLoader {
 public:
  using ObjectAction = std::function<void(ax::GameObject*)>;
  using ClipAction = std::function<void(std::shared_ptr<ax::AudioClip>)>;

  static ax::Task Load(std::string path, ObjectAction act);
  static ax::Task Load(std::string path, ObjectAction act, ax::Transform* parent);
  static ax::Task Load(std::string path, ObjectAction act, bool active);
  static ax::Task Load(std::string path, ObjectAction act, ax::Transform* parent, bool active);
  /// Hands over the stored template itself; no instance is made.
  static ax::Task LoadRaw(std::string path, ObjectAction act);
  static ax::Task LoadAudio(std::string path, ClipAction act);

  template <class T>
  static T* Get(ax::GameObject* obj) {
    return obj ? obj->getComponent<T>() : nullptr;
  }

 private:
  static ax::Task _Load(std::string path, ObjectAction act, ax::Ref<ax::Transform> parent, bool hasParent, int active,
                        bool raw);
};
