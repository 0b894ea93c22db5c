#pragma once
// A scene object: a name, flags, a transform and components. Objects are
// created and destroyed through the world; destruction is deferred to the end
// of the frame.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace ax {

class World;

class GameObject : public Object {
 public:
  explicit GameObject(std::string name);
  ~GameObject() override;

  /// Creates a new active object at the scene root.
  static GameObject* create(const std::string& name = "GameObject");

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool compareTag(const std::string& t) const { return tag_ == t; }
  int layer() const { return layer_; }
  /// Layers are 0-31; anything else is refused with an error line.
  void setLayer(int layer);
  bool hiddenInHierarchy() const { return hidden_; }
  void setHiddenInHierarchy(bool h) { hidden_ = h; }
  bool surviveSceneChange() const { return survive_; }
  void setSurviveSceneChange(bool s) { survive_ = s; }
  /// True for the inert objects of a loaded template (never live, never found by scene searches).
  bool isTemplate() const { return template_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  /// Activating runs onAwake (first time) and onEnable; deactivating runs onDisable and stops tasks.
  void setActive(bool active);

  Transform* transform() const { return transform_; }

  /// Adds a component of type T and returns it. On an active object it is awoken and enabled at once.
  template <class T>
  T* addComponent();
  /// Adds an already constructed component (the registry uses this).
  Component* addComponent(std::unique_ptr<Component> c, uint32_t hooks);

  /// The first live component of type T on this object, or nullptr.
  template <class T>
  T* getComponent() const;
  template <class T>
  std::vector<T*> getComponents() const;
  /// This object first, then children depth first.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const;
  /// This object first, then its parents upwards.
  template <class T>
  T* getComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool hidden_ = false;
  bool survive_ = false;
  bool template_ = false;
  bool inScene_ = false;  // part of the live scene (not a template being built)
  size_t ownedIndex_ = 0;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* GameObject::addComponent() {
  static_assert(std::is_base_of_v<Component, T>, "components derive from ax::Component");
  return static_cast<T*>(addComponent(std::make_unique<T>(), hookBitsOf<T>()));
}

template <class T>
T* GameObject::getComponent() const {
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive()) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy() && !template_) return nullptr;
  if (T* t = getComponent<T>()) return t;
  for (Transform* ch : transform_->children()) {
    GameObject* g = ch->gameObject();
    if (!includeInactive && !g->activeSelf()) continue;
    if (T* t = g->getComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::getComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeSelf_) return out;
  for (T* t : getComponents<T>()) out.push_back(t);
  for (Transform* ch : transform_->children()) {
    auto sub = ch->gameObject()->getComponentsInChildren<T>(includeInactive);
    out.insert(out.end(), sub.begin(), sub.end());
  }
  return out;
}

template <class T>
T* GameObject::getComponentInParent() const {
  for (const Transform* t = transform_; t; t = t->parent())
    if (T* c = t->gameObject()->getComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* Component::getComponent() const {
  return gameObject_ ? gameObject_->getComponent<T>() : nullptr;
}

}  // namespace ax
