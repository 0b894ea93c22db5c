#pragma once
// A character's eyes: a horizontal view cone of viewRadius and viewAngle around its forward
// direction. Five times a second it lists the targets (colliders on targetMask) inside the cone
// that no obstacle (obstacleMask) hides, and keeps the first one it ever saw as currtarget.
// With a renderer in viewMeshFilter it also draws the cone every frame as a flat fan whose
// outline stops at the obstacles, refining the outline's edges by bisection so it follows
// their corners.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/registry.h"
#include "engine/scene/task.h"
#include "engine/scene/world.h"

namespace ax {
class Mesh;
class MeshRenderer;
}  // namespace ax

class FieldOfView : public ax::Component {
  AX_COMPONENT(FieldOfView)

 public:
  /// One sight ray: where it ended and whether an obstacle stopped it.
  struct ViewCastInfo {
    bool hit = false;
    ax::Vec3 point;
    float dst = 0;
    float angle = 0;  // world heading, degrees (0 is +z, 90 is +x)
    ViewCastInfo() = default;
    ViewCastInfo(bool hit_, ax::Vec3 point_, float dst_, float angle_)
        : hit(hit_), point(point_), dst(dst_), angle(angle_) {}
  };
  /// The last bisection rays on either side of an edge of the outline.
  struct EdgeInfo {
    ax::Vec3 pointA, pointB;
    EdgeInfo() = default;
    EdgeInfo(ax::Vec3 a, ax::Vec3 b) : pointA(a), pointB(b) {}
  };

  static constexpr float SCAN_DELAY = 0.2f;

  float viewRadius = 5;  // world units; users change it
  float viewAngle = 90;  // the whole opening, degrees
  uint32_t targetMask = 0;
  uint32_t obstacleMask = 0;
  std::vector<ax::Ref<ax::Transform>> visibleTargets;  // seen by the last scan
  std::vector<ax::Vec3> visibleTargetsDistance;        // their positions at that scan, same order
  ax::Ref<ax::Transform> currtarget;                   // the first target seen while none was held
  bool isOnPov = false;                                // the last scan saw someone
  bool isCharacter = false;                            // the cone shows only while a run is in play
  float meshResolution = 1;                            // rays per degree of the cone mesh
  int32_t edgeResolveIterations = 4;
  float edgeDstThreshold = 0.5f;
  ax::Ref<ax::MeshRenderer> viewMeshFilter;  // where the cone shows; none: no mesh is built
  std::shared_ptr<ax::Mesh> viewMesh;        // "View Mesh", made before the first frame

  /// Waits delay seconds of game time, scans, and again, for as long as the component lives.
  ax::Task FindTargetsWithDelay(float delay);
  /// One scan: fills the lists and isOnPov, and takes the first one seen as currtarget when none is held.
  void FindVisibleTargets();
  /// Rebuilds the cone mesh from this frame's sight rays (emptied outside play for characters).
  void DrawFieldOfView();
  /// Casts one sight ray of viewRadius at a world heading.
  ViewCastInfo ViewCast(float globalAngle) const;
  /// Bisects between two rays whose ends disagree, towards the edge between them.
  EdgeInfo FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) const;
  /// The horizontal unit direction of a heading; a local heading adds the character's own turn.
  ax::Vec3 DirFromAngle(float angleInDegrees, bool angleIsGlobal) const;

  void onStart() override;
  void onLateUpdate() override;

 private:
  // Kept from frame to frame, so the rebuild allocates nothing once the cone has its size.
  std::vector<ax::Vec3> viewPoints_;
  std::vector<ax::Vec3> vertices_;
  std::vector<uint32_t> triangles_;
};
