#include "game/gameplay/FieldOfView.h"

#include <cmath>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/registry_fields.h"
#include "game/session/GameManager.h"

AX_REGISTER(FieldOfView, viewRadius, viewAngle, targetMask, obstacleMask, isCharacter, meshResolution,
            edgeResolveIterations, edgeDstThreshold, viewMeshFilter)

namespace {
// What the outline treats as "no point": the engine's tolerant comparison with the zero vector.
bool isZero(ax::Vec3 v) { return ax::dot(v, v) < 1e-10f; }
}  // namespace

void FieldOfView::onStart() {
  viewMesh = std::make_shared<ax::Mesh>();
  viewMesh->name = "View Mesh";
  // Rebuilt every frame from the sight rays: its sends are streaming, which no warm-up can do ahead.
  viewMesh->streamed = true;
  if (ax::MeshRenderer* shown = viewMeshFilter.get()) shown->mesh = viewMesh;
  startTask(FindTargetsWithDelay(SCAN_DELAY));
}

void FieldOfView::onLateUpdate() { DrawFieldOfView(); }

ax::Task FieldOfView::FindTargetsWithDelay(float delay) {
  for (;;) {
    co_await ax::WaitSeconds{delay};
    FindVisibleTargets();
  }
}

void FieldOfView::FindVisibleTargets() {
  visibleTargets.clear();
  visibleTargetsDistance.clear();
  isOnPov = false;
  const ax::Vec3 p = transform()->position();
  const ax::Vec3 forward = transform()->forward();
  for (ax::Collider* c : ax::Physics::OverlapSphere(p, viewRadius, targetMask)) {
    ax::Transform* t = c->transform();
    const ax::Vec3 at = t->position();
    const ax::Vec3 dir = ax::normalize(at - p);
    if (ax::angleBetween(forward, dir) >= viewAngle / 2) continue;
    const float d = ax::distance(p, at);
    // A target standing on the eye itself has nothing in between.
    if (d > 1e-6f && ax::Physics::Raycast(p, dir, d, obstacleMask)) continue;
    visibleTargets.push_back(t);
    visibleTargetsDistance.push_back(at);
    isOnPov = true;
  }
  for (size_t i = 0; i < visibleTargetsDistance.size(); ++i)
    if (!currtarget) currtarget = visibleTargets[i];
}

ax::Vec3 FieldOfView::DirFromAngle(float angleInDegrees, bool angleIsGlobal) const {
  if (!angleIsGlobal) angleInDegrees += transform()->eulerAngles().y;
  const float a = angleInDegrees * ax::kDeg2Rad;
  return {std::sin(a), 0, std::cos(a)};
}

FieldOfView::ViewCastInfo FieldOfView::ViewCast(float globalAngle) const {
  const ax::Vec3 dir = DirFromAngle(globalAngle, true);
  const ax::Vec3 p = transform()->position();
  ax::RaycastHit hit;
  if (ax::Physics::Raycast(p, dir, hit, viewRadius, obstacleMask)) return {true, hit.point, hit.distance, globalAngle};
  return {false, p + dir * viewRadius, viewRadius, globalAngle};
}

FieldOfView::EdgeInfo FieldOfView::FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) const {
  float minAngle = minViewCast.angle, maxAngle = maxViewCast.angle;
  ax::Vec3 minPoint{}, maxPoint{};
  for (int i = 0; i < edgeResolveIterations; ++i) {
    const float angle = (minAngle + maxAngle) / 2;
    const ViewCastInfo cast = ViewCast(angle);
    // Always against the first ray's distance, not the last one that fell on its side.
    const bool exceeded = std::fabs(minViewCast.dst - cast.dst) > edgeDstThreshold;
    if (cast.hit == minViewCast.hit && !exceeded) {
      minAngle = angle;
      minPoint = cast.point;
    } else {
      maxAngle = angle;
      maxPoint = cast.point;
    }
  }
  return {minPoint, maxPoint};
}

void FieldOfView::DrawFieldOfView() {
  if (!viewMeshFilter) return;
  if (isCharacter && !GameManager::Instance()->IsGameplay()) {
    viewMesh->clear();
    return;
  }
  // Halves round to even, as the default rounding mode does.
  const int stepCount = static_cast<int>(std::nearbyint(viewAngle * meshResolution));
  if (stepCount < 1) {
    // Too coarse to make even one slice: nothing to show rather than a division by zero.
    viewMesh->clear();
    return;
  }
  const float stepAngle = viewAngle / static_cast<float>(stepCount);
  const float yaw = transform()->eulerAngles().y;

  viewPoints_.clear();
  ViewCastInfo old(false, {}, 0, 0);
  for (int i = 0; i <= stepCount; ++i) {
    const float angle = yaw - viewAngle / 2 + stepAngle * static_cast<float>(i);
    const ViewCastInfo cast = ViewCast(angle);
    if (i > 0) {
      const bool exceeded = std::fabs(old.dst - cast.dst) > edgeDstThreshold;
      if (old.hit != cast.hit || (old.hit && cast.hit && exceeded)) {
        const EdgeInfo edge = FindEdge(old, cast);
        if (!isZero(edge.pointA)) viewPoints_.push_back(edge.pointA);
        if (!isZero(edge.pointB)) viewPoints_.push_back(edge.pointB);
      }
    }
    viewPoints_.push_back(cast.point);
    old = cast;
  }

  // A fan from the character's origin to the outline, in its own space.
  const size_t n = viewPoints_.size() + 1;
  vertices_.resize(n);
  triangles_.resize((n - 2) * 3);
  const ax::Mat4 toLocal = transform()->worldToLocal();
  vertices_[0] = {0, 0, 0};
  for (size_t k = 0; k + 1 < n; ++k) vertices_[k + 1] = toLocal.transformPoint(viewPoints_[k]);
  for (size_t k = 0; k + 2 < n; ++k) {
    triangles_[k * 3] = 0;
    triangles_[k * 3 + 1] = static_cast<uint32_t>(k + 1);
    triangles_[k * 3 + 2] = static_cast<uint32_t>(k + 2);
  }
  viewMesh->clear();
  viewMesh->setVertices(vertices_.data(), vertices_.size());
  viewMesh->setTriangles(triangles_.data(), triangles_.size());
  viewMesh->recalculateNormals();
}
