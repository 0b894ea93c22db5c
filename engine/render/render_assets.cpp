/*
 * Turns JSON text into meshes and materials and PNG bytes into textures, and hands these
 * converters to the asset store. Both JSON loaders take the same path: parse checks the document
 * and its kind, onlyKnown refuses stray members, and the small typed readers then copy each member
 * that is present over a default. The first fault ends the load with a null result and a reason in
 * `error`. The only state kept between loads is the texture cache in sharedTexture.
 */
#include "engine/render/render_assets.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/assets/asset_store.h"
#include "engine/core/json.h"
#include "engine/render/render_init.h"
#include "engine/render/texture.h"
#include "engine/scene/registry_fields.h"

namespace ax {

namespace {

using nlohmann::json;

// An absent member counts as success and leaves `out` alone, so whatever the caller put there
// beforehand is the default. The readers below follow the same rule.
bool number(const json& doc, const char* key, float& out, std::string& error) {
  if (!doc.contains(key)) return true;
  if (!doc[key].is_number()) return error = std::string(key) + ": expected a number", false;
  out = doc[key].get<float>();
  return true;
}

// A number written with a fraction is refused even when it is whole: 12 passes, 12.0 does not.
bool whole(const json& doc, const char* key, int& out, std::string& error) {
  if (!doc.contains(key)) return true;
  if (!doc[key].is_number_integer()) return error = std::string(key) + ": expected a whole number", false;
  out = doc[key].get<int>();
  return true;
}

bool flag(const json& doc, const char* key, bool& out, std::string& error) {
  if (!doc.contains(key)) return true;
  if (!doc[key].is_boolean()) return error = std::string(key) + ": expected true or false", false;
  out = doc[key].get<bool>();
  return true;
}

// readColor leaves its own reason in `error`; the member's name is put in front so the message
// says which colour is bad.
bool color(const json& doc, const char* key, Color& out, std::string& error) {
  if (!doc.contains(key)) return true;
  if (!readColor(out, doc[key], error)) return error = std::string(key) + ": " + error, false;
  return true;
}

// Reads an array of N-number arrays. The index goes into the message, so a bad third vertex is
// reported as "vertices[2]: ...".
template <int N>
bool vectors(const json& doc, const char* key, std::vector<std::array<float, N>>& out, std::string& error) {
  if (!doc.contains(key)) return true;
  const json& a = doc[key];
  if (!a.is_array()) return error = std::string(key) + ": expected an array", false;
  out.clear();
  for (size_t i = 0; i < a.size(); ++i) {
    std::array<float, N> v{};
    if (!detail::readFloats(a[i], v.data(), N, error))
      return error = std::string(key) + "[" + std::to_string(i) + "]: " + error, false;
    out.push_back(v);
  }
  return true;
}

// The typed readers accept a missing member silently, so without this check a misspelt "raduis"
// would load with the default radius and no message.
bool onlyKnown(const json& doc, const std::set<std::string>& known, std::string& error) {
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (!known.count(it.key())) return error = "unknown member '" + it.key() + "'", false;
  return true;
}

// Gives back the document only when it is an object whose "kind" matches, so the loaders can look
// members up by name without checking that again.
std::optional<json> parse(const std::string& text, const char* kind, std::string& error) {
  json doc = parseJson(text);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "not a JSON object";
    return std::nullopt;
  }
  if (!doc.contains("kind") || doc["kind"] != kind) {
    error = std::string("\"kind\" must be \"") + kind + "\"";
    return std::nullopt;
  }
  return doc;
}

// The caller must have checked that "primitive" exists, because looking up a missing key in a
// const json object is undefined.
std::shared_ptr<Mesh> primitive(const json& doc, std::string& error) {
  if (!doc["primitive"].is_string()) return error = "primitive: expected a name", nullptr;
  std::string p = doc["primitive"].get<std::string>();
  // These defaults are shared by all shapes, except that a cone is 1 high where a cylinder or
  // capsule is 2. Members the chosen shape does not use are still type-checked but then ignored,
  // such as "rings" on a box.
  float radius = 0.5f, height = p == "cone" ? 1.0f : 2.0f, width = 10, depth = 10;
  int segments = 12, rings = 8, cells = 1;
  std::vector<std::array<float, 3>> size;
  if (!number(doc, "radius", radius, error) || !number(doc, "height", height, error) ||
      !number(doc, "width", width, error) || !number(doc, "depth", depth, error) ||
      !whole(doc, "segments", segments, error) || !whole(doc, "rings", rings, error) ||
      !whole(doc, "cells", cells, error))
    return nullptr;
  // `size` holds one entry or none; none selects the default box below.
  if (doc.contains("size")) {
    std::array<float, 3> s{};
    if (!detail::readFloats(doc["size"], s.data(), 3, error)) return error = "size: " + error, nullptr;
    size.push_back(s);
  }
  Mesh m;
  if (p == "box") {
    m = size.empty() ? Mesh::box() : Mesh::box({size[0][0], size[0][1], size[0][2]});
  } else if (p == "sphere") {
    m = Mesh::sphere(radius, segments, rings);
  } else if (p == "cylinder") {
    m = Mesh::cylinder(radius, height, segments);
  } else if (p == "cone") {
    m = Mesh::cone(radius, height, segments);
  } else if (p == "plane") {
    m = Mesh::plane(width, depth, cells);
  } else if (p == "capsule") {
    m = Mesh::capsule(radius, height, segments);
  } else {
    return error = "unknown primitive '" + p + "'", nullptr;
  }
  return std::make_shared<Mesh>(std::move(m));
}

// Materials that name the same image share one texture.
std::shared_ptr<Texture> sharedTexture(const std::string& path, std::string& error) {
  static std::mutex m;
  // Weak pointers let a texture go once its last user does. The expired entry then fails to lock
  // and the image is read again.
  static std::map<std::string, std::weak_ptr<Texture>> cache;
  // Held through the file read and decoding, so two threads asking for the same image cannot both
  // load it.
  std::lock_guard<std::mutex> lock(m);
  // The root is part of the key, so the same path under another asset root is a different texture.
  const std::string key = AssetStore::root() + "/" + path;
  if (auto t = cache[key].lock()) return t;
  auto bytes = AssetStore::readFile(path, ".png");
  std::shared_ptr<Texture> t = bytes ? Texture::fromPng(*bytes) : nullptr;
  if (!t) return error = "texture '" + path + "' is missing or unreadable", nullptr;
  cache[key] = t;
  return t;
}

}  // namespace

