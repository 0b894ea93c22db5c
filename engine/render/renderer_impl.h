#pragma once
// The inside of Renderer, shared by its sources, one subsystem each:
//   renderer.cpp            the public calls: recording a frame, the frame and its present, read-back
//   renderer_shaders.cpp    the GLSL sources, compiled and linked into programs
//   renderer_resources.cpp  the GPU copies of meshes, textures and render targets, the stream buffers
//   renderer_scene.cpp      the scene pass: materials, culling and order, opaque, sky, blended
//   renderer_shadows.cpp    the soft shadows under casters
//   renderer_overlay.cpp    quads and the interface's triangles, the overlay pass over the scene
//   renderer_warmup.cpp     the warm-up: resident resources and every shader state built
// It includes the GL loader, so only sources of engine/render include it.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/render/gl_api.h"
#include "engine/render/renderer.h"

namespace ax {
namespace render_detail {

// Attribute slots shared by the mesh VAOs and the shaders.
constexpr GLuint kPosition = 0, kNormal = 1, kColor = 2, kUv = 3, kModel = 4;  // kModel uses 4..7
constexpr GLuint kInstanceColor = 8, kNormalMatrix = 9;                        // kNormalMatrix uses 9..11

// Texture units: meshes sample unit 0, quads the font page on 1 and the sprite page on 2.
constexpr int kMeshUnit = 0, kPage0Unit = 1, kPage1Unit = 2;

// Shader variants: the software rasterisers we must run on execute both sides
// of a branch, so features are compiled in or out instead of switched; but each
// program costs the driver memory for good, so what is cheap per pixel is in
// every variant. Both sides' light: a one-sided draw culls its back faces, so it
// only ever picks the front's. Fog: without it, its end is out of reach.
constexpr int kVariantTexture = 1, kVariantOutline = 2, kVariantCount = 4;

struct MeshProgram {
  GLuint id = 0;
  bool failed = false;
  uint64_t frame = 0;  // the frame whose shared uniforms it holds
  int unlit = -1;      // which lighting its ambient and sun uniforms hold
  int fogged = -1;     // whether its fog range is the scene's or out of reach
  GLint viewProj, eye, texture, ambient, lightDir, lightColor, fogColor, fogRange, edgeColor, edgeWidth, rimPower,
      hasUv;
};

struct SkyProgram {
  GLuint id = 0;
  GLint rayX, rayY, rayZ, top, horizon, bottom, exponent;
};

struct QuadProgram {
  GLuint id = 0;
  GLint mvp, page0, page1, uvScale;
  float scale[4] = {1, 1, 1, 1};  // what uvScale holds
};

struct ShadowProgram {
  GLuint id = 0;
  GLint viewProj, eye, fogRange, fog, lift, tint;
};

// Per-instance data of a shadow quad.
struct ShadowInstance {
  float center[4];  // ground point, opacity
  float axes[4];    // first half extent (x, z), second half extent (x, z)
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0;
  uint32_t version = 0;
  GLsizei vertexCount = 0;
  bool hasUv = false;
  Vec3 center;  // bounding sphere in mesh space, for culling
  float radius = 0;
  Bounds box;          // bounds in mesh space
  bool isBox = false;  // its faces are exactly the outward faces of its bounds (a solid box)
  uint64_t lastFrame = 0;
  uint32_t pin = 0;  // the warm-up that keeps it resident
};

struct FlatVertex {
  Vec3 position;
  Vec3 normal;
  Color color;
  Vec2 uv;
};
static_assert(sizeof(FlatVertex) == 12 * sizeof(float));

struct GpuTexture {
  GLuint name = 0;
  uint32_t version = 0;
  int width = 0, height = 0;
  float uScale = 1, vScale = 1;  // the texture's coordinate size over what was sent
  TextureFormat format = TextureFormat::Rgba8;
  int levels = 0;  // mip levels sent
  bool smooth = true, repeat = false, mipmaps = true;
  uint64_t bytes = 0;  // every level
  uint64_t lastFrame = 0;
  uint32_t pin = 0;
};

// A material's values as they were when the draw was recorded.
struct MaterialState {
  MaterialKind kind = MaterialKind::Lit;
  Color color, edgeColor;
  float edgeWidth = 1.5f, rimPower = 2.0f;
  bool blended = false, doubleSided = false, fog = true;
  const Texture* source = nullptr;  // the texture and its version when recorded
  uint32_t sourceVersion = 0;
  GLuint texture = 0;
  uint32_t batch = 0;      // first material of the frame that differs from this one at most in colour
  int forcedVariant = -1;  // a warm-up's stand-in for a shader variant

