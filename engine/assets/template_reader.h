#pragma once
// Builds template objects from a template's JSON. The format:
//
// {"kind": "template",
//  "root": {"name": "Tree", "tag": "Wood", "layer": 0, "active": true,
//           "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//           "components": [{"type": "BoxCollider", "size": [1, 2, 1], "isTrigger": true}],
//           "children": [{...}, {"template": "Prefabs/Props/Plank", "name": "Plank", "position": [0, 1, 0]}]}}
//
// Component members other than "type" and "enabled" are designer fields.
// Object references are paths from the template's root ("" is the root,
// "Body/Axe" a descendant); asset references are resource paths.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/scene/registry_fields.h"

namespace ax {

class GameObject;

class TemplateReader : public FieldContext {
 public:
  explicit TemplateReader(std::string file, std::vector<std::string> loading = {});

  /// Builds the template tree; nullptr with a reason on any fault (nothing is left behind).
  GameObject* build(const nlohmann::json& doc, std::string& error);

  void deferObject(std::string path, std::function<bool(GameObject*)> set) override;
  GameObject* loadTemplate(const std::string& path, std::string& error) override;

 protected:
  std::shared_ptr<void> loadErased(std::type_index type, const std::string& path, std::string& error) override;
  std::shared_ptr<void> inlineErased(std::type_index type, const nlohmann::json& j, std::string& error) override;

 private:
  GameObject* buildObject(const nlohmann::json& node, GameObject* parent, const std::string& where, std::string& error);
  struct Pending {
    std::string path;
    std::function<bool(GameObject*)> set;
  };
  std::string file_;
  std::vector<std::string> loading_;  // templates being built, outermost first
  std::vector<Pending> pending_;
  std::vector<GameObject*> built_;
};

}  // namespace ax