// A mesh is either a named primitive or explicit vertex data. For vertex data, the lists are
// checked against each other before the mesh object is made.
std::shared_ptr<Mesh> meshFromJson(const std::string& text, std::string& error) {
  auto parsed = parse(text, "mesh", error);
  if (!parsed) return nullptr;
  const json& doc = *parsed;
  std::shared_ptr<Mesh> mesh;
  if (doc.contains("primitive")) {
    // Each form has its own member list, so a file that mixes "primitive" with "vertices" is
    // refused.
    if (!onlyKnown(
            doc,
            {"kind", "name", "primitive", "size", "radius", "height", "width", "depth", "segments", "rings", "cells"},
            error))
      return nullptr;
    mesh = primitive(doc, error);
    if (!mesh) return nullptr;
  } else {
    if (!onlyKnown(doc, {"kind", "name", "vertices", "triangles", "normals", "colors", "uvs"}, error)) return nullptr;
    std::vector<std::array<float, 3>> v, n;
    std::vector<std::array<float, 2>> uv;
    // A missing list reads as empty. Without "vertices", the index check below then refuses any
    // triangle.
    if (!vectors<3>(doc, "vertices", v, error) || !vectors<3>(doc, "normals", n, error) ||
        !vectors<2>(doc, "uvs", uv, error))
      return nullptr;
    if (!doc.contains("triangles") || !doc["triangles"].is_array())
      return error = "triangles: expected an array", nullptr;
    std::vector<uint32_t> tris;
    for (const json& i : doc["triangles"]) {
      // The parser stores non-negative whole numbers as unsigned, so this turns away -1 and 1.5
      // alike.
      if (!i.is_number_unsigned()) return error = "triangles: expected vertex numbers", nullptr;
      tris.push_back(i.get<uint32_t>());
    }
    if (tris.size() % 3 != 0) return error = "triangles: not a whole number of triangles", nullptr;
    // Indices count from 0: with 4 vertices, 3 is the last one accepted.
    for (uint32_t i : tris)
      if (i >= v.size()) return error = "triangles: vertex " + std::to_string(i) + " does not exist", nullptr;
    std::vector<Color> colors;
    if (doc.contains("colors")) {
      if (!doc["colors"].is_array()) return error = "colors: expected an array", nullptr;
      for (const json& c : doc["colors"]) {
        Color col;
        if (!readColor(col, c, error)) return error = "colors: " + error, nullptr;
        colors.push_back(col);
      }
    }
    // Optional attributes are all or nothing: a mesh with 4 vertices may have 0 or 4 normals, but
    // 3 is a fault. The lambda fills in `error` itself, so the caller only has to return.
    auto count = [&](size_t k, const char* what) {
      if (k != 0 && k != v.size()) error = std::string(what) + ": one per vertex expected";
      return k == 0 || k == v.size();
    };
    if (!count(n.size(), "normals") || !count(colors.size(), "colors") || !count(uv.size(), "uvs")) return nullptr;
    mesh = std::make_shared<Mesh>();
    std::vector<Vec3> positions;
    for (auto& p : v) positions.push_back({p[0], p[1], p[2]});
    mesh->setVertices(std::move(positions));
    mesh->setTriangles(std::move(tris));
    // Must come after the positions and triangles are set, since the normals are worked out from
    // them.
    if (n.empty()) {
      mesh->recalculateNormals();
    } else {
      std::vector<Vec3> normals;
      // Files may give normals of any non-zero length; (0, 2, 0) is stored as (0, 1, 0).
      for (auto& p : n) normals.push_back(normalize(Vec3{p[0], p[1], p[2]}));
      mesh->setNormals(std::move(normals));
    }
    mesh->setColors(std::move(colors));
    std::vector<Vec2> uvs;
    for (auto& p : uv) uvs.push_back({p[0], p[1]});
    mesh->setUvs(std::move(uvs));
  }
  if (doc.contains("name")) {
    if (!doc["name"].is_string()) return error = "name: expected a string", nullptr;
    mesh->name = doc["name"].get<std::string>();
  }
  return mesh;
}

