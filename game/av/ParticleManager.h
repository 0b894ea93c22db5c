#pragma once
// Shows short-lived effects by name: every request loads the effect's
// template from the asset store in the background, creates it, places it,
// keeps it for its lifetime and destroys it. The requests run as tasks on the
// service, so an effect outlives whoever asked for it; an effect created under
// a parent goes with that parent. With a parent, a lifetime of 0 keeps the
// effect until the parent goes. Nothing is cached or pooled.
#include <functional>
#include <string>

#include "engine/core/math.h"
#include "engine/scene/registry.h"
#include "engine/scene/task.h"
#include "game/core/SingletonComponent.h"

class ParticleManager : public SingletonComponent<ParticleManager> {
  AX_COMPONENT(ParticleManager)

 public:
  using ObjectAction = std::function<void(ax::GameObject*)>;

  /// At a world position and rotation, no parent; destroyed after time seconds.
  void StartParticle(std::string obj, ax::Vec3 pos, ax::Quat rot, float time);
  /// At a world position, no parent; destroyed after time seconds.
  void StartParticle(std::string obj, ax::Vec3 pos, float time);
  /// At a world position under parent; time 0 keeps it until the parent goes.
  void StartParticle(std::string obj, ax::Vec3 pos, float time, ax::Transform* parent);
  /// Under parent at the template's own placement; time 0 keeps it until the parent goes.
  void StartParticle(std::string obj, float time, ax::Transform* parent);
  /// Under parent at a world position, never destroyed by the spawner.
  void SpawnWood(std::string obj, ax::Transform* parent, ax::Vec3 pos);

  /// Loads the template at path and instantiates it under parent (at the root without one),
  /// keeping its local placement; calls back with the instance or with nothing.
  static ax::Task LoadParticle(std::string path, ObjectAction callback, ax::Transform* parent);

  // The tasks behind the operations above; starting one on the service does the same.
  ax::Task _StartParticle(std::string obj, ax::Vec3 pos, ax::Quat rot, float time);
  ax::Task _StartParticle(std::string obj, ax::Vec3 pos, float time);
  ax::Task _StartParticle(std::string obj, ax::Vec3 pos, float time, ax::Transform* parent);
  ax::Task _StartParticle(std::string obj, float time, ax::Transform* parent);
  ax::Task _SpawnWood(std::string obj, ax::Transform* parent, ax::Vec3 pos);

 private:
  // What a request does once its effect exists.
  struct Request {
    std::string obj;
    ax::Vec3 pos;
    ax::Quat rot;
    float time = 0;
    bool hasParent = false;
    bool place = true;    // set the world position (all forms but the one without a position)
    bool rotate = false;  // also set the world rotation
    bool expires = true;  // destroyed after its lifetime (forms without a parent: always)
    bool kept = false;    // never destroyed by the spawner
  };
  ax::Task Run(Request r, ax::Ref<ax::Transform> parent);
  static ax::Task Load(std::string path, ObjectAction callback, ax::Ref<ax::Transform> parent, bool hasParent,
                       bool dropOrphan);
};
