/*
 * Builds an object around its Transform and tells the current World about added components and
 * changes of effective activity, which depends on the object's own state and its ancestors' flags.
 */
#include "engine/scene/game_object.h"

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace ax {

GameObject::GameObject(std::string name) : name_(std::move(name)) {
  // Goes into components_ directly, not through addComponent, so its hooks_ stay 0 and
  // componentAdded is not called; transform_ only borrows it.
  auto t = std::make_unique<Transform>();
  transform_ = t.get();
  transform_->gameObject_ = this;
  components_.push_back(std::move(t));
}

GameObject::~GameObject() = default;

GameObject* GameObject::create(const std::string& name) {
  World* w = World::current();
  if (!w) {
    log::error("GameObject.create: no world");
    return nullptr;
  }
  return w->createObject(name);
}

void GameObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) {
    log::error("setLayer: layer " + std::to_string(layer) + " refused on '" + name_ + "' (0-31)");
    return;
  }
  layer_ = layer;
}

bool GameObject::activeInHierarchy() const {
  if (!inScene_ || template_ || destroyed_) return false;
  for (const Transform* t = transform_; t; t = t->parent())
    if (!t->gameObject()->activeSelf_) return false;
  return true;
}

void GameObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  // Compared around the flip: under an inactive parent both readings are false, so only the flag
  // changes.
  bool was = activeInHierarchy();
  activeSelf_ = active;
  bool now = activeInHierarchy();
  if (was != now)
    if (World* w = World::current()) WorldAccess::activationChanged(*w, this, now);
}

Component* GameObject::addComponent(std::unique_ptr<Component> c, uint32_t hooks) {
  if (!c) return nullptr;
  Component* raw = c.get();
  // Owner and hook mask are set before componentAdded, so the world receives a component already
  // attached.
  raw->gameObject_ = this;
  raw->hooks_ = hooks;
  components_.push_back(std::move(c));
  if (World* w = World::current()) WorldAccess::componentAdded(*w, raw);
  return raw;
}

}  // namespace ax
