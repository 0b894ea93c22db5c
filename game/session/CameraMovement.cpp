#include "game/session/CameraMovement.h"

#include "engine/scene/registry_fields.h"
#include "game/session/GameManager.h"

AX_REGISTER(CameraMovement)

void CameraMovement::ResetCamera() { transform()->setPosition({0, CAMERA_HEIGHT, START_Z}); }

void CameraMovement::ResetPosition() {
  auto gm = GameManager::Instance();
  ax::Transform* player = gm ? gm->Player() : nullptr;
  if (!player) return;
  transform()->setPosition({0, CAMERA_HEIGHT, player->position().z - FOLLOW_DISTANCE});
}

void CameraMovement::onLateUpdate() {
  // After every update and tween of the frame, so the follow wins over a zoom on the same object.
  auto gm = GameManager::Instance();
  ax::Transform* player = gm ? gm->Player() : nullptr;
  if (!player) return;
  float z = player->position().z;
  // Compared with the runner himself, not with the follow position: the camera is placed every
  // frame while it is behind him and never passes him.
  if (transform()->position().z < z) transform()->setPosition({0, CAMERA_HEIGHT, z - FOLLOW_DISTANCE});
}
