#pragma once
// Every scene object and component has an id: a slot index and a generation.
// A Ref<T> holds an id, never a pointer, so a destroyed target reads as none
// instead of dangling. Id 0 is none.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace ax {

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;
  constexpr bool isNone() const { return index == 0; }
  constexpr bool operator==(const ObjectId&) const = default;
  constexpr uint64_t packed() const { return (uint64_t(generation) << 32) | index; }
  static constexpr ObjectId fromPacked(uint64_t v) { return {uint32_t(v), uint32_t(v >> 32)}; }
};

/// Thrown when game code follows a Ref that is none. The world catches it at
/// every hook and task dispatch, logs it, and goes on with the frame.
class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId id() const { return id_; }
  /// False once destroyed (after the deferred destroy ran) - never seen through a Ref.
  bool alive() const { return !destroyed_; }
  /// True from the Destroy call until the end of the frame.
  bool pendingDestroy() const { return pendingDestroy_; }

  /// Looks up a live object by id; nullptr when it is gone or never was.
  static Object* find(ObjectId id);

 private:
  friend class World;
  friend class GameObject;
  ObjectId id_;
  bool pendingDestroy_ = false;
  bool destroyed_ = false;
};

/// A handle to a scene object or component that reads as none once its target is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : id_(p ? static_cast<const Object*>(p)->id() : ObjectId{}) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : id_(o.id()) {}

  /// A handle from a raw id (the registry uses this when copying trees).
  static Ref fromId(ObjectId id) {
    Ref r;
    r.id_ = id;
    return r;
  }
  /// The target, or nullptr when none.
  T* get() const {
    Object* o = Object::find(id_);
    return o ? static_cast<T*>(o) : nullptr;
  }
  T* operator->() const {
    T* p = get();
    if (!p) throw MissingReference("a reference that is none was followed");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }
  ObjectId id() const { return id_; }
  bool operator==(const Ref& o) const { return id_ == o.id_; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }

 private:
  ObjectId id_;
};

}  // namespace ax
