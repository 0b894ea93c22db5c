/*
 * Answers scene queries by asking the current world's PhysicsSystem and turning the collider ids
 * that come back into components through colliderOf; with no current system, every query finds
 * nothing.
 */
#include "engine/physics/physics.h"

#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"

namespace ax {

std::vector<Collider*> Physics::OverlapSphere(Vec3 position, float radius, uint32_t layerMask, QueryTriggers triggers) {
  std::vector<Collider*> out;
  PhysicsSystem* s = PhysicsSystem::current();
  if (!s) return out;
  for (ColliderId id : s->physics().overlapSphere(position, radius, layerMask, triggers))
    if (Collider* c = s->colliderOf(id)) out.push_back(c);
  return out;
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, QueryTriggers triggers) {
  PhysicsSystem* s = PhysicsSystem::current();
  return s && s->physics().raycast(origin, direction, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      QueryTriggers triggers) {
  // Cleared before any early return, so a miss leaves no values from an earlier call in hit.
  hit = {};
  PhysicsSystem* s = PhysicsSystem::current();
  RaycastResult r;
  if (!s || !s->physics().raycast(origin, direction, maxDistance, layerMask, r, triggers)) return false;
  hit.collider = s->colliderOf(r.collider);
  // colliderOf can return null for a hit, so the transform is taken only when there is a
  // component.
  hit.transform = hit.collider ? hit.collider->transform() : nullptr;
  hit.point = r.point;
  hit.normal = r.normal;
  hit.distance = r.distance;
  return true;
}

}  // namespace ax
