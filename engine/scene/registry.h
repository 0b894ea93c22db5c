#pragma once
// The component registry: each component class declares its designer fields
// once, and templates (loading, instantiating copies) use that declaration.
//
// In the class:           AX_COMPONENT(PlayerMovement)
// In one .cpp file:       AX_REGISTER(PlayerMovement, speed, stackParent, skins)
//
// A field may be a bool, int, float, string, Vec2, Vec3, Quat, Color, an enum,
// Ref<GameObject>, Ref<SomeComponent>, a shared asset pointer, a std::vector or
// std::array of those, or a record declared with AX_RECORD.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace ax {

/// Maps ids of an original object tree to the ids of its copy.
struct RemapTable {
  std::unordered_map<uint64_t, ObjectId> map;
  ObjectId operator()(ObjectId id) const {
    auto it = map.find(id.packed());
    return it == map.end() ? id : it->second;
  }
};

class TemplateReader;  // engine/assets/template_reader.h
struct JsonValue;      // opaque wrapper of a parsed JSON value

struct FieldInfo {
  std::string name;
  std::function<void(Component* dst, const Component* src, const RemapTable&)> copy;
  /// Reads the field from a template's JSON; false with a reason on a wrong value.
  std::function<bool(Component* dst, const JsonValue& value, TemplateReader& reader, std::string& error)> read;
};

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
};

}  // namespace ax

#define AX_COMPONENT(Class)                        \
 public:                                           \
  static constexpr const char* kTypeName = #Class; \
  const char* typeName() const override { return kTypeName; }
