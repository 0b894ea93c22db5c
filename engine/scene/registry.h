#pragma once
// The component registry: each component class declares its designer fields
// once, and templates (loading, instantiating copies) use that declaration.
//
// In the class:           AX_COMPONENT(PlayerMovement)
// In one .cpp file:       AX_REGISTER(PlayerMovement, speed, stackParent, skins)
// In the module's init:   ax::registerComponent<PlayerMovement>();
//
// A field may be a bool, int, float, string, Vec2, Vec3, Quat, Color, an enum,
// Ref<GameObject>, Ref<SomeComponent>, a shared asset pointer, a std::vector or
// std::array of those, or a record declared with AX_RECORD.
//
// Named operations (what a button's persistent call invokes) are declared next
// to the registration: AX_OPERATIONS(UIMenu, Play, Shop) lists member functions
// taking nothing, a bool, an int, a float or a string (the init then also calls
// ax::registerOperations<UIMenu>()).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace ax {

class GameObject;

/// Maps ids of an original object tree to the ids of its copy.
struct RemapTable {
  std::unordered_map<uint64_t, ObjectId> map;
  ObjectId operator()(ObjectId id) const {
    auto it = map.find(id.packed());
    return it == map.end() ? id : it->second;
  }
};

class FieldContext;  // engine/scene/registry_fields.h
struct JsonValue;    // opaque wrapper of a parsed JSON value

struct FieldInfo {
  std::string name;
  std::function<void(Component* dst, const Component* src, const RemapTable&)> copy;
  /// Reads the field from a template's JSON; false with a reason on a wrong value.
  std::function<bool(Component* dst, const JsonValue& value, FieldContext& context, std::string& error)> read;
  /// For reference fields (a Ref, or a vector or array of them): the ids held, in order. Null otherwise.
  std::function<void(const Component* src, std::vector<ObjectId>& out)> refs;
};

/// What a named operation takes.
enum class ArgumentKind { None, Bool, Int, Float, String };

/// A value handed to a named operation.
struct OperationArgument {
  ArgumentKind kind = ArgumentKind::None;
  bool b = false;
  int i = 0;
  float f = 0;
  std::string s;
};

struct OperationInfo {
  std::string name;
  ArgumentKind argument = ArgumentKind::None;
  std::function<void(Component* target, const OperationArgument& arg)> call;
};

/// The name templates and messages use for an argument kind ("bool", "float", ...).
const char* argumentKindName(ArgumentKind kind);

struct ComponentType {
  std::string name;
  std::function<std::unique_ptr<Component>()> create;
  uint32_t hooks = 0;
  std::vector<FieldInfo> fields;
  const FieldInfo* field(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
};

class Registry {
 public:
  /// Adds a component type; a second type of the same name is refused with an error.
  static void add(ComponentType type);
  /// The registered type of that name, or nullptr.
  static const ComponentType* find(std::string_view name);
  static std::vector<std::string> names();
  /// Adds named operations to a type (declared with AX_OPERATIONS; the type may register later).
  static void addOperations(std::string_view type, std::vector<OperationInfo> operations);
  /// The named operation of a type, or nullptr.
  static const OperationInfo* operation(std::string_view type, std::string_view name);
};

/// Registers a component class (its AX_REGISTER); a second call is harmless.
template <class C>
void registerComponent() {
  C::registerType();
}
/// Registers a component class's named operations (its AX_OPERATIONS); a second call is harmless.
template <class C>
void registerOperations() {
  C::registerOperations();
}

/// The first live component of the named registered type on an object ("Transform" included), or nullptr.
Component* componentByType(const GameObject* object, std::string_view type);

template <class C, class R>
OperationInfo makeOperation(const char* name, R (C::*fn)()) {
  return {name, ArgumentKind::None, [fn](Component* c, const OperationArgument&) { (static_cast<C*>(c)->*fn)(); }};
}
template <class C, class R>
OperationInfo makeOperation(const char* name, R (C::*fn)(bool)) {
  return {name, ArgumentKind::Bool, [fn](Component* c, const OperationArgument& a) { (static_cast<C*>(c)->*fn)(a.b); }};
}
template <class C, class R>
OperationInfo makeOperation(const char* name, R (C::*fn)(int)) {
  return {name, ArgumentKind::Int, [fn](Component* c, const OperationArgument& a) { (static_cast<C*>(c)->*fn)(a.i); }};
}
template <class C, class R>
OperationInfo makeOperation(const char* name, R (C::*fn)(float)) {
  return {name, ArgumentKind::Float,
          [fn](Component* c, const OperationArgument& a) { (static_cast<C*>(c)->*fn)(a.f); }};
}
template <class C, class R>
OperationInfo makeOperation(const char* name, R (C::*fn)(const std::string&)) {
  return {name, ArgumentKind::String,
          [fn](Component* c, const OperationArgument& a) { (static_cast<C*>(c)->*fn)(a.s); }};
}
template <class C, class R>
OperationInfo makeOperation(const char* name, R (C::*fn)(std::string)) {
  return {name, ArgumentKind::String,
          [fn](Component* c, const OperationArgument& a) { (static_cast<C*>(c)->*fn)(a.s); }};
}

}  // namespace ax

#define AX_COMPONENT(Class)                                   \
 public:                                                      \
  static constexpr const char* kTypeName = #Class;            \
  const char* typeName() const override { return kTypeName; } \
  /* Defined by AX_REGISTER and AX_OPERATIONS. */             \
  static void registerType();                                 \
  static void registerOperations();
