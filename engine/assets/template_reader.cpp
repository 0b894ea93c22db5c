/*
 * Turns a template's JSON into a tree of template objects in the current world. build checks the
 * document, then buildObject walks it depth first, creating or copying an object and applying its
 * members, components and children in that order. Field readers receive this reader as their
 * context, so they can load assets through it or queue object references. Those references are
 * resolved only once the whole tree stands, because a path may name an object further down the
 * document. built_ and pending_ fill up during a build and are not cleared, so a reader serves one
 * build.
 */
#include "engine/assets/template_reader.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/world.h"

namespace ax {

TemplateReader::TemplateReader(std::string file, std::vector<std::string> loading)
    : file_(std::move(file)), loading_(std::move(loading)) {}

void TemplateReader::deferObject(std::string path, std::function<bool(GameObject*)> set) {
  // build calls the setter after the tree is complete; a false result means the target lacks the
  // expected component and fails the whole build.
  pending_.push_back({std::move(path), std::move(set)});
}

GameObject* TemplateReader::loadTemplate(const std::string& path, std::string& error) {
  // Stops endless recursion through nested templates. With file_ "B" and loading_ {"A"}, both "A"
  // and "B" are refused, while "C" is loaded with the chain {"A", "B"}.
  if (path == file_ || std::find(loading_.begin(), loading_.end(), path) != loading_.end()) {
    error = "template '" + path + "' includes itself";
    return nullptr;
  }
  std::vector<std::string> chain = loading_;
  chain.push_back(file_);
  return AssetStore::loadTemplateChained(path, chain, error);
}

std::shared_ptr<void> TemplateReader::loadErased(std::type_index type, const std::string& path, std::string& error) {
  auto p = AssetStore::loadErased(type, path);
  if (!p) error = "asset '" + path + "' not found";
  return p;
}

std::shared_ptr<void> TemplateReader::inlineErased(std::type_index type, const nlohmann::json& j, std::string& error) {
  nlohmann::json copy = j;
  std::string ending = AssetStore::endingOf(type);
  // Inline JSON is dumped to text and decoded like a file's bytes, which only works for kinds
  // stored as JSON.
  if (ending != ".json") {
    error = "this asset kind cannot be written inline";
    return nullptr;
  }
  std::string text = copy.dump();
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bool wrongKind = false;
  auto p = AssetStore::decodeErased(type, file_ + " (inline)", bytes, error, wrongKind);
  // The decoder can fail without giving a reason; the caller still needs one for its message.
  if (!p && error.empty()) error = "inline asset not understood";
  return p;
}

namespace {
bool readVec3(const nlohmann::json& node, const char* key, Vec3& out, std::string& error) {
  // A missing key is a success that leaves out untouched, so the caller fills it with the current
  // value first.
  if (!node.contains(key)) return true;
  float f[3];
  if (!detail::readFloats(node[key], f, 3, error)) {
    error = std::string(key) + ": " + error;
    return false;
  }
  out = {f[0], f[1], f[2]};
  return true;
}
}  // namespace

// A null parent marks the root, and where is the path of the parent, used in messages. On failure
// the objects made so far stay in place; build discards them.
GameObject* TemplateReader::buildObject(const nlohmann::json& node, GameObject* parent, const std::string& where,
                                        std::string& error) {
  World* w = World::current();
  if (!node.is_object()) {
    error = where + ": an object must be a JSON object";
    return nullptr;
  }
  // Checked before any object is made, so a misspelt member such as "postion" is an error and not
  // silently ignored.
  for (auto it = node.begin(); it != node.end(); ++it) {
    static const char* known[] = {"name",  "tag",        "layer",    "active",   "position", "rotation",
                                  "scale", "components", "children", "template", "hidden"};
    if (std::find_if(std::begin(known), std::end(known), [&](const char* k) { return it.key() == k; }) ==
        std::end(known)) {
      error = where + ": unknown member '" + it.key() + "'";
      return nullptr;
    }
  }
  GameObject* go = nullptr;
  if (node.contains("template")) {
    if (!node["template"].is_string()) {
      error = where + ": \"template\" must be a resource path";
      return nullptr;
    }
    std::string sub = node["template"].get<std::string>();
    std::string err;
    GameObject* src = loadTemplate(sub, err);
    if (!src) {
      error = where + ": " + err;
      return nullptr;
    }
    // The members below are applied to this copy, so the loaded template itself keeps its own
    // values for other users.
    go = w->cloneAsTemplate(src);
    if (!go) {
      error = where + ": copying '" + sub + "' failed";
      return nullptr;
    }
  } else {
    go = w->createTemplateObject("GameObject");
  }
  // Recorded before anything else can fail. The root is created first, so it is the front entry
  // that build hands to discardTemplate.
  built_.push_back(go);
  if (parent) go->transform()->setParent(parent->transform(), false);

  if (node.contains("name")) {
    if (!node["name"].is_string()) return error = where + ": name must be a string", nullptr;
    go->setName(node["name"].get<std::string>());
  }
  if (node.contains("tag")) {
    if (!node["tag"].is_string()) return error = where + ": tag must be a string", nullptr;
    go->setTag(node["tag"].get<std::string>());
  }
  if (node.contains("layer")) {
    // The type test must come first, since get<int> throws on a string. It also refuses fractions
    // and 2.0, which JSON holds as a float.
    if (!node["layer"].is_number_integer() || node["layer"].get<int>() < 0 || node["layer"].get<int>() > 31)
      return error = where + ": layer must be a whole number 0-31", nullptr;
    go->setLayer(node["layer"].get<int>());
  }
  if (node.contains("active")) {
    if (!node["active"].is_boolean()) return error = where + ": active must be true or false", nullptr;
    go->setActive(node["active"].get<bool>());
  }
  if (node.contains("hidden")) {
    if (!node["hidden"].is_boolean()) return error = where + ": hidden must be true or false", nullptr;
    go->setHiddenInHierarchy(node["hidden"].get<bool>());
  }
  // Starting from the present values lets a copied template keep its position or scale when the
  // node gives only one of them.
  Vec3 p = go->transform()->localPosition(), s = go->transform()->localScale();
  if (!readVec3(node, "position", p, error) || !readVec3(node, "scale", s, error)) {
    error = where + ": " + error;
    return nullptr;
  }
  go->transform()->setLocalPosition(p);
  go->transform()->setLocalScale(s);
  if (node.contains("rotation")) {
    Quat q;
    std::string err;
    TemplateReader& self = *this;
    if (!FieldIO<Quat>::read(q, node["rotation"], self, err)) return error = where + ": rotation: " + err, nullptr;
    go->transform()->setLocalRotation(q);
  }
  // Built after the name is applied, so messages show the final name: a root "Tree" gives "/Tree"
  // and its child "Body" gives "/Tree/Body".
  std::string here = where + "/" + go->name();
  if (node.contains("components")) {
    const auto& comps = node["components"];
    if (!comps.is_array()) return error = here + ": components must be an array", nullptr;
    for (const auto& c : comps) {
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
        return error = here + ": a component needs a \"type\"", nullptr;
      std::string typeName = c["type"].get<std::string>();
      const ComponentType* type = Registry::find(typeName);
      if (!type) return error = here + ": unknown component '" + typeName + "'", nullptr;
      // The component must exist before its fields are read, because each field reader writes into
      // it. On a copied template this still calls addComponent; components that came with the copy
      // are not looked up or edited.
      Component* comp = go->addComponent(type->create(), type->hooks);
      // The JSON library keeps object members sorted by key, so fields are applied in alphabetical
      // order, not in the order written.
      for (auto it = c.begin(); it != c.end(); ++it) {
        if (it.key() == "type") continue;
        if (it.key() == "enabled") {
          if (!it.value().is_boolean())
            return error = here + ": " + typeName + ".enabled must be true or false", nullptr;
          comp->setEnabled(it.value().get<bool>());
          continue;
        }
        const FieldInfo* f = type->field(it.key());
        if (!f) return error = here + ": " + typeName + " has no field '" + it.key() + "'", nullptr;
        std::string err;
        if (!f->read(comp, JsonValue{it.value()}, *this, err))
          return error = here + ": " + typeName + "." + it.key() + ": " + err, nullptr;
      }
    }
  }
  if (node.contains("children")) {
    const auto& kids = node["children"];
    if (!kids.is_array()) return error = here + ": children must be an array", nullptr;
    // Children are added to the ones a copied template already brought. The first failure ends the
    // walk and its message passes up unchanged.
    for (const auto& k : kids)
      if (!buildObject(k, go, here, error)) return nullptr;
  }
  return go;
}

GameObject* TemplateReader::build(const nlohmann::json& doc, std::string& error) {
  World* w = World::current();
  if (!w) {
    error = "no world";
    return nullptr;
  }
  // built_ is still empty if the root node was refused before its object was made, for example
  // over an unknown member; then there is nothing to discard.
  auto fail = [&]() -> GameObject* {
    if (!built_.empty()) w->discardTemplate(built_.front());
    return nullptr;
  };
  if (!doc.is_object()) return error = "a template must be a JSON object", nullptr;
  // A document without "kind" is accepted; only a different kind is refused.
  if (doc.contains("kind") && doc["kind"] != "template") return error = "not a template", nullptr;
  if (!doc.contains("root")) return error = "missing \"root\"", nullptr;
  GameObject* root = buildObject(doc["root"], nullptr, "", error);
  if (!root) return fail();
  // Paths are looked up from the root, not from the object that holds the reference. Besides the
  // empty path, "." also means the root.
  for (auto& p : pending_) {
    GameObject* target = nullptr;
    if (p.path.empty() || p.path == ".") target = root;
    else if (Transform* t = root->transform()->find(p.path)) target = t->gameObject();
    if (!target) {
      error = "reference to '" + p.path + "' names no object of the template";
      return fail();
    }
    if (!p.set(target)) {
      error = "reference to '" + p.path + "' names an object without the expected component";
      return fail();
    }
  }
  return root;
}

}  // namespace ax
