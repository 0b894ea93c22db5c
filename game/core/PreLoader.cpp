/*
 * Turns an asset request into a task that ends in one callback. The object loads all go through
 * _Load and differ only in the parent, active state and raw flag they pass; LoadAudio takes the
 * same polling steps for clips. A load that yields nothing logs a warning and still calls back,
 * with null, so a callback has to test its argument.
 */
#include "game/core/PreLoader.h"

#include "engine/assets/asset_store.h"
#include "game/core/Vesk.h"

namespace {
void warnMissing(const std::string& path) {
  Vesk::LogWarning("This Path: " + path + " may not be found, therefore return null");
}
}  // namespace

ax::Task PreLoader::Load(std::string path, ObjectAction act) {
  // An active value of -1 means setActive is not called; 0 switches the instance off and 1
  // switches it on.
  return _Load(std::move(path), std::move(act), nullptr, false, -1, false);
}
ax::Task PreLoader::Load(std::string path, ObjectAction act, ax::Transform* parent) {
  return _Load(std::move(path), std::move(act), parent, true, -1, false);
}
ax::Task PreLoader::Load(std::string path, ObjectAction act, bool active) {
  return _Load(std::move(path), std::move(act), nullptr, false, active ? 1 : 0, false);
}
ax::Task PreLoader::Load(std::string path, ObjectAction act, ax::Transform* parent, bool active) {
  return _Load(std::move(path), std::move(act), parent, true, active ? 1 : 0, false);
}
ax::Task PreLoader::LoadRaw(std::string path, ObjectAction act) {
  return _Load(std::move(path), std::move(act), nullptr, false, -1, true);
}

ax::Task PreLoader::_Load(std::string path, ObjectAction act, ax::Ref<ax::Transform> parent, bool hasParent, int active,
                          bool raw) {
  ax::AssetRequest request = ax::AssetStore::requestTemplate(path);
  while (!request.isDone()) co_await ax::NextFixedStep{};
  // This wait also runs when the request was done at once, so the callback cannot fire in the step
  // that started the load.
  co_await ax::NextFixedStep{};
  ax::GameObject* found = request.asTemplate();
  ax::GameObject* result = nullptr;
  if (found) {
    if (raw) {
      result = found;
    } else {
      ax::World* world = ax::World::current();
      // A parent that went away meanwhile leaves the instance at the root.
      result = world->instantiate(found, hasParent ? parent.get() : nullptr);
    }
  }
  if (result) {
    if (act) act(result);
    // Applied after the callback, so it overrides an active state set there.
    if (active >= 0 && !raw) result->setActive(active == 1);
  } else {
    warnMissing(path);
    if (act) act(nullptr);
  }
}

ax::Task PreLoader::LoadAudio(std::string path, ClipAction act) {
  ax::AssetRequest request = ax::AssetStore::request<ax::AudioClip>(path);
  while (!request.isDone()) co_await ax::NextFixedStep{};
  co_await ax::NextFixedStep{};
  std::shared_ptr<ax::AudioClip> clip = request.as<ax::AudioClip>();
  if (!clip) warnMissing(path);
  if (act) act(clip);
}
