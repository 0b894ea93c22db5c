#include "game/gameplay/BarrierWall.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/scene/registry_fields.h"
#include "game/session/GameManager.h"

AX_REGISTER(BarrierWall, flyTime, toppleTime, lieHeight)

namespace {
constexpr float kBoardMiddle = 0.55f;  // the board's middle over its foot
constexpr float kFootBack = 0.18f;     // a toppling board turns about its foot's back edge
constexpr float kEdgeRoom = 0.35f;     // a thrown board lands this far inside the track's edge
constexpr float kStagger = 0.06f;      // seconds later per unit from the hit a neighbour starts to fall

// The same wall always comes down the same way, and the game's own dice are left alone.
float spread(uint32_t piece, uint32_t salt) {
  uint32_t h = piece * 2654435761u ^ (salt + 0x9E3779B9u);
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
}
}  // namespace

void BarrierWall::onStart() {
  colliders_.clear();
  bool first = true;
  for (ax::BoxCollider* c : gameObject()->getComponents<ax::BoxCollider>()) {
    colliders_.push_back(c);
    float a = c->center.x - c->size.x / 2, b = c->center.x + c->size.x / 2;
    left_ = first ? a : std::min(left_, a);
    right_ = first ? b : std::max(right_, b);
    first = false;
  }
  pieces_.clear();
  debris_.clear();
  for (ax::Transform* child : transform()->children()) {
    if (auto* burst = child->gameObject()->getComponent<ax::ParticleSystem>()) debris_.push_back(burst);
    else pieces_.push_back({child, child->localPosition()});
  }
}

void BarrierWall::onFixedUpdate() {
  if (broken_) return;
  // A hit switched one stretch off: the rest goes before the next physics step can report it.
  for (auto& c : colliders_) {
    ax::Collider* collider = c.get();
    if (!collider || collider->enabled()) continue;
    auto gm = GameManager::Instance();
    ax::Transform* runner = gm ? gm->Player() : nullptr;
    float hitX = runner ? runner->position().x : transform()->transformPoint(collider->center).x;
    Break(hitX);
    return;
  }
}

void BarrierWall::Break(float hitX) {
  if (broken_) return;
  broken_ = true;
  for (auto& c : colliders_)
    if (ax::Collider* collider = c.get()) collider->setEnabled(false);
  float local = transform()->inverseTransformPoint({hitX, 0, 0}).x;
  // The boards of the stretch he ran into are thrown; the stretch beyond the opening topples.
  float spanA = left_, spanB = right_;
  for (auto& c : colliders_) {
    auto* box = dynamic_cast<ax::BoxCollider*>(c.get());
    if (!box) continue;
    float a = box->center.x - box->size.x / 2, b = box->center.x + box->size.x / 2;
    if (local >= a - 0.5f && local <= b + 0.5f) spanA = a, spanB = b;
  }
  uint32_t i = 0;
  for (Piece& p : pieces_) {
    ++i;
    float x = p.from.x, away = x >= local ? 1.0f : -1.0f;
    p.flies = x >= spanA && x <= spanB;
    if (p.flies) {
      p.time = flyTime * (0.85f + 0.3f * spread(i, 1));
      float landX = std::clamp(x + away * (0.4f + 1.1f * spread(i, 2)), left_ + kEdgeRoom, right_ - kEdgeRoom);
      float landZ = 1.8f + 1.8f * spread(i, 3);
      float up = 3.4f + 1.6f * spread(i, 4);
      p.velocity = {(landX - x) / p.time, up, landZ / p.time};
      p.spinX = (spread(i, 5) < 0.5f ? 90.0f : 450.0f);
      p.spinY = away * (15 + 50 * spread(i, 6));
    } else {
      p.time = toppleTime * (0.9f + 0.2f * spread(i, 7));
      p.spinX = 90;
      p.spinY = 0;
      p.velocity = {std::fabs(x - local) * kStagger, 0, 0};  // its delay, kept with it
    }
  }
  elapsed_ = 0;
  settled_ = false;
  // Splinters and dust where he broke through.
  for (auto& d : debris_)
    if (ax::ParticleSystem* burst = d.get()) {
      ax::Vec3 at = burst->transform()->localPosition();
      burst->transform()->setLocalPosition({std::clamp(local, left_, right_), at.y, at.z});
      burst->play();
    }
}

void BarrierWall::Place(Piece& p, float t) const {
  ax::Transform* board = p.board.get();
  if (!board) return;
  if (p.flies) {
    float s = std::min(t / p.time, 1.0f);
    float tt = s * p.time;
    ax::Vec3 start = p.from + ax::Vec3{0, kBoardMiddle, 0};
    // Thrown so that it comes down exactly flat on the road at the end of its flight.
    float drop = start.y - lieHeight;
    float gravity = 2 * (drop + p.velocity.y * p.time) / (p.time * p.time);
    ax::Vec3 middle = start + p.velocity * tt + ax::Vec3{0, -0.5f * gravity * tt * tt, 0};
    ax::Quat turn = ax::Quat::euler(p.spinX * s, p.spinY * s, 0);
    board->setLocalRotation(turn);
    board->setLocalPosition(middle - turn * ax::Vec3{0, kBoardMiddle, 0});
  } else {
    float s = std::clamp((t - p.velocity.x) / p.time, 0.0f, 1.0f);
    ax::Quat turn = ax::Quat::euler(p.spinX * s * s, 0, 0);  // slow to leave, fast to land
    ax::Vec3 pivot = p.from + ax::Vec3{0, 0, kFootBack};
    board->setLocalRotation(turn);
    board->setLocalPosition(pivot + turn * (p.from - pivot));
  }
}

void BarrierWall::onUpdate() {
  if (!broken_ || settled_) return;
  elapsed_ += ax::Time::deltaTime();
  bool moving = false;
  for (Piece& p : pieces_) {
    Place(p, elapsed_);
    moving |= elapsed_ < p.time + (p.flies ? 0 : p.velocity.x);
  }
  settled_ = !moving;
}
