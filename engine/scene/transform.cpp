/*
 * Keeps a transform's placement relative to its parent and works out world values on demand by
 * walking the parent_ chain, so there is no cached matrix to invalidate. World setters convert
 * into the parent's space and end in the local setters, which bump version_. Sibling order lives
 * in the parent's children_, or in the world's root list for a scene object without a parent.
 * setParent() moves an object between those lists and reports a change of activity to the world
 * last.
 */
#include "engine/scene/transform.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/world.h"

namespace ax {

void Transform::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  // Moving a parent changes this transform's world placement without touching this counter.
  ++version_;
}
void Transform::setLocalRotation(Quat q) {
  localRotation_ = q.normalized();
  ++version_;
}
void Transform::setLocalScale(Vec3 s) {
  localScale_ = s;
  ++version_;
}

// Ancestor matrices go on the left, nearest first, so a point passes through this object's own
// placement before its parents'.
Mat4 Transform::localToWorld() const {
  Mat4 m = Mat4::trs(localPosition_, localRotation_, localScale_);
  for (const Transform* p = parent_; p; p = p->parent_)
    m = Mat4::trs(p->localPosition_, p->localRotation_, p->localScale_) * m;
  return m;
}

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  return parent_->localToWorld().transformPoint(localPosition_);
}

Quat Transform::rotation() const {
  Quat q = localRotation_;
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s = ax::scale(s, p->localScale_);
  return s;
}

void Transform::setPosition(Vec3 p) {
  if (!parent_) {
    setLocalPosition(p);
    return;
  }
  setLocalPosition(parent_->worldToLocal().transformPoint(p));
}

void Transform::setRotation(Quat q) {
  if (!parent_) {
    setLocalRotation(q);
    return;
  }
  // World rotation is parent * local, so the local part is the parent's inverse times q.
  setLocalRotation(parent_->rotation().inverse() * q);
}

void Transform::setParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // Starts at newParent itself, so parenting an object to itself is refused as well.
  for (Transform* p = newParent; p; p = p->parent_)
    if (p == this) {
      log::error("setParent: refused, '" + gameObject()->name() + "' cannot become its own descendant");
      return;
    }
  World* w = World::current();
  bool wasActive = gameObject()->activeInHierarchy();
  // World values are read before any link changes, since afterwards they would be measured through
  // the new parent.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) {
    auto& v = parent_->children_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  } else if (w && gameObject()->inScene_) {
    WorldAccess::detachRoot(*w, this);
  }
  parent_ = newParent;
  if (parent_) {
    parent_->children_.push_back(this);
  } else if (w && gameObject()->inScene_) {
    WorldAccess::attachRoot(*w, this);
  }
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
    // A parent axis scaled to almost 0 cannot be divided by, so the world value is kept; otherwise
    // 6 under a parent of 2 gives 3.
    auto div = [](float a, float b) { return std::fabs(b) > 1e-8f ? a / b : a; };
    setLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
  }
  ++version_;
  bool nowActive = gameObject()->activeInHierarchy();
  if (w && wasActive != nowActive) WorldAccess::activationChanged(*w, gameObject(), nowActive);
}

Transform* Transform::child(int index) const {
  if (index < 0 || index >= childCount()) {
    log::error("Transform.child: index " + std::to_string(index) + " out of range on '" + gameObject()->name() + "'");
    return nullptr;
  }
  return children_[index];
}

int Transform::siblingIndex() const {
  const std::vector<Transform*>* v = nullptr;
  if (parent_) v = &parent_->children_;
  else if (World* w = World::current()) v = &w->roots();
  if (!v) return 0;
  auto it = std::find(v->begin(), v->end(), this);
  return it == v->end() ? 0 : static_cast<int>(it - v->begin());
}

void Transform::setAsLastSibling() {
  if (!parent_) {
    if (World* w = World::current(); w && gameObject()->inScene_) {
      // attachRoot() ignores a transform it already lists, so it has to be detached first to move
      // to the end.
      WorldAccess::detachRoot(*w, this);
      WorldAccess::attachRoot(*w, this);
    }
    return;
  }
  auto& v = parent_->children_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.push_back(this);
}

void Transform::setAsFirstSibling() {
  if (!parent_) return;
  auto& v = parent_->children_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.insert(v.begin(), this);
}

// Takes one name at a time: "Body/Axe" splits at index 4 and continues at 5. Empty parts are
// skipped, so an empty path returns this transform. The first living child with the name is taken,
// active or not, with no return to a later namesake.
Transform* Transform::find(const std::string& path) const {
  const Transform* cur = this;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (!part.empty()) {
      const Transform* next = nullptr;
      for (Transform* c : cur->children_)
        if (c->gameObject()->name() == part && c->gameObject()->alive()) {
          next = c;
          break;
        }
      if (!next) return nullptr;
      cur = next;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(cur);
}

// Counts a transform as a child of itself.
bool Transform::isChildOf(const Transform* ancestor) const {
  for (const Transform* p = this; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

}  // namespace ax
