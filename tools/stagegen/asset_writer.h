#pragma once
// Building blocks of the generated assets: JSON values with tidy numbers, scene
// object nodes in the template format, and the set of files a run writes.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"

namespace stagegen {

using Json = nlohmann::ordered_json;

/// A number rounded to 4 decimals; whole numbers are written without a point.
Json num(double v);
Json vec(double x, double y, double z);
Json vec(ax::Vec3 v);
/// "#RRGGBB".
std::string hex(ax::Color c);

/// An object node: {"name", "position"}; rotation (Euler degrees) and scale only when not neutral.
Json node(const std::string& name, ax::Vec3 position = {}, ax::Vec3 rotation = {}, ax::Vec3 scale = {1, 1, 1});
/// Appends a child node and returns it.
Json& addChild(Json& parent, Json child);
/// Appends a component and returns it.
Json& addComponent(Json& node, Json component);
/// A node that shows a shared mesh with a shared material, sized by its scale.
Json shape(const std::string& name, const std::string& mesh, const std::string& material, ax::Vec3 position,
           ax::Vec3 size, ax::Vec3 rotation = {});
/// One keyframe of an animation track: a time and a position, Euler rotation or scale.
using Key = std::pair<double, ax::Vec3>;
/// An animation track of the child at path ("" the animated object itself).
Json track(const std::string& path, const char* property, const std::vector<Key>& keys);

/// {"kind": "template", "root": root}.
Json templateDoc(Json root);

/// Pretty prints with short arrays and small objects kept on one line, so the files diff well.
std::string format(const Json& j);

/// The files of one run, by path under the assets folder (ending included).
class Output {
 public:
  void add(const std::string& path, const Json& doc);
  const std::map<std::string, std::string>& files() const { return files_; }
  /// Writes every file under dir; false (with a message on stderr) when one cannot be written.
  bool writeTo(const std::string& dir) const;

 private:
  std::map<std::string, std::string> files_;
};

}  // namespace stagegen
