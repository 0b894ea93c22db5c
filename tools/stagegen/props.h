#pragma once
// The runner, the things on the track and the houses, as templates and the
// shared meshes and materials they use.
#include <string>

#include "tools/stagegen/asset_writer.h"

namespace stagegen {

// Shared unit meshes; objects size them with their scale.
inline const std::string BOX = "Meshes/Box";
inline const std::string CYLINDER = "Meshes/Cylinder";
inline const std::string CONE = "Meshes/Cone";
inline const std::string SPHERE = "Meshes/Sphere";
inline const std::string ROCK = "Meshes/Rock";

/// The path of a shared material of the palette.
std::string mat(const std::string& name);

// Template paths.
inline const std::string RUNNER = "Prefabs/Characters/Runner";
inline const std::string TREE = "Prefabs/Props/Tree";
inline const std::string PINE = "Prefabs/Props/Pine";
inline const std::string ROCK_PROP = "Prefabs/Props/Rock";
inline const std::string BARRIER = "Prefabs/Props/Barrier";
inline const std::string PLANK = "Prefabs/Props/Plank";

// Physics layers of the stage objects.
constexpr int LAYER_PLAYER = 6;
constexpr int LAYER_OBSTACLE = 7;
constexpr int LAYER_TREE = 8;

/// Meshes, materials, the runner with his animations, and the track props.
void addProps(Output& out);
/// House_00..08 (outlines) and Finish_House_00..08 (built), with their meshes.
void addHouses(Output& out);

}  // namespace stagegen
