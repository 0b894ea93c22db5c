#pragma once
// How meshes, materials and textures are stored in the asset store.
//
// Textures are ".png" images. Meshes and materials are ".json" files:
//
// {"kind": "mesh", "primitive": "box", "size": [1, 2, 1]}
//   primitives and their members (all optional): box size; sphere radius, segments, rings;
//   cylinder and capsule radius, height, segments; cone radius, height, segments;
//   plane width, depth, cells
// {"kind": "mesh", "vertices": [[0, 0, 0], ...], "triangles": [0, 1, 2, ...],
//  "normals": [...], "colors": ["#RRGGBB", ...], "uvs": [[0, 0], ...]}
//   (normals are recalculated when not given)
//
// {"kind": "material", "shader": "lit", "color": "#C0392B", "texture": "Textures/Bark",
//  "transparent": false, "doubleSided": false, "fog": true}
//   shader: "lit", "unlit", "outline" (also edgeColor, edgeWidth, rimPower; transparent and
//   double-sided unless told otherwise) or "skybox" (skyTop, skyHorizon, skyBottom, skyExponent)
#include <memory>
#include <string>

#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace ax {

/// Builds a mesh from its JSON text; nullptr with a reason on a fault.
std::shared_ptr<Mesh> meshFromJson(const std::string& text, std::string& error);
/// Builds a material from its JSON text (textures are read from the asset store); nullptr with a reason.
std::shared_ptr<Material> materialFromJson(const std::string& text, std::string& error);

}  // namespace ax