  bool sameBatch(const MaterialState& o) const {
    return kind == o.kind && edgeColor == o.edgeColor && edgeWidth == o.edgeWidth && rimPower == o.rimPower &&
           blended == o.blended && doubleSided == o.doubleSided && fog == o.fog && source == o.source &&
           sourceVersion == o.sourceVersion && forcedVariant == o.forcedVariant;
  }
  bool sameValues(const MaterialState& o) const { return color == o.color && sameBatch(o); }
};

// Per-instance data: materials that differ only in colour share one draw.
struct Instance {
  Mat4 model;
  Color color;
  float normalMatrix[9];  // columns
};

struct MeshDraw {
  GpuMesh* mesh;
  uint32_t material;
  float depth;    // distance from the eye: opaque draws go nearest first, blended ones farthest first
  bool mirrored;  // the model turns the mesh inside out: its winding reads the other way
  Mat4 model;
};

struct QuadDraw {
  GLint first = 0;
  GLsizei count = 0;  // vertices
  GLuint page0 = 0, page1 = 0;
  // Their GPU copies (null: the white texture, a render target), for the coordinate scale as it
  // stands when the frame is drawn.
  const GpuTexture *gpu0 = nullptr, *gpu1 = nullptr;
  Mat4 model;
  float depth = 0;
  bool worldSpace = false;
  bool clipped = false;  // screen overlays only
  ScissorRect clip;
  bool onePage = false;  // no vertex samples page 1
};

// What a camera with a target texture draws into.
struct GpuTarget {
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  uint64_t lastFrame = 0;
  uint32_t pin = 0;  // the warm-up that keeps it resident
};

// A run of opaque draws sharing a mesh and a material look (one instanced draw), for ordering.
struct OpaqueRun {
  size_t first, count;  // in the order
  bool around;          // it reaches round the eye: no distance tells it apart
  float key;            // the nearest instance's distance, or for one around the eye its largest reach
};

// One entry of the blended pass: a mesh draw or a world-space quad draw.
struct BlendedEntry {
  float depth;
  bool quads;
  uint32_t index;
};

inline void setColor4(GLint loc, Color c) { gl::Uniform4f(loc, c.r, c.g, c.b, c.a); }
inline void setColor3(GLint loc, Color c) { gl::Uniform3f(loc, c.r, c.g, c.b); }

// What a warm-up builds shader programs for, in the states each is drawn in:
// the opaque variants (no outline look), every blended variant, the sky, the
// shadows, world and screen quads, the interface's one-texture and plain
// overlays (clipped and not), and the scaling of a smaller scene.
// A warmed state is a variant, and kWarmDoubleSided when it is drawn with both sides.
constexpr int kWarmDoubleSided = kVariantCount;
constexpr int kOpaqueVariants[] = {0, 1, 0 | kWarmDoubleSided, 1 | kWarmDoubleSided};
constexpr int kWarmOpaque = 0, kWarmBlended = 4, kWarmSky = kWarmBlended + 2 * kVariantCount,
              kWarmShadow = kWarmSky + 1, kWarmWorldQuads = kWarmShadow + 1, kWarmScreenQuads = kWarmWorldQuads + 1,
              kWarmOnePage = kWarmScreenQuads + 1, kWarmPlain = kWarmOnePage + 1, kWarmScaling = kWarmPlain + 1,
              kWarmCount = kWarmScaling + 1;
// The shader states warmed per target: the window, and an off-screen target (the smaller
// scene's, whose formats the render textures share).
constexpr int kWindowStates = 0, kOffscreenStates = 1;

}  // namespace render_detail

using namespace render_detail;

struct Renderer::Impl {
  Window* window = nullptr;
  unsigned glGeneration = 0;
  MeshProgram meshProgs[kVariantCount];
  SkyProgram skyProg;
  QuadProgram quadProg;
  QuadProgram onePageProg, plainProg;  // made on the first overlay draw that can use them
  bool onePageFailed = false, plainFailed = false;
  ShadowProgram shadowProg;
  // Brings a scene drawn smaller than the window up to it: one textured triangle over the window.
  GLuint scaleProg = 0;
  GLint scaleRatio = -1;
  GLuint emptyVao = 0;
  GLuint instanceVbo = 0;
  GLsizeiptr instanceCapacity = 0;
  GLuint quadVao = 0, quadVbo = 0;
  GLsizeiptr quadCapacity = 0;
  GLuint shadowVao = 0, shadowCornerVbo = 0, shadowVbo = 0;
  GLsizeiptr shadowCapacity = 0;
  GLuint whiteTexture = 0;

