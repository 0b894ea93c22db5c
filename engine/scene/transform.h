#pragma once
// Placement of a scene object in its parent's space. Every object has one.
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace ax {

class Transform : public Component {
 public:
  const char* typeName() const override { return "Transform"; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::euler(e)); }

  Vec3 position() const;
  Quat rotation() const;
  /// World scale, ignoring any skew from rotated parents.
  Vec3 lossyScale() const;
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
  void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  Mat4 localToWorld() const;
  Mat4 worldToLocal() const { return localToWorld().inverse(); }
  Vec3 transformPoint(Vec3 local) const { return localToWorld().transformPoint(local); }
  Vec3 inverseTransformPoint(Vec3 world) const { return worldToLocal().transformPoint(world); }

  Transform* parent() const { return parent_; }
  /// Re-parents; with worldPositionStays the world placement is kept, else the local one.
  void setParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  /// Child by sibling index; nullptr (with an error line) when out of range.
  Transform* child(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int siblingIndex() const;
  void setAsLastSibling();
  void setAsFirstSibling();
  /// Finds a descendant by a slash-separated path of names ("Body/Axe").
  Transform* find(const std::string& path) const;
  bool isChildOf(const Transform* ancestor) const;
  Transform* root();

  /// Bumped on every change of this transform's local placement.
  uint64_t version() const { return version_; }

 private:
  friend class World;
  friend class GameObject;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::one();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t version_ = 0;
};

}  // namespace ax
