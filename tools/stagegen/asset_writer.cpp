/*
 * Builds the JSON pieces of generated documents, lays them out as text and saves them. The
 * builders nest: node makes an object, addChild and addComponent grow it, and templateDoc wraps
 * the root, with coordinates and key times passing through num. Output::add turns a finished
 * document into text by way of format, and writeTo later puts the stored texts on disk.
 */
#include "tools/stagegen/asset_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace stagegen {

Json num(double v) {
  double r = std::round(v * 10000.0) / 10000.0;
  if (r == 0) r = 0;  // no "-0"
  if (std::fabs(r) < 1e15 && r == std::floor(r)) return Json(static_cast<long long>(r));
  return Json(r);
}

Json vec(double x, double y, double z) { return Json::array({num(x), num(y), num(z)}); }

Json vec(ax::Vec3 v) { return vec(v.x, v.y, v.z); }

// Channels are clamped before scaling, so each fits two digits; 0.5 gives 127.5, rounded to 80 in
// hex. Alpha is dropped.
std::string hex(ax::Color c) {
  auto byte = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
  return buf;
}

Json node(const std::string& name, ax::Vec3 position, ax::Vec3 rotation, ax::Vec3 scale) {
  Json n = Json::object();
  n["name"] = name;
  // Fields at their defaults are left out, so a missing scale stands for 1, not 0.
  if (position != ax::Vec3{}) n["position"] = vec(position);
  if (rotation != ax::Vec3{}) n["rotation"] = vec(rotation);
  if (scale != ax::Vec3{1, 1, 1}) n["scale"] = vec(scale);
  return n;
}

// The child is moved in, so later edits must go through the returned reference. Finish with it
// before adding a sibling, since growing the array can move its elements.
Json& addChild(Json& parent, Json child) {
  if (!parent.contains("children")) parent["children"] = Json::array();
  parent["children"].push_back(std::move(child));
  return parent["children"].back();
}

Json& addComponent(Json& n, Json component) {
  if (!n.contains("components")) n["components"] = Json::array();
  n["components"].push_back(std::move(component));
  return n["components"].back();
}

Json shape(const std::string& name, const std::string& mesh, const std::string& material, ax::Vec3 position,
           ax::Vec3 size, ax::Vec3 rotation) {
  // size becomes the node's scale, so a size of 1, 1, 1 writes no scale field.
  Json n = node(name, position, rotation, size);
  addComponent(n, {{"type", "MeshRenderer"}, {"mesh", mesh}, {"material", material}});
  return n;
}

Json track(const std::string& path, const char* property, const std::vector<Key>& keys) {
  Json k = Json::array();
  // Each key is one flat row: time 0.5 with value (1, 2, 3) becomes [0.5, 1, 2, 3].
  for (auto& [t, v] : keys) k.push_back(Json::array({num(t), num(v.x), num(v.y), num(v.z)}));
  return {{"path", path}, {"property", property}, {"keys", k}};
}

Json templateDoc(Json root) { return {{"kind", "template"}, {"root", std::move(root)}}; }

namespace {

constexpr size_t kLineWidth = 110;

bool scalar(const Json& j) { return !j.is_array() && !j.is_object(); }

// One line, with a space after each comma and colon.
std::string flat(const Json& j) {
  if (scalar(j)) return j.dump();
  std::string out = j.is_array() ? "[" : "{";
  size_t i = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++i) {
    if (i) out += ", ";
    // Dumping the key as a JSON string adds the quotes and any escapes it needs.
    if (j.is_object()) out += Json(it.key()).dump() + ": ";
    out += flat(it.value());
  }
  return out + (j.is_array() ? "]" : "}");
}

void write(const Json& j, int indent, std::string& out) {
  std::string line = flat(j);
  // Counts the indent and the value itself, not a key in front or a comma behind.
  bool small = line.size() + size_t(indent) <= kLineWidth;
  // Returning here for empty containers means the loops below have at least one element.
  if (scalar(j) || j.empty()) {
    out += line;
    return;
  }
  if (j.is_array()) {
    // Despite the name, strings and other scalars pass too, as do arrays holding only scalars.
    bool numbers = std::all_of(j.begin(), j.end(), [](const Json& e) {
      return scalar(e) || (e.is_array() && std::all_of(e.begin(), e.end(), scalar));
    });
    if (small) {
      out += line;
      return;
    }
    out += "[\n";
    std::string pad(size_t(indent) + 1, ' ');
    if (numbers) {
      // Long runs of numbers and points (mesh data) wrap like text.
      std::string row = pad;
      for (size_t i = 0; i < j.size(); ++i) {
        std::string item = flat(j[i]) + (i + 1 < j.size() ? "," : "");
        // The second test keeps an item too wide for any row from leaving a blank row before it;
        // items are never split.
        if (row.size() + item.size() + 1 > kLineWidth && row.size() > pad.size()) {
          out += row + "\n";
          row = pad;
        }
        if (row.size() > pad.size()) row += " ";
        row += item;
      }
      out += row + "\n";
    } else {
      for (size_t i = 0; i < j.size(); ++i) {
        out += pad;
        write(j[i], indent + 1, out);
        out += i + 1 < j.size() ? ",\n" : "\n";
      }
    }
    out += std::string(size_t(indent), ' ') + "]";
    return;
  }
  if (small) {
    out += line;
    return;
  }
  out += "{\n";
  std::string pad(size_t(indent) + 1, ' ');
  size_t i = 0;
  for (auto it = j.begin(); it != j.end(); ++it, ++i) {
    out += pad + Json(it.key()).dump() + ": ";
    // The value starts after its key, and indent + 1 lines its closing bracket up with that key.
    write(it.value(), indent + 1, out);
    out += i + 1 < j.size() ? ",\n" : "\n";
  }
  out += std::string(size_t(indent), ' ') + "}";
}

}  // namespace

std::string format(const Json& j) {
  std::string out;
  write(j, 0, out);
  out += "\n";
  return out;
}

// The text is made now, so later changes to doc have no effect; adding the same path again
// replaces it.
void Output::add(const std::string& path, const Json& doc) { files_[path] = format(doc); }

bool Output::writeTo(const std::string& dir) const {
  namespace fs = std::filesystem;
  for (const auto& [path, text] : files_) {
    fs::path p = fs::path(dir) / path;
    std::error_code ec;
    // ec stops this call from throwing. If the folder is still missing, the stream fails to open
    // and the check below reports it; files written earlier stay on disk.
    fs::create_directories(p.parent_path(), ec);
    std::ofstream f(p, std::ios::binary);
    f << text;
    if (!f) {
      std::fprintf(stderr, "stagegen: cannot write %s\n", p.string().c_str());
      return false;
    }
  }
  return true;
}

}  // namespace stagegen
