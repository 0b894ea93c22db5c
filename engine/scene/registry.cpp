/*
 * Keeps the process-wide tables of component types and their named operations, and reads colours
 * from JSON. Operations are filed under the type's name in a table of their own, so they may be
 * added before or after the type itself. Lookups scan linearly and compare names exactly.
 */
#include "engine/scene/registry.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/transform.h"

namespace ax {
namespace {
// Built on first call, so registration during static initialisation finds a ready vector.
std::vector<ComponentType>& types() {
  static std::vector<ComponentType> v;
  return v;
}
struct TypeOperations {
  std::string type;
  std::vector<OperationInfo> list;
};
std::vector<TypeOperations>& operations() {
  static std::vector<TypeOperations> v;
  return v;
}
}  // namespace

const char* argumentKindName(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::None:
      return "nothing";
    case ArgumentKind::Bool:
      return "bool";
    case ArgumentKind::Int:
      return "int";
    case ArgumentKind::Float:
      return "float";
    case ArgumentKind::String:
      return "string";
  }
  return "?";
}

void Registry::addOperations(std::string_view type, std::vector<OperationInfo> ops) {
  auto& all = operations();
  auto it = std::find_if(all.begin(), all.end(), [&](const TypeOperations& t) { return t.type == type; });
  if (it == all.end()) {
    all.push_back({std::string(type), {}});
    // Taken afresh because push_back may have moved the elements and invalidated the old iterator.
    it = all.end() - 1;
  }
  for (auto& op : ops) {
    if (std::any_of(it->list.begin(), it->list.end(), [&](const OperationInfo& o) { return o.name == op.name; })) {
      log::error("Registry: operation '" + op.name + "' of '" + std::string(type) + "' declared twice");
      continue;
    }
    it->list.push_back(std::move(op));
  }
}

// The result points into a vector, so it holds only until more operations are added.
const OperationInfo* Registry::operation(std::string_view type, std::string_view name) {
  for (auto& t : operations())
    if (t.type == type)
      for (auto& op : t.list)
        if (op.name == name) return &op;
  return nullptr;
}

Component* componentByType(const GameObject* object, std::string_view type) {
  // Unregistered classes report an empty type name, so an empty request would match them.
  if (!object || type.empty()) return nullptr;
  for (auto& c : object->components())
    if (c->alive() && type == c->typeName()) return c.get();
  return nullptr;
}

void Registry::add(ComponentType type) {
  if (find(type.name)) {
    log::error("Registry: component type '" + type.name + "' registered twice");
    return;
  }
  types().push_back(std::move(type));
}

const ComponentType* Registry::find(std::string_view name) {
  if (name.empty()) return nullptr;
  for (auto& t : types())
    if (t.name == name) return &t;
  return nullptr;
}

std::vector<std::string> Registry::names() {
  std::vector<std::string> v;
  for (auto& t : types()) v.push_back(t.name);
  std::sort(v.begin(), v.end());
  return v;
}

bool readColor(Color& d, const nlohmann::json& j, std::string& err) {
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    unsigned v = 0;
    // Checking the digits first keeps stoul from throwing; eight hex digits still fit 32 bits.
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      v = static_cast<unsigned>(std::stoul(s.substr(1), nullptr, 16));
      // Six digits carry no alpha; eight end with it, so "#FF000080" gives red 1 and alpha
      // 128/255, about 0.5.
      if (s.size() == 7) d = Color::hex(v);
      else
        d = Color(((v >> 24) & 255) / 255.0f, ((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f,
                  (v & 255) / 255.0f);
      return true;
    }
    err = "expected a colour like \"#RRGGBB\"";
    return false;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // Alpha starts at 1 for three-number arrays. Numbers are taken as they are, without scaling or
    // clamping.
    float f[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return err = "expected colour numbers", false;
      f[i] = j[i].get<float>();
    }
    // Written only after every element has passed, so a bad array leaves the caller's colour
    // unchanged.
    d = {f[0], f[1], f[2], f[3]};
    return true;
  }
  err = "expected a colour";
  return false;
}

}  // namespace ax
