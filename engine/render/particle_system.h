#pragma once
// A particle emitter simulated on the CPU: a burst when it starts, optionally
// a steady stream for a while, then every particle flies, falls and fades on
// its own until its lifetime is over. Simulation runs on scaled game time in
// onUpdate and needs no renderer; draw() turns the live particles into one
// mesh of small low-poly pieces (cubes, diamonds or flat flakes) for the
// renderer.
//
// Emission shapes point along the emitter's local +y: a sphere, its upper
// half, a cone of `angle` degrees around +y, or a flat ring in the xz plane
// (a shock wave along the ground).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh.h"
#include "engine/scene/component.h"
#include "engine/scene/registry.h"

namespace ax {

class Renderer;
struct Material;

enum class ParticleShape { Sphere = 0, Hemisphere = 1, Cone = 2, Circle = 3 };
enum class ParticleLook { Cube = 0, Diamond = 1, Flat = 2 };

struct Particle {
  Vec3 position;  // in the emitter's space, or the world's when worldSpace
  Vec3 velocity;
  Quat rotation;
  Vec3 spinAxis{0, 1, 0};
  float spinSpeed = 0;  // degrees per second
  float age = 0;
  float lifetime = 1;
  float size = 0.1f;
  Color tint = Color::white();
};

class ParticleSystem : public Component {
  AX_COMPONENT(ParticleSystem)

 public:
  // Designer fields. Ranges are [min, max] in a Vec2; a value is drawn per particle.
  bool playOnAwake = true;
  int burstCount = 20;     // emitted at once when the system starts (and each loop)
  float emissionRate = 0;  // particles per second after the burst, for `duration` seconds
  float duration = 0;      // seconds of steady emission (and the loop period)
  bool loop = false;       // repeat burst and stream every `duration` seconds until stop()
  Vec2 lifetime{0.6f, 1.0f};
  Vec2 startSpeed{2, 4};
  ParticleShape shape = ParticleShape::Sphere;
  float angle = 25;   // cone half-angle, degrees
  float radius = 0;   // emission volume or ring radius
  float gravity = 0;  // downward acceleration, world units per second squared
  float drag = 0;     // fraction of speed lost per second
  Vec2 startSize{0.1f, 0.2f};
  float endSize = 1;  // size at the end of life, as a multiple of the start size
  Color startColor = Color::white();
  Color endColor{1, 1, 1, 0};
  std::vector<Color> palette;  // when not empty, each particle is tinted by one entry
  Vec2 spin{0, 0};             // tumbling speed, degrees per second
  ParticleLook look = ParticleLook::Cube;
  bool lit = false;         // shaded by the scene light instead of flat colours
  bool worldSpace = false;  // particles stay where they were emitted when the emitter moves
  int seed = 0;             // 0: every system draws its own sequence
  int maxParticles = 500;

  ParticleSystem();
  ~ParticleSystem() override;

  void onAwake() override;
  void onUpdate() override;

  /// Starts (or restarts) emission: the burst is emitted at once. Live particles stay.
  void play();
  /// Ends emission; live particles fly on until their lifetime is over.
  void stop();
  /// Removes every live particle at once.
  void clear();
  /// Emits count particles now (beyond maxParticles they are dropped).
  void emit(int count);
  /// Advances the simulation by dt seconds (onUpdate does this with the scaled frame time).
  void simulate(float dt);

  /// True while emitting or while particles are alive.
  bool isPlaying() const { return emitting_ || !particles_.empty(); }
  bool isEmitting() const { return emitting_; }
  /// True once a started system has emitted everything and its last particle died.
  bool finished() const { return played_ && !isPlaying(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  /// Seconds since the last play().
  float elapsed() const { return elapsed_; }
  /// Colour of a particle at its age, tint included.
  Color colorOf(const Particle& p) const;
  /// Size of a particle at its age.
  float sizeOf(const Particle& p) const;
  /// World position of a particle.
  Vec3 worldPosition(const Particle& p) const;

  /// Records the live particles with the renderer as one mesh; nothing when none are alive.
  void draw(Renderer& renderer);
  /// The mesh draw() records: every live particle as a small piece, in the system's space
  /// (world or emitter); rebuilt only after the particles changed.
  const Mesh& buildMesh();

 private:
  float draw01();
  float drawRange(Vec2 r);
  void emitOne();

  std::vector<Particle> particles_;
  bool emitting_ = false;
  bool played_ = false;
  float elapsed_ = 0;      // since play()
  float cycleTime_ = 0;    // since the last burst
  float streamCarry_ = 0;  // fractional particles owed by the stream
  uint64_t rng_ = 0;
  bool warnedCap_ = false;
  Mesh mesh_;
  bool meshDirty_ = true;
  std::shared_ptr<Material> material_;
};

}  // namespace ax