// Starts from the preset of the named shader and overwrites only what the file mentions, so the
// order matters: preset first, members second.
std::shared_ptr<Material> materialFromJson(const std::string& text, std::string& error) {
  auto parsed = parse(text, "material", error);
  if (!parsed) return nullptr;
  const json& doc = *parsed;
  if (!onlyKnown(doc,
                 {"kind", "name", "shader", "color", "texture", "transparent", "doubleSided", "fog", "edgeColor",
                  "edgeWidth", "rimPower", "skyTop", "skyHorizon", "skyBottom", "skyExponent"},
                 error))
    return nullptr;
  // A file that names no shader gets the lit one.
  std::string shader = "lit";
  if (doc.contains("shader")) {
    if (!doc["shader"].is_string()) return error = "shader: expected a name", nullptr;
    shader = doc["shader"].get<std::string>();
  }
  std::shared_ptr<Material> m;
  if (shader == "lit") m = Material::lit(Color::white());
  else if (shader == "unlit") m = Material::unlit(Color::white());
  else if (shader == "outline") m = Material::outline();
  else if (shader == "skybox")
    m = Material::gradientSky(Material{}.skyTop, Material{}.skyHorizon, Material{}.skyBottom);
  else return error = "unknown shader '" + shader + "'", nullptr;
  // Drops any name the preset came with, so a material whose file has no "name" stays unnamed.
  m->name.clear();
  // The preset's values are the defaults here: a flag it has set, such as `transparent`, survives
  // unless the file states its own. The chain stops at the first bad member.
  if (!color(doc, "color", m->color, error) || !flag(doc, "transparent", m->transparent, error) ||
      !flag(doc, "doubleSided", m->doubleSided, error) || !flag(doc, "fog", m->fog, error) ||
      !color(doc, "edgeColor", m->edgeColor, error) || !number(doc, "edgeWidth", m->edgeWidth, error) ||
      !number(doc, "rimPower", m->rimPower, error) || !color(doc, "skyTop", m->skyTop, error) ||
      !color(doc, "skyHorizon", m->skyHorizon, error) || !color(doc, "skyBottom", m->skyBottom, error) ||
      !number(doc, "skyExponent", m->skyExponent, error))
    return nullptr;
  // An unlit colour with alpha is see-through unless the file says otherwise.
  if (shader == "unlit" && !doc.contains("transparent")) m->transparent = m->color.a < 1;
  // An image that cannot be loaded fails the whole material instead of leaving it untextured.
  if (doc.contains("texture")) {
    if (!doc["texture"].is_string()) return error = "texture: expected a resource path", nullptr;
    m->texture = sharedTexture(doc["texture"].get<std::string>(), error);
    if (!m->texture) return nullptr;
  }
  if (doc.contains("name")) {
    if (!doc["name"].is_string()) return error = "name: expected a string", nullptr;
    m->name = doc["name"].get<std::string>();
  }
  return m;
}

namespace {

std::string textOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// Meshes and materials share the ".json" extension and are told apart by the kind name, which must
// stay the same as the one their loader passes to parse.
void registerRenderAssetKinds() {
  AssetStore::registerKind<Texture>(
      ".png", "",
      [](const std::vector<uint8_t>& bytes, const std::string&, std::string& error) {
        auto t = Texture::fromPng(bytes);
        // fromPng reports failure only as null, so the reason is supplied here.
        if (!t) error = "not a readable PNG image";
        return t;
      },
      true);
  AssetStore::registerKind<Mesh>(".json", "mesh",
                                 [](const std::vector<uint8_t>& bytes, const std::string&, std::string& error) {
                                   return meshFromJson(textOf(bytes), error);
                                 });
  AssetStore::registerKind<Material>(".json", "material",
                                     [](const std::vector<uint8_t>& bytes, const std::string&, std::string& error) {
                                       return materialFromJson(textOf(bytes), error);
                                     });
}

}  // namespace ax
