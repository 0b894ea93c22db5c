/*
 * Factories for ready-made shared materials: each call allocates a new one and changes only the
 * fields its look needs, leaving the rest at their defaults.
 */
#include "engine/render/material.h"

namespace ax {

// Alpha does not make this one blended: a colour with alpha 0.5 still gives an opaque material.
std::shared_ptr<Material> Material::lit(Color color, std::string name) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->color = color;
  return m;
}

std::shared_ptr<Material> Material::unlit(Color color, std::string name) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->kind = MaterialKind::Unlit;
  m->color = color;
  m->transparent = color.a < 1.0f;
  return m;
}

std::shared_ptr<Material> Material::outline(Color fill, Color edge, std::string name) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->kind = MaterialKind::Outline;
  m->color = fill;
  m->edgeColor = edge;
  m->transparent = true;
  m->doubleSided = true;  // the far walls show through the near ones
  return m;
}

std::shared_ptr<Material> Material::gradientSky(Color top, Color horizon, Color bottom, std::string name) {
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  m->kind = MaterialKind::Skybox;
  m->skyTop = top;
  m->skyHorizon = horizon;
  m->skyBottom = bottom;
  // Fog is on by default, so the sky has to opt out.
  m->fog = false;
  return m;
}

}  // namespace ax
