#include "engine/render/camera.h"

#include "engine/platform/screen.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/world.h"

namespace ax {

AX_REGISTER(Camera, fieldOfView, nearClipPlane, farClipPlane, cullingMask, targetTexture, clearFlags, backgroundColor)

float Camera::aspect() const {
  if (targetTexture) return float(targetTexture->width()) / float(std::max(targetTexture->height(), 1));
  Resolution r = Screen::currentResolution();
  return r.height > 0 ? float(r.width) / float(r.height) : 1.0f;
}

Mat4 Camera::viewMatrix() const {
  const Transform* t = transform();
  return t ? ax::viewMatrix(t->position(), t->rotation()) : Mat4::identity();
}

CameraView Camera::view() const {
  CameraView v;
  if (const Transform* t = transform()) {
    v.position = t->position();
    v.rotation = t->rotation();
  }
  v.fieldOfView = fieldOfView;
  v.nearClip = nearClipPlane;
  v.farClip = farClipPlane;
  return v;
}

Mat4 Camera::projectionMatrix() const {
  // The same guards the renderer applies, so both see one frustum.
  float n = nearClipPlane > 0 ? nearClipPlane : 0.01f;
  float f = farClipPlane > n ? farClipPlane : n + 1000.0f;
  return Mat4::perspective(std::clamp(fieldOfView, 1.0f, 179.0f), aspect(), n, f);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  Mat4 view = viewMatrix();
  Vec3 eye = view.transformPoint(world);  // GL view space: in front is -z
  Vec3 ndc = (projectionMatrix() * view).transformPoint(world);
  Resolution r = Screen::currentResolution();
  return {(ndc.x + 1) * 0.5f * float(r.width), (ndc.y + 1) * 0.5f * float(r.height), -eye.z};
}

namespace {

// Every camera of the current world that has woken and is not destroyed, so finding the main one
// (every frame, and by anything that projects onto the screen) does not walk the whole scene.
std::vector<Camera*>& awake() {
  static std::vector<Camera*> cameras;
  return cameras;
}

}  // namespace

void registerCameraResets() {
  World::onWorldCreated([] { awake().clear(); });
}

void Camera::onAwake() { awake().push_back(this); }

void Camera::onDestroy() { std::erase(awake(), this); }

std::vector<Camera*> Camera::live() {
  std::vector<Camera*> out;
  if (!World::current()) return out;
  for (Camera* c : awake())
    if (c->isActiveAndEnabled()) out.push_back(c);
  return out;
}

Camera* Camera::main() {
  World* w = World::current();
  if (!w) return nullptr;
  Camera* only = nullptr;
  int candidates = 0;
  for (Camera* c : awake())
    if (c->isActiveAndEnabled() && !c->targetTexture) {
      only = c;
      ++candidates;
    }
  if (candidates <= 1) return only;
  // Several could be it: the tagged one nearest the top of the scene, else the first.
  Camera* first = nullptr;
  for (Camera* c : w->findObjectsOfType<Camera>()) {
    if (!c->isActiveAndEnabled() || c->targetTexture) continue;
    if (c->compareTag("MainCamera")) return c;
    if (!first) first = c;
  }
  return first;
}

}  // namespace ax
