/*
 * Sinks its object on waking, then on every update turns the elapsed time into a share of that
 * depth and places the object by it. Once the last hop has ended, it snaps to the rest position
 * and later updates do nothing.
 */
#include "game/av/HouseRise.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/tween.h"
#include "game/av/ParticleManager.h"

AX_REGISTER(HouseRise, hops, hopTime, depth, bounce)

void HouseRise::onAwake() {
  // The object must already stand at its final place when it wakes, since this is the goal of the
  // rise.
  rest_ = transform()->position();
  sink_ = depth;
  if (sink_ <= 0) {
    // Its own height, so nothing of it shows above the plaza before the first blow.
    float top = rest_.y, bottom = rest_.y;
    bool any = false;
    for (ax::MeshRenderer* r : gameObject()->getComponentsInChildren<ax::MeshRenderer>()) {
      ax::Bounds b = r->worldBounds();
      if (b.empty()) continue;
      top = any ? std::max(top, b.max.y) : b.max.y;
      bottom = any ? std::min(bottom, b.min.y) : b.min.y;
      any = true;
    }
    sink_ = any ? top - bottom + 0.1f : 0;
  }
  transform()->setPosition(rest_ - ax::Vec3{0, sink_, 0});
}

float HouseRise::Risen(float t) const {
  if (hops.empty()) return 1;
  float risen = 0;
  // With the default six hops, three are complete at 1.0 s, giving 3 / 6 = 0.5.
  for (float at : hops) risen += ax::applyEase(ax::Ease::OutBack, std::clamp((t - at) / hopTime, 0.0f, 1.0f));
  return risen / static_cast<float>(hops.size());
}

void HouseRise::onUpdate() {
  if (built_) return;
  elapsed_ += ax::Time::deltaTime();
  // A loop, so a long frame that passes several hops still puffs for each; hops must be in
  // ascending order.
  while (puffs_ < hops.size() && elapsed_ >= hops[puffs_]) {
    ++puffs_;
    if (auto fx = ParticleManager::Instance()) fx->StartParticle("Build_Dust", rest_, 1.5f);
  }
  float last = hops.empty() ? 0 : *std::max_element(hops.begin(), hops.end());
  if (elapsed_ < last + hopTime) {
    transform()->setPosition(rest_ - ax::Vec3{0, sink_ * (1 - Risen(elapsed_)), 0});
    return;
  }
  transform()->setPosition(rest_);
  built_ = true;
  if (bounce > 0) ax::tween::punchScale(transform(), ax::Vec3{bounce, bounce, bounce}, 0.4f, 5, 0.6f);
}
