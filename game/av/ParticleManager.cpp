/*
 * Turns effect requests into tasks that load, create, place and later destroy an object. The
 * public methods start a task; each underscore form only fills a Request whose flags describe its
 * variant, and Run carries them all out through Load. Between the waits anything may be destroyed,
 * so parents and instances are held as Refs and checked again after each wait.
 */
#include "game/av/ParticleManager.h"

#include "engine/assets/asset_store.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/world.h"
#include "game/core/Const.h"
#include "game/core/Vesk.h"

AX_REGISTER(ParticleManager)

void ParticleManager::StartParticle(std::string obj, ax::Vec3 pos, ax::Quat rot, float time) {
  startTask(_StartParticle(std::move(obj), pos, rot, time));
}
void ParticleManager::StartParticle(std::string obj, ax::Vec3 pos, float time) {
  startTask(_StartParticle(std::move(obj), pos, time));
}
void ParticleManager::StartParticle(std::string obj, ax::Vec3 pos, float time, ax::Transform* parent) {
  startTask(_StartParticle(std::move(obj), pos, time, parent));
}
void ParticleManager::StartParticle(std::string obj, float time, ax::Transform* parent) {
  startTask(_StartParticle(std::move(obj), time, parent));
}
void ParticleManager::SpawnWood(std::string obj, ax::Transform* parent, ax::Vec3 pos) {
  startTask(_SpawnWood(std::move(obj), parent, pos));
}

ax::Task ParticleManager::_StartParticle(std::string obj, ax::Vec3 pos, ax::Quat rot, float time) {
  // The braces fill the first four fields of Request by position, so their order there must not
  // change.
  Request r{std::move(obj), pos, rot, time};
  r.rotate = true;
  return Run(std::move(r), nullptr);
}

ax::Task ParticleManager::_StartParticle(std::string obj, ax::Vec3 pos, float time) {
  // The default flags apply: without a parent the effect expires even with a time of 0.
  return Run(Request{std::move(obj), pos, {}, time}, nullptr);
}

ax::Task ParticleManager::_StartParticle(std::string obj, ax::Vec3 pos, float time, ax::Transform* parent) {
  Request r{std::move(obj), pos, {}, time};
  r.hasParent = parent != nullptr;  // none given: at the root, as any instance without a parent
  r.expires = time != 0;
  return Run(std::move(r), parent);
}

ax::Task ParticleManager::_StartParticle(std::string obj, float time, ax::Transform* parent) {
  Request r{std::move(obj), {}, {}, time};
  r.hasParent = parent != nullptr;
  // With no position given, Run leaves the template's own placement alone.
  r.place = false;
  r.expires = time != 0;
  return Run(std::move(r), parent);
}

ax::Task ParticleManager::_SpawnWood(std::string obj, ax::Transform* parent, ax::Vec3 pos) {
  Request r{std::move(obj), pos, {}, 0};
  r.hasParent = parent != nullptr;
  // Run ends right after placing the object, before any lifetime is counted.
  r.kept = true;
  r.expires = false;
  return Run(std::move(r), parent);
}

ax::Task ParticleManager::Run(Request r, ax::Ref<ax::Transform> parent) {
  co_await ax::NextFixedStep{};
  ax::Ref<ax::GameObject> instance;
  // A parent that went before its effect was created: an effect that would be kept until the
  // parent goes, or that has no position of its own, is not shown at all; the others are shown
  // at their position without a parent and expire as usual.
  bool dropOrphan = r.hasParent && (!r.expires || !r.place);
  // The callback may write to the local instance because Run waits here until Load has called back
  // and finished.
  co_await Load(
      Const::PARTICLE_PATH + r.obj, [&instance](ax::GameObject* g) { instance = g; }, parent, r.hasParent, dropOrphan);
  // Nothing was created: the template was not found, or its parent had gone and the effect was
  // dropped.
  if (!instance) co_return;
  co_await ax::NextFixedStep{};
  if (r.place) {
    if (ax::GameObject* g = instance.get()) {
      g->transform()->setPosition(r.pos);
      if (r.rotate) g->transform()->setRotation(r.rot);
    }
    co_await ax::NextFixedStep{};
  }
  if (r.kept) co_return;
  co_await ax::WaitSeconds{r.time};
  // A parented effect with time 0 passes through the wait above and is left to its parent.
  if (!r.expires) co_return;
  // The effect may already have gone with its parent, hence the check.
  if (ax::GameObject* g = instance.get()) ax::destroy(g);
}

// A parent destroyed during loading does not cancel this form: the instance is created at the
// root.
ax::Task ParticleManager::LoadParticle(std::string path, ObjectAction callback, ax::Transform* parent) {
  return Load(std::move(path), std::move(callback), parent, parent != nullptr, false);
}

// hasParent is passed separately because an empty Ref alone cannot tell a parent that has gone
// from one that was never given.
ax::Task ParticleManager::Load(std::string path, ObjectAction callback, ax::Ref<ax::Transform> parent, bool hasParent,
                               bool dropOrphan) {
  ax::AssetRequest request = ax::AssetStore::requestTemplate(path);
  while (!request.isDone()) co_await ax::NextFixedStep{};
  co_await ax::NextFixedStep{};
  ax::GameObject* found = request.asTemplate();
  ax::GameObject* instance = nullptr;
  if (found) {
    // The parent is looked up only now, after the waits, so its state is current when the instance
    // is made.
    ax::Transform* under = parent.get();
    bool orphan = hasParent && !under;
    if (!(orphan && dropOrphan)) instance = ax::World::current()->instantiate(found, under);
  } else {
    Vesk::LogWarning("This Path: " + path + " may not be found, therefore return null");
  }
  // The callback also runs on failure, with null, so the caller learns that nothing came.
  if (callback) callback(instance);
}
