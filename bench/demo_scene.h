#pragma once
// The physics demo scene: a long track of static pieces with trees and rocks,
// boxes and balls dropped onto it, and one runner body pushed forward and
// steered sideways by the pointer. tools/physicsdemo plays it; bench/physics
// times its fixed step.
#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"

namespace demo {

/// Pushes its body forward and follows the pointer's horizontal drag, as the runner does.
class Steer : public ax::Component {
 public:
  float forward = 6.0f, sideways = 0.5f;  // units per second for each pixel dragged in a step
  float lastX = 0;
  bool dragging = false;
  void onFixedUpdate() override {
    auto* body = gameObject()->getComponent<ax::Rigidbody>();
    if (!body) return;
    float drag = 0;
    if (ax::Input::pointerHeld()) {
      float x = ax::Input::pointerPosition().x;
      if (dragging) drag = x - lastX;
      lastX = x;
      dragging = true;
    } else {
      dragging = false;
    }
    ax::Vec3 v = body->velocity();
    body->setVelocity({drag * sideways, v.y, forward});
  }
};

/// Keeps the camera behind and above a target.
class Follow : public ax::Component {
 public:
  ax::Ref<ax::Transform> target;
  void onLateUpdate() override {
    if (ax::Transform* t = target.get()) {
      transform()->setPosition(t->position() + ax::Vec3{0, 7, -9});
      transform()->setRotation(ax::Quat::euler(30, 0, 0));
    }
  }
};

struct Scene {
  ax::GameObject* runner = nullptr;
  int statics = 0;
  int dynamics = 0;
};

inline ax::GameObject* block(ax::World& w, const char* name, ax::Vec3 pos, ax::Vec3 size, ax::Color colour, int layer,
                             const std::shared_ptr<ax::Mesh>& cube) {
  auto* go = w.createObject(name);
  go->setLayer(layer);
  go->transform()->setPosition(pos);
  go->transform()->setLocalScale(size);
  go->addComponent<ax::BoxCollider>();
  auto* r = go->addComponent<ax::MeshRenderer>();
  r->mesh = cube;
  r->material = ax::Material::lit(colour);
  return go;
}

/// Builds the scene in the world: about 300 static colliders and `drops` falling bodies.
inline Scene build(ax::World& w, int drops = 40, uint64_t seed = 1) {
  ax::Random::seed(seed);
  Scene s;
  auto cube = std::make_shared<ax::Mesh>(ax::Mesh::box());
  auto ball = std::make_shared<ax::Mesh>(ax::Mesh::sphere());
  for (int i = 0; i < 20; ++i, ++s.statics)
    block(w, "Track", {0, -0.5f, i * 10.0f + 5}, {6, 1, 10}, ax::Color::hex(0xF2DDA4), 6, cube);
  for (int i = 0; i < 140; ++i, ++s.statics) {
    float x = ax::Random::range(-2.5f, 2.5f), z = ax::Random::range(15.0f, 195.0f);
    block(w, "Tree", {x, 1, z}, {0.5f, 2, 0.5f}, ax::Color::hex(0x3E8E41), 7, cube)->setTag("Wood");
  }
  for (int i = 0; i < 140; ++i, ++s.statics) {
    float x = ax::Random::range(-2.5f, 2.5f), z = ax::Random::range(15.0f, 195.0f);
    block(w, "Rock", {x, 0.3f, z}, {0.8f, 0.6f, 0.8f}, ax::Color::hex(0x8A8A8A), 7, cube)->setTag("Obstacle");
  }
  for (int i = 0; i < drops; ++i, ++s.dynamics) {
    auto* go = w.createObject("Drop");
    go->transform()->setPosition(
        {ax::Random::range(-2.5f, 2.5f), ax::Random::range(3.0f, 12.0f), ax::Random::range(5.0f, 60.0f)});
    bool round = i % 2 == 0;
    if (round) go->addComponent<ax::SphereCollider>();
    else go->addComponent<ax::BoxCollider>();
    go->addComponent<ax::Rigidbody>()->mass = 0.5f;
    auto* r = go->addComponent<ax::MeshRenderer>();
    r->mesh = round ? ball : cube;
    r->material = ax::Material::lit(round ? ax::Color::hex(0xE85D4A) : ax::Color::hex(0x4A7FE8));
  }
  s.runner = w.createObject("Runner");
  s.runner->setLayer(8);
  s.runner->transform()->setPosition({0, 1, 2});
  auto* cap = s.runner->addComponent<ax::CapsuleCollider>();
  (void)cap;
  auto* body = s.runner->addComponent<ax::Rigidbody>();
  body->constraints = ax::RigidbodyConstraints::FreezeRotation;
  s.runner->addComponent<Steer>();
  auto* look = s.runner->addComponent<ax::MeshRenderer>();
  look->mesh = std::make_shared<ax::Mesh>(ax::Mesh::capsule());
  look->material = ax::Material::lit(ax::Color::hex(0x2FA39A));

  auto* cam = w.createObject("Camera");
  cam->setTag("MainCamera");
  cam->addComponent<ax::Camera>();
  cam->addComponent<Follow>()->target = s.runner->transform();
  auto* sun = w.createObject("Sun");
  sun->transform()->setRotation(ax::Quat::euler(50, -30, 0));
  sun->addComponent<ax::Light>();
  return s;
}

}  // namespace demo