  // Off-screen target for scenes rendered below the window's size.
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  WindowSize sceneSize;
  WindowSize present;  // the window's drawable size at the last frame
  // The window has its own depth (and stencil): same-size scenes are drawn straight into it.
  bool windowHasDepth = false, windowHasStencil = false;
  bool direct = false;  // the last frame went straight into the window
  // A copy of every presented frame, only while frames are kept (screenshots, tests).
  bool keepFrames = false;
  GLuint captureFbo = 0, captureColor = 0;
  WindowSize captureSize;
  GLint maxSize = 4096;

  RenderCounters counters;
  RenderCounters countedAtLastFrame;
  // Occlusion queries counting each pass's samples: two sets, one for the frame being drawn and
  // one for the frame before, read a frame late so the count never waits on the GPU.
  static constexpr int kPassCount = 5;  // opaque, shadows, sky, blended, overlays
  bool countSamples = false, countingThisFrame = false;
  GLuint queries[2][kPassCount] = {};
  bool queriesPending[2] = {};
  PassSamples pendingPixels[2];
  int querySet = 0;
  PassSamples passSamples;  // the last frame whose counts came back
  void beginPass(int pass);
  void endPass();
  void readSamples(int set);
  void destroyQueries();
  // Presents held for the loop to show the frame on its deadline.
  bool holdPresents = false, presentPending = false;
  double presentedAt = -1;
  GpuMemory memory, peakMemory;

  // Warm-ups: what they keep resident, and the shader states built for each
  // target (0: the window, 1: the off-screen target).
  bool warming = false, warmDrew = false;
  bool drawingDirect = false;                        // the last frame or warm-up drew into the window
  bool passStencil = true;                           // the target the passes under way draw into has a stencil
  GLuint warmFbo = 0, warmColor = 0, warmDepth = 0;  // see ensureWarmTarget
  bool warmTargetFailed = false;
  double shaderBudget = -1;
  uint32_t pinGeneration = 0;
  std::array<std::array<bool, kWarmCount>, 2> warmed{};
  Mesh warmMesh;
  Texture warmTexture;
  std::shared_ptr<Material> warmSky = Material::gradientSky(Color::white(), Color::white(), Color::white(), "Warm");

  std::unordered_map<uint64_t, GpuMesh> meshes;
  std::unordered_map<uint64_t, GpuTexture> textures;
  std::unordered_map<uint64_t, GpuTarget> targets;
  uint64_t frame = 0;
  const Texture* textureTarget = nullptr;  // between beginTextureFrame and endTextureFrame
  Color textureClear;

