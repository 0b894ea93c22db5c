#pragma once
// How a surface looks. Materials are shared between renderers through
// shared_ptr; changing one changes every object that uses it.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/texture.h"

namespace ax {

enum class MaterialKind {
  Lit,      // flat low-poly: one directional light plus ambient, fogged
  Unlit,    // the colour as it is (still fogged unless fog is off)
  Outline,  // a see-through ghost with bright edges: a building still to be built
  Skybox,   // a vertical gradient behind everything, from the view direction
};

struct Material {
  std::string name;
  MaterialKind kind = MaterialKind::Lit;
  /// Base colour; alpha is the opacity of transparent materials.
  Color color = Color::white();
  /// Optional; multiplied with the colour and the mesh's vertex colours.
  std::shared_ptr<Texture> texture;
  /// Blended over what is behind, drawn after every opaque object, farthest first.
  bool transparent = false;
  /// Both sides are drawn (flat fans, planes seen from below).
  bool doubleSided = false;
  /// Takes part in the scene fog.
  bool fog = true;

  // Outline look: the faces get `color` (keep alpha low), edges and grazing faces `edgeColor`.
  Color edgeColor{1, 1, 1, 1};
  /// Edge line width in pixels (drawn along the borders of each face's 0..1 uvs).
  float edgeWidth = 1.5f;
  /// How fast the rim glow fades towards faces seen head-on (higher: thinner rim).
  float rimPower = 2.0f;

  // Gradient skybox.
  Color skyTop = Color::hex(0x3A7BD5);
  Color skyHorizon = Color::hex(0xBFE3F2);
  Color skyBottom = Color::hex(0x7F9CA8);
  /// Bends the gradient: 1 is linear in the view direction's height, below 1 widens the top colour.
  float skyExponent = 0.6f;

  /// Lit, opaque material of one colour.
  static std::shared_ptr<Material> lit(Color color, std::string name = "Lit");
  /// Unlit material of one colour (transparent when alpha < 1).
  static std::shared_ptr<Material> unlit(Color color, std::string name = "Unlit");
  /// The ghost of a building to come: translucent fill, bright edges, no depth writes.
  static std::shared_ptr<Material> outline(Color fill = {0.55f, 0.8f, 1.0f, 0.3f},
                                           Color edge = {0.85f, 0.97f, 1.0f, 0.95f}, std::string name = "Outline");
  /// A gradient sky from top through horizon to bottom.
  static std::shared_ptr<Material> gradientSky(Color top, Color horizon, Color bottom, std::string name = "Sky");

  /// True when drawn in the blended pass (transparent flag or the outline look).
  bool blended() const { return transparent || kind == MaterialKind::Outline; }
};

}  // namespace ax
