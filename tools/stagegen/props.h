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

// The characters.
inline const std::string SMALL_MONSTER = "Prefabs/Characters/SmallMonster";
inline const std::string BIG_MONSTER = "Prefabs/Characters/BigMonster";
constexpr int BYSTANDER_LOOKS = 4;
/// The template of a bystander's look, 1 to BYSTANDER_LOOKS.
inline std::string bystander(int look) { return "Prefabs/Characters/Bystander_" + std::to_string(look); }
/// The body every bystander wears (the session's shared bystander mesh).
inline const std::string BYSTANDER_BODY = "Meshes/Characters/BystanderLow";
// How far each reaches from where it stands (its collider, in world units): the stages keep
// that much room on the track around it.
constexpr float SMALL_MONSTER_REACH = 0.48f;
constexpr float BIG_MONSTER_REACH = 0.75f;
constexpr float BYSTANDER_REACH = 0.39f;

/// A soft shadow under an object; sizes in the object's own units (see ax::ShadowCaster).
Json shadow(float halfX, float halfZ, float height, float opacity);
/// The same, lying on the track below wherever the object walks, or nowhere over a gap.
Json groundShadow(float halfX, float halfZ, float height, float opacity);

/// Meshes, materials, the runner with his animations, and the track props.
void addProps(Output& out);
/// The monsters and the bystanders with their animations, body mesh and view-cone materials.
void addCharacters(Output& out);
/// House_00..08 (outlines) and Finish_House_00..08 (built), with their meshes.
void addHouses(Output& out);

}  // namespace stagegen