  // Sticky state.
  Mat4 view, projection, viewProj;
  Vec3 eye;
  RenderSettings settings;
  DirectionalLight light;
  bool lightOn = true;

  // Per-frame recording.
  bool inFrame = false;
  bool sky = false;
  bool warnedOutsideFrame = false;
  WindowSize target;
  std::vector<MaterialState> materials;
  std::unordered_map<const Material*, uint32_t> materialIndex;
  std::vector<MeshDraw> opaque, blendedMeshes;
  std::vector<QuadDraw> quadDraws;
  std::vector<float> quadVerts;
  std::vector<Instance> instances;
  std::vector<uint32_t> order, orderScratch;
  std::vector<OpaqueRun> runScratch;
  std::vector<float> reachScratch;  // per opaque draw: how far it reaches round the eye, or -1
  std::vector<BlendedEntry> entries;
  std::vector<FlatVertex> scratch;
  std::vector<ShadowBlob> shadows;
  std::vector<ShadowInstance> shadowInstances;
  FrameStats stats, building;

  ~Impl();
  bool init();
  void swap();
  // Whether a draw call may be recorded now (between beginFrame and endFrame).
  bool recording(const char* what);
  void clearRecording();

  // renderer_shaders.cpp
  GLuint build(const char* vs, const char* fs, const char* what);
  bool initPrograms();
  MeshProgram* meshProgram(int variant);
  bool overlayProgram(QuadProgram& p, bool& failed, const char* fs);
  bool plainProgram();
  bool onePageProgram();

  // renderer_resources.cpp
  void initBuffers();
  static void release(GpuMesh& m);
  static void release(GpuTarget& t);
  GpuTarget* ensureTarget(const Texture& tex);
  void destroyScene();
  void destroyCapture();
  bool ensureScene(WindowSize s);
  bool ensureCapture(WindowSize s);
  GpuMesh* ensureMesh(const Mesh& mesh);
  void uploadTexture(GpuTexture& g, const Texture& tex, bool wantMips);
  GLuint ensureTexture(const Texture* tex, const GpuTexture** gpu = nullptr);
  void countMemory();
  void uploadStreams();
  bool pinned(uint32_t pin) const;
  void evict();

  // renderer_scene.cpp
  uint32_t internMaterial(const Material& m);
  int meshVariant(const MaterialState& s) const;
  bool applyMaterial(const MaterialState& s, bool hasUv);
  void setInstances(GpuMesh& m, size_t first);
  void drawInstanced(GpuMesh& m, size_t first, size_t count);
  void frustumPlanes(float planes[6][4]) const;
  void cull(std::vector<MeshDraw>& draws, const float planes[6][4]);
  void plan();
  void orderRunsFrontToBack();
  void drawOpaque();
  void scaleSceneToWindow(GLuint sceneTexture, WindowSize scene, WindowSize window);
  bool drawsSky() const;
  bool viewCoveredByABox() const;
  void drawSkyPass();
  void drawBlended();
  void setFogRange(GLint loc) const;
  bool targetHasStencil() const;
  void drawScenePasses();

  // renderer_shadows.cpp
  void planShadows();
  Color shadowTint() const;
  void drawShadows();

  // renderer_overlay.cpp
  void bindQuadPages(const QuadDraw& q);
  void drawQuadDraw(const QuadDraw& q, const Mat4& projView, QuadProgram* prog = nullptr);
  void drawOverlays();
  void recordQuads(const QuadList& quads, const Texture& page0, const Texture& page1, const Mat4& model,
                   bool worldSpace);
  void recordOverlay(std::span<const OverlayVertex> vertices, const Texture* page0, const Texture* page1,
                     const ScissorRect* scissor);

  // renderer_warmup.cpp
  void warmUp(GLuint fbo, bool scaleLinear);
  bool ensureWarmTarget();
  void destroyWarmTarget();
  void warmState(int i, GLuint fbo, bool intoWindow, bool scaleLinear);
};

}  // namespace ax
