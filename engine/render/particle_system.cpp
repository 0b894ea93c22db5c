/*
 * Simulates small particles and turns them into one mesh. Each update moves and ages the living,
 * removes the expired, then emits from the stream and the bursts. Drawing rebuilds the mesh only
 * when the dirty flag is set, then records it with a material that follows the current look.
 * Random values come from a generator owned by the system, so adding or reordering draws changes
 * what a given seed produces.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/transform.h"

namespace ax {

AX_REGISTER(ParticleSystem, playOnAwake, burstCount, emissionRate, duration, loop, lifetime, startSpeed, shape, angle,
            radius, gravity, drag, startSize, endSize, startColor, endColor, palette, spin, look, lit, worldSpace, seed,
            maxParticles)

namespace {

// Scrambles the bits so that neighbouring inputs, such as successive counter values, give very
// different generator states.
uint64_t splitmix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Systems without a seed of their own each get a different one, without
// touching the game's shared random sequence.
uint64_t freshSeed() {
  static uint64_t counter = 0x5EED;
  return splitmix(++counter);
}

// Spreads directions evenly over the sphere by choosing the height evenly: u = 0.5 lands on the
// equator. The max keeps rounding from passing a negative number to sqrt.
Vec3 randomUnit(float u, float v) {
  float z = 2 * u - 1;
  float r = std::sqrt(std::max(0.0f, 1 - z * z));
  float phi = 2 * kPi * v;
  return {r * std::cos(phi), z, r * std::sin(phi)};
}

// Emits a triangle facing `outward` (front faces run clockwise seen from outside).
void addTriangle(std::vector<uint32_t>& idx, const std::vector<Vec3>& pos, uint32_t a, uint32_t b, uint32_t c,
                 Vec3 outward) {
  if (dot(cross(pos[b] - pos[a], pos[c] - pos[a]), outward) < 0) std::swap(b, c);
  idx.insert(idx.end(), {a, b, c});
}

}  // namespace

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::onAwake() {
  if (playOnAwake) play();
}

void ParticleSystem::onUpdate() { simulate(Time::deltaTime()); }

float ParticleSystem::draw01() {
  // Zero marks a generator not yet seeded; the shifts never turn a nonzero state into zero, so
  // seeding happens once. Playing again continues the sequence instead of restarting it.
  if (rng_ == 0) rng_ = seed != 0 ? splitmix(static_cast<uint64_t>(static_cast<uint32_t>(seed))) : freshSeed();
  // xorshift64*
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  uint64_t r = rng_ * 0x2545F4914F6CDD1Dull;
  // The top 24 bits fit a float exactly, so the result reaches 0 but stays below 1.
  return static_cast<float>(r >> 40) / static_cast<float>(1ull << 24);
}

float ParticleSystem::drawRange(Vec2 r) {
  // A range with a non-finite end yields 0 and uses up no random number.
  if (!std::isfinite(r.x) || !std::isfinite(r.y)) return 0;
  return lerp(r.x, r.y, draw01());
}

void ParticleSystem::play() {
  played_ = true;
  elapsed_ = 0;
  cycleTime_ = 0;
  streamCarry_ = 0;
  // A zero duration must not emit: a looping system would subtract 0 in simulate() forever. The
  // opening burst still comes.
  emitting_ = duration > 0 && std::isfinite(duration);
  emit(burstCount);
}

// Ends only the stream and later bursts; living particles finish their lives.
void ParticleSystem::stop() { emitting_ = false; }

void ParticleSystem::clear() {
  particles_.clear();
  meshDirty_ = true;
}

void ParticleSystem::emit(int count) {
  for (int i = 0; i < count; ++i) {
    // Comparing as int makes a negative maximum behave like 0. The rest of the batch is abandoned,
    // and the warning appears only the first time.
    if (static_cast<int>(particles_.size()) >= maxParticles) {
      if (!warnedCap_) {
        log::warning("ParticleSystem '" + (gameObject() ? name() : std::string("?")) + "': more than " +
                     std::to_string(std::max(maxParticles, 0)) + " particles; the rest are dropped");
        warnedCap_ = true;
      }
      return;
    }
    emitOne();
  }
}

void ParticleSystem::emitOne() {
  Particle p;
  p.lifetime = drawRange(lifetime);
  // Written as a negation so that NaN ends up here too.
  if (!(p.lifetime > 0)) p.lifetime = 0;  // dies at the next step
  float speed = drawRange(startSpeed);
  p.size = std::max(0.0f, drawRange(startSize));

  Vec3 dir, offset;
  // All three are drawn whatever the shape needs, so switching shape does not shift the random
  // numbers that follow.
  float u = draw01(), v = draw01(), w = draw01();
  switch (shape) {
    case ParticleShape::Hemisphere:
      dir = randomUnit(u, v);
      dir.y = std::fabs(dir.y);
      offset = dir * (radius * w);
      break;
    case ParticleShape::Cone: {
      float half = std::clamp(angle, 0.0f, 180.0f) * kDeg2Rad;
      // Picking the cosine evenly spreads directions evenly over the cone's cap; an angle of 60
      // gives cosines from 0.5 to 1. The angle is measured from +y, so 180 covers every direction.
      float cosT = lerp(std::cos(half), 1.0f, u);
      float sinT = std::sqrt(std::max(0.0f, 1 - cosT * cosT));
      float phi = 2 * kPi * v;
      dir = {sinT * std::cos(phi), cosT, sinT * std::sin(phi)};
      // The square root evens out the disc: a quarter of the particles fall within half the
      // radius, which is a quarter of the area.
      float r = radius * std::sqrt(w);
      offset = {r * std::cos(phi), 0, r * std::sin(phi)};
      break;
    }
    case ParticleShape::Circle: {
      float phi = 2 * kPi * u;
      dir = {std::cos(phi), 0, std::sin(phi)};
      offset = dir * radius;
      break;
    }
    case ParticleShape::Sphere:
    default:
      dir = randomUnit(u, v);
      offset = dir * (radius * w);
      break;
  }
  // World-space particles take the object's position and rotation once, at birth, and do not
  // follow it later. Others stay in local coordinates and are placed when drawn.
  if (worldSpace && transform()) {
    Quat rot = transform()->rotation();
    p.position = transform()->position() + rot * offset;
    p.velocity = rot * dir * speed;
  } else {
    p.position = offset;
    p.velocity = dir * speed;
  }
  p.rotation = Quat::euler(draw01() * 360, draw01() * 360, draw01() * 360);
  p.spinAxis = randomUnit(draw01(), draw01());
  p.spinSpeed = drawRange(spin);
  if (!palette.empty()) {
    // With 4 colours a draw of 0.6 gives 2.4, so index 2. The min keeps the index inside the
    // palette.
    size_t i = std::min(palette.size() - 1, static_cast<size_t>(draw01() * static_cast<float>(palette.size())));
    p.tint = palette[i];
  }
  particles_.push_back(p);
  meshDirty_ = true;
}

void ParticleSystem::simulate(float dt) {
  if (!(dt > 0) || !std::isfinite(dt)) return;  // a stopped clock moves nothing

  Vec3 g = Vec3{0, -gravity, 0};
  // Gravity points down in the world, so local particles need it in the object's axes; otherwise a
  // tilted emitter would make them fall sideways.
  if (!worldSpace && transform()) g = transform()->worldToLocal().transformVector(g);
  // Clamped at 0 so that strong drag stops a particle rather than reversing it: drag 5 over 0.3 s
  // would otherwise give -0.5.
  float keep = drag > 0 ? std::max(0.0f, 1 - drag * dt) : 1.0f;
  for (Particle& p : particles_) {
    p.age += dt;
    // Uses the velocity from before this step plus half the gravity term, so it has to precede the
    // velocity update.
    p.position += p.velocity * dt + g * (0.5f * dt * dt);
    p.velocity += g * dt;
    p.velocity *= keep;
    if (p.spinSpeed != 0) p.rotation = (Quat::angleAxis(p.spinSpeed * dt, p.spinAxis) * p.rotation).normalized();
  }
  // Expired particles go before new ones are emitted, which frees their places under the maximum.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  meshDirty_ = true;

  elapsed_ += dt;
  if (!emitting_) return;
  float before = cycleTime_;
  cycleTime_ += dt;
  if (emissionRate > 0) {
    // Counts only the part of the step inside the cycle: with duration 1, going from 0.9 to 1.2 is
    // 0.1 of emission.
    float active = std::min(cycleTime_, duration) - std::min(before, duration);
    streamCarry_ += active * emissionRate;
    // Fractions carry over: at rate 10 and steps of 0.016 s each adds 0.16, so the first particle
    // appears on the seventh step.
    int n = static_cast<int>(streamCarry_);
    streamCarry_ -= static_cast<float>(n);
    emit(n);
  }
  // A long step can cross several cycles. At 2.5 with duration 1 a looping system fires two
  // bursts, streams for 1 and then 0.5, and ends at 0.5.
  while (emitting_ && cycleTime_ >= duration) {
    if (!loop) {
      emitting_ = false;
      break;
    }
    cycleTime_ -= duration;
    emit(burstCount);
    if (emissionRate > 0) {
      streamCarry_ += std::min(cycleTime_, duration) * emissionRate;
      int n = static_cast<int>(streamCarry_);
      streamCarry_ -= static_cast<float>(n);
      emit(n);
    }
  }
}

Color ParticleSystem::colorOf(const Particle& p) const {
  float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  Color c = lerp(startColor, endColor, t);
  return {c.r * p.tint.r, c.g * p.tint.g, c.b * p.tint.b, c.a * p.tint.a};
}

float ParticleSystem::sizeOf(const Particle& p) const {
  float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  // endSize is a factor on the birth size, not a size: 2 with endSize 0.5 is 1.5 halfway through
  // life.
  return p.size * lerp(1.0f, endSize, t);
}

Vec3 ParticleSystem::worldPosition(const Particle& p) const {
  if (worldSpace || !transform()) return p.position;
  return transform()->transformPoint(p.position);
}

const Mesh& ParticleSystem::buildMesh() {
  if (!meshDirty_) return mesh_;
  std::vector<Vec3> pos, nrm;
  std::vector<Color> col;
  std::vector<uint32_t> idx;
  // A diamond has 8 faces of 3 vertices and a cube 6 of 4, so both need 24.
  const size_t perParticle = look == ParticleLook::Flat ? 4 : 24;
  pos.reserve(particles_.size() * perParticle);
  nrm.reserve(particles_.size() * perParticle);
  col.reserve(particles_.size() * perParticle);

  // Adds one flat face of 3 or 4 corners, given in order round the rim. Faces share no vertices,
  // so each keeps its own normal.
  auto face = [&](Vec3 center, const Quat& rot, float s, const std::vector<Vec3>& corners, Vec3 outward, Color c) {
    uint32_t base = static_cast<uint32_t>(pos.size());
    for (Vec3 k : corners) pos.push_back(center + rot * (k * s));
    Vec3 n = rot * outward;
    for (size_t i = 0; i < corners.size(); ++i) {
      nrm.push_back(n);
      col.push_back(c);
    }
    addTriangle(idx, pos, base, base + 1, base + 2, n);
    if (corners.size() == 4) addTriangle(idx, pos, base, base + 2, base + 3, n);
  };

  for (const Particle& p : particles_) {
    float s = sizeOf(p);
    Color c = colorOf(p);
    switch (look) {
      case ParticleLook::Flat:
        face(p.position, p.rotation, s, {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}},
             Vec3::up(), c);
        break;
      case ParticleLook::Diamond:
        // One triangle per octant, joining the tips on the three axes.
        for (int sx : {-1, 1})
          for (int sy : {-1, 1})
            for (int sz : {-1, 1}) {
              float fx = 0.6f * static_cast<float>(sx), fy = 0.6f * static_cast<float>(sy),
                    fz = 0.6f * static_cast<float>(sz);
              face(p.position, p.rotation, s, {{fx, 0, 0}, {0, fy, 0}, {0, 0, fz}}, normalize(Vec3{fx, fy, fz}), c);
            }
        break;
      case ParticleLook::Cube:
      default:
        for (int axis = 0; axis < 3; ++axis)
          for (int sign : {-1, 1}) {
            Vec3 n, a, b;
            n[axis] = static_cast<float>(sign);
            a[(axis + 1) % 3] = 0.5f;
            b[(axis + 2) % 3] = 0.5f;
            Vec3 m = n * 0.5f;
            face(p.position, p.rotation, s, {m - a - b, m + a - b, m + a + b, m - a + b}, n, c);
          }
        break;
    }
  }
  mesh_.clear();
  mesh_.name = "Particles";
  mesh_.streamed = true;
  mesh_.setVertices(std::move(pos));
  mesh_.setNormals(std::move(nrm));
  mesh_.setColors(std::move(col));
  // Comes after the vertices, against which the indices are checked.
  mesh_.setTriangles(std::move(idx));
  meshDirty_ = false;
  return mesh_;
}

void ParticleSystem::draw(Renderer& renderer) {
  if (particles_.empty()) return;
  buildMesh();
  MaterialKind kind = lit ? MaterialKind::Lit : MaterialKind::Unlit;
  if (!material_ || material_->kind != kind) {
    material_ = lit ? Material::lit(Color::white(), "Particles") : Material::unlit(Color::white(), "Particles");
  }
  // Flakes are seen from both sides; closed pieces only from outside (else see-through ones show twice).
  material_->doubleSided = look == ParticleLook::Flat;
  // One translucent colour puts the whole system in the blended pass, since all particles share a
  // single draw.
  bool seeThrough = startColor.a < 1 || endColor.a < 1;
  for (const Color& c : palette) seeThrough = seeThrough || c.a < 1;
  material_->transparent = seeThrough;
  // World-space positions are already final, so the object's matrix would move them twice.
  Mat4 model = (worldSpace || !transform()) ? Mat4::identity() : transform()->localToWorld();
  renderer.drawMesh(mesh_, *material_, model);
}

}  // namespace ax
