#include "game/gameplay/SkinPreview.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/tween.h"

AX_REGISTER(SkinPreview, skins, view, headroom, footroom)

void SkinPreview::ShowOnly(int entry) {
  for (auto& s : skins)
    if (s) s->setActive(false);
  if (entry >= 0 && entry < static_cast<int>(skins.size()) && skins[entry]) skins[entry]->setActive(true);
}

void SkinPreview::SetSkin(int skinIndex) {
  ShowOnly(skinIndex == 0 ? -1 : skinIndex - 1);
  Frame();
}

void SkinPreview::Frame() {
  ax::Camera* cam = view.get();
  if (!cam) return;
  // What he shows: the bounds of every shown part, and his feet (the model's origin).
  const ax::Vec3 feet = transform()->position();
  std::vector<ax::Vec3> points{feet};
  for (ax::MeshRenderer* r : gameObject()->getComponentsInChildren<ax::MeshRenderer>()) {
    if (!r->gameObject()->activeInHierarchy()) continue;
    ax::Bounds b = r->worldBounds();
    if (b.empty()) continue;
    for (int c = 0; c < 8; ++c)
      points.push_back({c & 1 ? b.max.x : b.min.x, c & 2 ? b.max.y : b.min.y, c & 4 ? b.max.z : b.min.z});
  }
  if (points.size() < 2) return;
  ax::Transform* eye = cam->transform();
  const ax::Vec3 from = eye->position(), ahead = eye->forward();
  const float t = std::tan(cam->fieldOfView * ax::kDeg2Rad * 0.5f);
  const float aTop = 1 - 2 * headroom, aBottom = -1 + 2 * footroom;
  // The camera keeps its direction and slides so the picture holds him from footroom to
  // 1 - headroom of its height: a few corrections of its distance and height, each measured
  // through the camera's own projection.
  float d = std::max(0.5f, ax::length(feet - from));
  float aimY = feet.y;
  for (int step = 0; step < 6; ++step) {
    eye->setPosition(ax::Vec3{feet.x, aimY, feet.z} - ahead * d);
    const ax::Mat4 toPicture = cam->projectionMatrix() * cam->viewMatrix();
    float top = -1e9f, bottom = 1e9f;
    for (const ax::Vec3& p : points) {
      float y = toPicture.transformPoint(p).y;
      top = std::max(top, y);
      bottom = std::min(bottom, y);
    }
    if (!(top > bottom)) break;
    d *= (top - bottom) / (aTop - aBottom);
    aimY += ((top + bottom) - (aTop + aBottom)) * 0.5f * d * t;
  }
  const ax::Vec3 to = ax::Vec3{feet.x, aimY, feet.z} - ahead * d;
  eye->setPosition(from);
  // A snap while the panel is closed, a short glide when the outfit changes in it.
  ax::tween::kill(eye->id());
  if (cam->enabled()) ax::tween::move(eye, to, 0.3f).setUnscaled();
  else eye->setPosition(to);
}

void SkinPreview::SetHouse(int skinIndex) { ShowOnly(skinIndex); }

void SkinPreview::onUpdate() {
  // A turn about the object's own up axis, taken in its own space.
  ax::Transform* t = transform();
  ax::Vec3 turn = t->up() * (ax::Time::deltaTime() * ROTATION_SPEED);
  t->setLocalRotation((t->localRotation() * ax::Quat::euler(turn)).normalized());
}
