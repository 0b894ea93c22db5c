#include "engine/scene/registry.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/log.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/transform.h"

namespace ax {
namespace {
std::vector<ComponentType>& types() {
  static std::vector<ComponentType> v;
  return v;
}
}  // namespace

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
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
        s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
      v = static_cast<unsigned>(std::stoul(s.substr(1), nullptr, 16));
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
    float f[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < j.size(); ++i) {
      if (!j[i].is_number()) return err = "expected colour numbers", false;
      f[i] = j[i].get<float>();
    }
    d = {f[0], f[1], f[2], f[3]};
    return true;
  }
  err = "expected a colour";
  return false;
}

}  // namespace ax
