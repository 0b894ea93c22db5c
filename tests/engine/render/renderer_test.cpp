// Screenshot tests: a small fixed scene rendered on the offscreen driver, read
// back and compared against colours worked out on the CPU from the same
// camera, light and fog.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <tuple>

#include "engine/core/log.h"
#include "tests/engine/render/render_fixture.h"

namespace ax {
namespace {

using test::colorNear;

constexpr Color kFog{0.9f, 0.55f, 0.25f};
constexpr Color kSkyTop{0.1f, 0.3f, 0.9f};
constexpr Color kSkyHorizon{0.75f, 0.85f, 0.95f};
constexpr Color kSkyBottom{0.3f, 0.3f, 0.3f};
constexpr Color kGround{0.5f, 0.6f, 0.5f};
constexpr Color kRed{0.9f, 0.15f, 0.1f};
constexpr Color kAmbient{0.4f, 0.4f, 0.45f};

Color mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, 1}; }

// The fixed scene: a long ground plane running away from the camera, a red
// box where the camera looks, fog and a gradient sky.
struct Scene {
  RenderSettings settings;
  DirectionalLight light;
  CameraView camera;
  Vec3 boxCenter{0, 1, 12.7f};
  float boxSize = 2;
  Mesh plane = Mesh::plane(20, 2000, 1);
  Mesh box = Mesh::box({2, 2, 2});
  std::shared_ptr<Material> ground = Material::lit(kGround);
  std::shared_ptr<Material> red = Material::lit(kRed);

  Scene() {
    settings.ambientLight = kAmbient;
    settings.fog = true;
    settings.fogColor = kFog;
    settings.fogStart = 20;
    settings.fogEnd = 120;
    settings.skybox = Material::gradientSky(kSkyTop, kSkyHorizon, kSkyBottom);
    settings.background = Color(1, 0, 1);  // shows through only if the sky is missing
    light.direction = normalize(Vec3{-0.3f, -1.0f, 0.45f});
    light.color = Color::white();
    light.intensity = 0.75f;
    camera.position = {0, 5, -10};
    camera.rotation = Quat::lookRotation(boxCenter - camera.position);
    camera.fieldOfView = 60;
  }

  void render(Renderer& r, int width, int height) const {
    r.beginFrame(width, height);
    r.setRenderSettings(settings);
    r.setLight(light);
    r.setCamera(camera);
    r.drawSky();
    r.drawMesh(plane, *ground, Mat4::trs({0, 0, 990}, {}, Vec3::one()));
    r.drawMesh(box, *red, Mat4::trs(boxCenter, {}, Vec3::one()));
    r.endFrame();
  }

  // World direction of the ray through a point given as fractions of the
  // picture from its top-left corner.
  Vec3 ray(float fx, float fy, float aspect) const {
    float ty = std::tan(camera.fieldOfView * 0.5f * kDeg2Rad), tx = ty * aspect;
    Vec3 local{(2 * fx - 1) * tx, (1 - 2 * fy) * ty, 1};
    return normalize(camera.rotation * local);
  }

  Color sky(Vec3 dir) const {
    float h = dir.y;
    float e = settings.skybox->skyExponent;
    return h >= 0 ? lerp(kSkyHorizon, kSkyTop, std::pow(h, e)) : lerp(kSkyHorizon, kSkyBottom, std::pow(-h, e));
  }

  Color lit(Color albedo, Vec3 normal) const {
    float d = std::max(dot(normal, -light.direction), 0.0f) * light.intensity;
    return mul(albedo, Color(kAmbient.r + d, kAmbient.g + d, kAmbient.b + d));
  }

  Color fogged(Color c, float distance) const {
    float f = clamp01((settings.fogEnd - distance) / (settings.fogEnd - settings.fogStart));
    return lerp(kFog, c, f);
  }

  // Distance along a ray to the ground (y = 0), or -1 when it misses.
  float groundHit(Vec3 dir) const { return dir.y < 0 ? -camera.position.y / dir.y : -1; }
};

class RendererTest : public test::RenderFixture {
 protected:
  float aspect() const { return renderer->aspect(); }
  Scene scene;
};

// Pixel fractions at pixel centres of a W x H picture.
float fracX(int x, int w) { return (float(x) + 0.5f) / float(w); }
float fracY(int y, int h) { return (float(y) + 0.5f) / float(h); }

TEST_F(RendererTest, FixedSceneShowsSkyFogAndTheBoxInTheirPlaces) {
  scene.render(*renderer, 0, 0);
  Image img = renderer->readPixels();
  ASSERT_EQ(img.width, 540);
  ASSERT_EQ(img.height, 960);
  const int W = img.width, H = img.height;

  // Sky along the top row, left, centre and right: the gradient of the ray's height.
  for (int x : {5, W / 2, W - 6}) {
    SCOPED_TRACE("sky x=" + std::to_string(x));
    Color expected = scene.sky(scene.ray(fracX(x, W), fracY(3, H), aspect()));
    EXPECT_TRUE(colorNear(img.pixel(x, 3), expected, 3));
  }
  // The sky really is a gradient: bluer at the top than near the horizon.
  EXPECT_GT(img.pixel(W / 2, 3).b - img.pixel(W / 2, 3).r, img.pixel(W / 2, 250).b - img.pixel(W / 2, 250).r);

  // Far end of the plane: the first row below the horizon whose ground lies
  // between 300 and 800 units away (inside the far clip) is pure fog colour.
  int fogRow = -1;
  for (int y = 0; y < H && fogRow < 0; ++y) {
    float t = scene.groundHit(scene.ray(0.5f, fracY(y, H), aspect()));
    if (t > 300 && t < 800) fogRow = y;
  }
  ASSERT_GE(fogRow, 0);
  EXPECT_TRUE(colorNear(img.pixel(W / 2, fogRow), kFog, 2)) << "row " << fogRow;

  // Ground near the bottom: lit from above and partly fogged by its distance.
  {
    Vec3 d = scene.ray(0.5f, fracY(H - 10, H), aspect());
    float t = scene.groundHit(d);
    ASSERT_GT(t, 0);
    Color expected = scene.fogged(scene.lit(kGround, Vec3::up()), t);
    EXPECT_TRUE(colorNear(img.pixel(W / 2, H - 10), expected, 3));
  }

  // The box in the middle: its face towards the camera, lit and barely fogged.
  {
    Vec3 d = scene.ray(fracX(W / 2, W), fracY(H / 2, H), aspect());
    float front = scene.boxCenter.z - scene.boxSize / 2;
    float t = (front - scene.camera.position.z) / d.z;
    Vec3 hit = scene.camera.position + d * t;
    ASSERT_LT(std::fabs(hit.y - scene.boxCenter.y), 1.0f) << "the centre ray must hit the front face";
    Color expected = scene.fogged(scene.lit(kRed, Vec3{0, 0, -1}), t);
    EXPECT_TRUE(colorNear(img.pixel(W / 2, H / 2), expected, 3));
  }
}

// Number of pixels along a row whose green level lies strictly between two
// surfaces' levels: how blurred the edge between them is.
int blurredPixels(const Image& img, int y, int x0, int x1, float low, float high) {
  int n = 0;
  float margin = (high - low) * 0.15f;
  for (int x = x0; x <= x1; ++x) {
    float g = img.pixel(x, y).g;
    if (g > low + margin && g < high - margin) ++n;
  }
  return n;
}

TEST_F(RendererTest, HalfResolutionShowsTheSamePictureScaledUp) {
  scene.render(*renderer, 0, 0);
  Image full = renderer->readPixels();
  EXPECT_EQ(renderer->renderSize(), (WindowSize{540, 960}));

  scene.render(*renderer, 270, 480);
  EXPECT_EQ(renderer->renderSize(), (WindowSize{270, 480}));
  Image half = renderer->readPixels();
  // The window keeps its size: the small picture is scaled to it.
  ASSERT_EQ(half.width, full.width);
  ASSERT_EQ(half.height, full.height);
  EXPECT_EQ(window->size(), (WindowSize{540, 960}));

  // Same picture: sky, fog band, ground and box sampled on a grid away from edges.
  const float points[][2] = {{0.5f, 0.01f},  {0.1f, 0.05f}, {0.9f, 0.2f}, {0.5f, 0.5f},
                             {0.45f, 0.52f}, {0.5f, 0.95f}, {0.2f, 0.9f}, {0.8f, 0.75f}};
  for (const auto& p : points) {
    SCOPED_TRACE("at " + std::to_string(p[0]) + ", " + std::to_string(p[1]));
    EXPECT_TRUE(colorNear(half.sample(p[0], p[1]), full.sample(p[0], p[1]), 4));
  }

  // ...but drawn with half the pixels, each shown as a 2 x 2 block: the box's side edge stays hard
  // (no blend of the two surfaces) and steps two pixels at a time.
  const int y = full.height / 2;
  float boxGreen = full.pixel(full.width / 2, y).g;
  float groundGreen = full.pixel(40, y).g;
  ASSERT_GT(groundGreen, boxGreen + 0.2f);
  EXPECT_EQ(blurredPixels(full, y, 40, full.width / 2, boxGreen, groundGreen), 0);
  EXPECT_EQ(blurredPixels(half, y, 40, half.width / 2, boxGreen, groundGreen), 0);
  int splitBlocks = 0, fullSplitBlocks = 0;
  for (int by = 0; by + 1 < half.height; by += 2)
    for (int bx = 0; bx + 1 < half.width; bx += 2) {
      auto split = [&](const Image& img) {
        Color c = img.pixel(bx, by);
        return !colorNear(img.pixel(bx + 1, by), c, 0) || !colorNear(img.pixel(bx, by + 1), c, 0) ||
               !colorNear(img.pixel(bx + 1, by + 1), c, 0);
      };
      splitBlocks += split(half);
      fullSplitBlocks += split(full);
    }
  EXPECT_EQ(splitBlocks, 0) << "a scene pixel spread over its block unchanged";
  EXPECT_GT(fullSplitBlocks, 20) << "the full-size picture has edges inside blocks";
}

TEST_F(RendererTest, OnlyAScaledSceneOrAKeptFrameCostsAWindowSizedCopy) {
  struct Case {
    const char* what;
    int width, height;
    bool keep;
    bool direct;
    int copies;
  };
  const Case cases[] = {{"window size", 0, 0, false, true, 0},
                        {"window size, kept", 540, 960, true, true, 1},
                        {"half size", 270, 480, false, false, 1},
                        {"half size, kept", 270, 480, true, false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renderer->keepPresentedFrames(c.keep);
    scene.render(*renderer, c.width, c.height);
    EXPECT_EQ(renderer->drewDirect(), c.direct);
    EXPECT_EQ(renderer->lastFrameStats().windowCopies, c.copies);
    EXPECT_EQ(renderer->lastFrameStats().meshesDrawn, 2);
  }
  // Nothing kept, nothing to read back: an empty picture and one warning, not a stale frame.
  renderer->keepPresentedFrames(false);
  LogCapture capture;
  Image none = renderer->readPixels();
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(capture.contains(LogLevel::Warning, "keepPresentedFrames"));
}

TEST_F(RendererTest, WithoutASkyboxTheFrameIsClearedToTheBackground) {
  scene.settings.skybox = nullptr;
  scene.settings.background = Color(0.2f, 0.8f, 0.4f);
  scene.render(*renderer, 0, 0);
  Image img = renderer->readPixels();
  EXPECT_TRUE(colorNear(img.pixel(img.width / 2, 3), scene.settings.background, 1));
}

TEST_F(RendererTest, ASkyLeavesNothingOfTheFrameBefore) {
  // A magenta frame, then one with the sky and a box: the sky's frame skips the colour clear.
  RenderSettings magenta = scene.settings;
  magenta.skybox = nullptr;
  magenta.background = Color(1, 0, 1);
  renderer->beginFrame();
  renderer->setRenderSettings(magenta);
  renderer->endFrame();
  for (int size : {1, 2}) {
    SCOPED_TRACE(size == 1 ? "at the window's size" : "at half size");
    scene.render(*renderer, 540 / size, 960 / size);
    Image img = renderer->readPixels();
    for (int y = 0; y < img.height; y += 16)
      for (int x = 0; x < img.width; x += 16) {
        Color c = img.pixel(x, y);
        ASSERT_FALSE(c.r > 0.8f && c.b > 0.8f && c.g < 0.3f) << "magenta left at " << x << ", " << y;
      }
  }
}

TEST_F(RendererTest, TheSkyIsSkippedOnlyWhereOneBoxFillsTheView) {
  Mesh box = Mesh::box(), sphere = Mesh::sphere(0.5f, 24, 16), open = Mesh::box();
  std::vector<uint32_t> lidless(box.triangles().begin(), box.triangles().end() - 6);  // one face gone
  open.setTriangles(lidless);
  auto sea = Material::lit(Color(0.1f, 0.4f, 0.8f));
  struct Case {
    const char* what;
    const Mesh* mesh;
    Vec3 eye;
    float pitch;  // degrees down
    bool skyDrawn;
  };
  // A sea 400 wide and 1 deep with its top at y = 0, seen from 12 above.
  const Case cases[] = {{"looking down on it", &box, {0, 12, 0}, 42, false},
                        {"looking at the horizon", &box, {0, 12, 0}, 0, true},
                        {"looking down from inside it", &box, {0, -0.5f, 0}, 42, true},
                        {"a sphere as large", &sphere, {0, 12, 0}, 42, true},
                        {"a box without its lid", &open, {0, 12, 0}, 42, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A magenta frame first: whatever the next frame leaves unpainted would show it.
    RenderSettings magenta = scene.settings;
    magenta.skybox = nullptr;
    renderer->beginFrame();
    renderer->setRenderSettings(magenta);
    renderer->endFrame();
    CameraView cam;
    cam.position = c.eye;
    cam.rotation = Quat::euler(c.pitch, 0, 0);
    renderer->beginFrame();
    renderer->setRenderSettings(scene.settings);
    renderer->setLight(scene.light);
    renderer->setCamera(cam);
    renderer->drawSky();
    renderer->drawMesh(*c.mesh, *sea, Mat4::trs({0, -0.5f, 0}, {}, {400, 1, 400}));
    renderer->endFrame();
    EXPECT_EQ(renderer->lastFrameStats().skyDrawn, c.skyDrawn);
    Image img = renderer->readPixels();
    for (int y = 0; y < img.height; y += 24)
      for (int x = 0; x < img.width; x += 24) {
        Color p = img.pixel(x, y);
        ASSERT_FALSE(p.r > 0.8f && p.b > 0.8f && p.g < 0.3f) << "magenta left at " << x << ", " << y;
      }
  }
}

TEST_F(RendererTest, SharedMeshesAreDrawnInBatchesAndOffScreenOnesCulled) {
  Mesh box = Mesh::box();
  // Three colours of one look share a draw; a textured material needs its own.
  auto a = Material::lit(Color(1, 0, 0)), b = Material::lit(Color(0, 1, 0)), c = Material::lit(Color(0, 0, 1));
  auto textured = Material::lit(Color::white());
  textured->texture = Texture::solid(4, 4, Color(1, 1, 0));
  std::shared_ptr<Material> mats[] = {a, b, c};

  renderer->beginFrame();
  renderer->setCamera(scene.camera);
  for (int i = 0; i < 90; ++i)
    renderer->drawMesh(box, *mats[i % 3], Mat4::trs({float(i % 9) - 4, 0.5f, 10.0f + float(i / 9)}, {}, Vec3::one()));
  for (int i = 0; i < 10; ++i) renderer->drawMesh(box, *textured, Mat4::trs({float(i) - 5, 3, 20}, {}, Vec3::one()));
  for (int i = 0; i < 25; ++i)  // behind the camera
    renderer->drawMesh(box, *a, Mat4::trs({0, 0, -30.0f - float(i)}, {}, Vec3::one()));
  renderer->endFrame();

  const FrameStats& s = renderer->lastFrameStats();
  EXPECT_EQ(s.drawCalls, 2);
  EXPECT_EQ(s.meshesDrawn, 100);
  EXPECT_EQ(s.culled, 25);

  // Each instance kept its own colour: the nearest row shows red, green and blue.
  Image img = renderer->readPixels();
  Mat4 vp = Mat4::perspective(60, aspect(), 0.3f, 1000) * viewMatrix(scene.camera.position, scene.camera.rotation);
  int row = int((1 - vp.transformPoint({0, 0.5f, 9.5f}).y) / 2 * float(img.height));
  int seen[3] = {0, 0, 0};
  for (int x = 0; x < img.width; ++x) {
    Color p = img.pixel(x, row);
    if (p.r > 0.4f && p.g < 0.2f && p.b < 0.2f) ++seen[0];
    if (p.g > 0.4f && p.r < 0.2f && p.b < 0.2f) ++seen[1];
    if (p.b > 0.4f && p.r < 0.2f && p.g < 0.2f) ++seen[2];
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
}

// A camera straight above the origin looking down, +z towards the top of the picture.
CameraView topDown() {
  CameraView c;
  c.position = {0, 10, 0};
  c.rotation = Quat::euler(90, 0, 0);
  c.fieldOfView = 60;
  return c;
}

TEST_F(RendererTest, MeshesBuiltAtRunTimeAreUploadedAgainWhenChanged) {
  // A view-cone fan on the ground, rebuilt the way a character's eyes rebuild it.
  auto buildFan = [](Mesh& m, float halfAngle) {
    std::vector<Vec3> v{{0, 0, 0}};
    const int steps = 16;
    for (int k = 0; k <= steps; ++k) {
      float a = (-halfAngle + 2 * halfAngle * float(k) / float(steps)) * kDeg2Rad;
      v.push_back(Vec3{std::sin(a), 0, std::cos(a)} * 4.0f);
    }
    std::vector<uint32_t> t;
    for (uint32_t k = 0; k + 2 < v.size(); ++k) t.insert(t.end(), {0, k + 1, k + 2});
    m.clear();
    m.setVertices(v);
    m.setTriangles(t);
    m.recalculateNormals();
  };
  Mesh fan;
  buildFan(fan, 10);
  auto yellow = Material::unlit(Color(1, 1, 0));
  RenderSettings plain;
  plain.fog = false;
  plain.background = Color::black();
  auto frame = [&] {
    renderer->beginFrame();
    renderer->setRenderSettings(plain);
    renderer->setCamera(topDown());
    renderer->drawMesh(fan, *yellow, Mat4::identity());
    renderer->endFrame();
    return renderer->readPixels();
  };
  // A point 3 units ahead and 2 to the right: outside a 10 degree fan, inside a 60 degree one.
  auto probe = [&](const Image& img) {
    Mat4 vp = Mat4::perspective(60, aspect(), 0.3f, 1000) * viewMatrix(topDown().position, topDown().rotation);
    Vec3 ndc = vp.transformPoint({2, 0, 3});
    return img.sample((ndc.x + 1) / 2, (1 - ndc.y) / 2);
  };

  Image narrow = frame();
  EXPECT_EQ(renderer->lastFrameStats().uploads, 1);
  // Seen from above the fan's front faces up: it is drawn, centre ray hits it.
  EXPECT_TRUE(colorNear(narrow.sample(0.5f, 0.45f), Color(1, 1, 0), 1));
  EXPECT_TRUE(colorNear(probe(narrow), Color::black(), 1));

  frame();
  EXPECT_EQ(renderer->lastFrameStats().uploads, 0) << "an unchanged mesh is not sent again";

  buildFan(fan, 60);
  Image wide = frame();
  EXPECT_EQ(renderer->lastFrameStats().uploads, 1);
  EXPECT_TRUE(colorNear(probe(wide), Color(1, 1, 0), 1));

  // Emptied (as outside play): nothing drawn, nothing crashes.
  fan.clear();
  Image none = frame();
  EXPECT_TRUE(colorNear(none.sample(0.5f, 0.45f), Color::black(), 1));
}

TEST_F(RendererTest, FacesAreLitByTheirPlaneWhateverTheScaleOrMirroring) {
  RenderSettings plain;
  plain.fog = false;
  plain.background = Color::black();
  plain.ambientLight = Color(0.2f, 0.2f, 0.2f);
  DirectionalLight sun;
  sun.direction = normalize(Vec3{0, -1, 1});  // from above and behind the camera
  sun.intensity = 0.6f;
  Mesh box = Mesh::box();
  auto white = Material::lit(Color::white());
  CameraView cam;
  cam.position = {0, 0, -10};
  // Front face (normal -z) and top face (normal +y) each see the sun at 45 degrees.
  const float lit = 0.2f + 0.6f * std::sqrt(0.5f);
  struct Case {
    const char* what;
    Vec3 scale;
  };
  const Case cases[] = {{"unit", {2, 2, 2}}, {"squashed", {4, 1.5f, 0.5f}}, {"mirrored", {-2, 2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renderer->beginFrame();
    renderer->setRenderSettings(plain);
    renderer->setLight(sun);
    renderer->setCamera(cam);
    renderer->drawMesh(box, *white, Mat4::trs({}, {}, c.scale));
    renderer->endFrame();
    EXPECT_TRUE(colorNear(renderer->readPixels().sample(0.5f, 0.5f), Color(lit, lit, lit), 2));
  }
}

// From inside a box only the inner sides of its faces face the camera: a one-sided material
// shows none of them, a double-sided one lights each inner side as a face of its own, turned
// the other way (the far wall's inner side faces the sun behind the camera).
TEST_F(RendererTest, TheInnerSidesOfADoubleSidedBoxAreLitAsFacesOfTheirOwn) {
  RenderSettings plain;
  plain.fog = false;
  plain.background = Color::black();
  plain.ambientLight = Color(0.2f, 0.2f, 0.2f);
  DirectionalLight sun;
  sun.direction = normalize(Vec3{0, -1, 1});
  sun.intensity = 0.6f;
  Mesh box = Mesh::box();
  CameraView cam;
  cam.position = {0, 0, 0};
  const float lit = 0.2f + 0.6f * std::sqrt(0.5f);
  struct Case {
    const char* what;
    bool doubleSided, transparent, textured;
    float expected;
  };
  const Case cases[] = {
      {"one-sided", false, false, false, 0.0f},
      {"double-sided", true, false, false, lit},
      {"double-sided, textured", true, false, true, lit},
      {"double-sided, blended", true, true, false, lit},
  };
  auto white = Texture::solid(2, 2, Color::white());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto m = Material::lit(Color::white());
    m->doubleSided = c.doubleSided;
    m->transparent = c.transparent;
    if (c.textured) m->texture = white;
    renderer->beginFrame();
    renderer->setRenderSettings(plain);
    renderer->setLight(sun);
    renderer->setCamera(cam);
    renderer->drawMesh(box, *m, Mat4::trs({}, {}, Vec3{20, 20, 20}));
    renderer->endFrame();
    EXPECT_TRUE(colorNear(renderer->readPixels().sample(0.5f, 0.5f), Color(c.expected, c.expected, c.expected), 2));
  }
}

// One program draws fogged and unfogged materials: each keeps its own, in either order.
TEST_F(RendererTest, AMaterialOutOfTheFogStaysClearBesideOneInIt) {
  RenderSettings foggy;
  foggy.background = Color::black();
  foggy.fog = true;
  foggy.fogColor = Color(0, 0, 1);
  foggy.fogStart = 1;
  foggy.fogEnd = 2;
  CameraView cam;
  cam.position = {0, 0, -10};
  Mesh box = Mesh::box();
  auto clear = Material::unlit(Color(1, 0, 0));
  clear->fog = false;
  auto fogged = Material::unlit(Color(1, 0, 0));
  for (bool clearFirst : {true, false}) {
    SCOPED_TRACE(clearFirst ? "the clear one drawn first" : "the fogged one drawn first");
    renderer->beginFrame();
    renderer->setRenderSettings(foggy);
    renderer->setCamera(cam);
    const Mat4 left = Mat4::trs({-2, 0, 0}, {}, Vec3{2, 2, 2}), right = Mat4::trs({2, 0, 0}, {}, Vec3{2, 2, 2});
    if (clearFirst) renderer->drawMesh(box, *clear, left);
    renderer->drawMesh(box, *fogged, right);
    if (!clearFirst) renderer->drawMesh(box, *clear, left);
    renderer->endFrame();
    Image frame = renderer->readPixels();
    const float lx = 0.5f - 2.0f / (10.0f * std::tan(cam.fieldOfView * 0.5f * kDeg2Rad) * aspect()) * 0.5f;
    EXPECT_TRUE(colorNear(frame.sample(lx, 0.5f), Color(1, 0, 0), 2)) << "out of the fog: its own red";
    EXPECT_TRUE(colorNear(frame.sample(1 - lx, 0.5f), Color(0, 0, 1), 2)) << "past the fog's end: all fog";
  }
}

TEST_F(RendererTest, TransparentSurfacesBlendOverOpaqueOnesWhateverTheCallOrder) {
  RenderSettings plain;
  plain.fog = false;
  plain.background = Color::black();
  Mesh quad = Mesh::plane(2, 2, 1);
  auto red = Material::unlit(Color(1, 0, 0));
  auto glass = Material::unlit(Color(0, 0, 1, 0.5f));
  ASSERT_TRUE(glass->transparent);
  renderer->beginFrame();
  renderer->setRenderSettings(plain);
  renderer->setCamera(topDown());
  renderer->drawMesh(quad, *glass, Mat4::trs({0, 2, 0}, {}, Vec3::one()));  // nearer, submitted first
  renderer->drawMesh(quad, *red, Mat4::identity());
  renderer->endFrame();
  Image img = renderer->readPixels();
  EXPECT_TRUE(colorNear(img.sample(0.5f, 0.5f), Color(0.5f, 0, 0.5f), 2));
}

TEST_F(RendererTest, OutlineLookIsSeeThroughWithBrightEdges) {
  RenderSettings plain;
  plain.fog = false;
  plain.background = Color::black();
  Mesh box = Mesh::box({4, 4, 4});
  auto ghost = Material::outline(Color(0.5f, 0.8f, 1.0f, 0.2f), Color(1, 1, 1, 1));
  CameraView cam;
  cam.position = {0, 0, -12};
  cam.fieldOfView = 60;
  renderer->beginFrame();
  renderer->setRenderSettings(plain);
  renderer->setLight(DirectionalLight{});
  renderer->setCamera(cam);
  renderer->drawMesh(box, *ghost, Mat4::identity());
  renderer->endFrame();
  Image img = renderer->readPixels();

  auto luminance = [](Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
  Mat4 vp = Mat4::perspective(60, aspect(), 0.3f, 1000) * viewMatrix(cam.position, cam.rotation);
  Vec3 edge = vp.transformPoint({-1.995f, 0, -2});  // just inside the near face's left border
  Color onEdge = img.sample((edge.x + 1) / 2, (1 - edge.y) / 2);
  Color centre = img.sample(0.5f, 0.5f);
  EXPECT_LT(luminance(centre), 0.45f) << "the middle of a face lets the background through";
  EXPECT_GT(centre.b, 0.05f) << "but it is tinted";
  EXPECT_GT(luminance(onEdge), 0.7f);
}

TEST_F(RendererTest, ScreenQuadsUseWindowPixelsFromTheBottomLeftAtAnyRenderSize) {
  Texture white = *Texture::solid(2, 2, Color::white());
  QuadList quads{{Vec2(10, 10), Vec2(60, 40), Vec2(0, 0), Vec2(1, 1), Color(0, 1, 0), QuadPage::FontAtlas},
                 {Vec2(100, 10), Vec2(120, 40), Vec2(0, 0), Vec2(1, 1), Color(0, 0, 1), QuadPage::SpriteSheet}};
  RenderSettings plain;
  plain.background = Color::black();
  for (int scaleDown : {1, 4}) {
    SCOPED_TRACE("render size 1/" + std::to_string(scaleDown));
    renderer->beginFrame(540 / scaleDown, 960 / scaleDown);
    renderer->setRenderSettings(plain);
    renderer->drawQuads(quads, white, white, Mat4::identity(), false);
    renderer->endFrame();
    Image img = renderer->readPixels();
    auto at = [&](int x, int yFromBottom) { return img.pixel(x, img.height - 1 - yFromBottom); };
    // Drawn at window resolution over the scaled scene: edges are exact.
    EXPECT_TRUE(colorNear(at(10, 10), Color(0, 1, 0), 1));
    EXPECT_TRUE(colorNear(at(59, 39), Color(0, 1, 0), 1));
    EXPECT_TRUE(colorNear(at(9, 10), Color::black(), 1));
    EXPECT_TRUE(colorNear(at(60, 39), Color::black(), 1));
    EXPECT_TRUE(colorNear(at(10, 40), Color::black(), 1));
    EXPECT_TRUE(colorNear(at(110, 20), Color(0, 0, 1), 1));
    EXPECT_EQ(renderer->lastFrameStats().quadsDrawn, 2);
  }
}

TEST_F(RendererTest, QuadsSampleTheirOwnPageWithTopDownUvs) {
  // Page 0: top half red, bottom half green. Page 1: all blue.
  std::vector<uint8_t> px;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) px.insert(px.end(), {uint8_t(y < 2 ? 255 : 0), uint8_t(y < 2 ? 0 : 255), 0, 255});
  Texture page0(4, 4, px);
  page0.smooth = false;
  Texture page1 = *Texture::solid(1, 1, Color(0, 0, 1));
  QuadList quads{
      {Vec2(0, 0), Vec2(40, 40), Vec2(0, 0), Vec2(1, 0.5f), Color::white(), QuadPage::FontAtlas},  // top half
      {Vec2(50, 0), Vec2(90, 40), Vec2(0, 0.5f), Vec2(1, 1), Color::white(), QuadPage::FontAtlas},
      {Vec2(100, 0), Vec2(140, 40), Vec2(0, 0), Vec2(1, 1), Color(1, 1, 1, 0.5f), QuadPage::SpriteSheet}};
  RenderSettings plain;
  plain.background = Color::black();
  renderer->beginFrame();
  renderer->setRenderSettings(plain);
  renderer->drawQuads(quads, page0, page1, Mat4::identity(), false);
  renderer->endFrame();
  Image img = renderer->readPixels();
  auto at = [&](int x, int yFromBottom) { return img.pixel(x, img.height - 1 - yFromBottom); };
  EXPECT_TRUE(colorNear(at(20, 20), Color(1, 0, 0), 1));
  EXPECT_TRUE(colorNear(at(70, 20), Color(0, 1, 0), 1));
  EXPECT_TRUE(colorNear(at(120, 20), Color(0, 0, 0.5f), 2)) << "the quad colour's alpha blends";
}

TEST_F(RendererTest, ASmoothTextureShrunkOnScreenShowsTheMeanOfItsPixels) {
  // Black and white one-pixel checks: sampled from the first level alone, a quad far smaller than
  // the texture would show one or the other; its mip levels give the grey between.
  auto checks = [](int side) {
    std::vector<uint8_t> px;
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        uint8_t v = (x + y) % 2 ? 255 : 0;
        px.insert(px.end(), {v, v, v, 255});
      }
    return px;
  };
  Texture smooth(64, 64, checks(64));
  Texture turnedSmooth(64, 64, checks(64));
  turnedSmooth.smooth = false;
  Texture white = *Texture::solid(1, 1, Color::white());
  RenderSettings plain;
  plain.background = Color::black();
  auto draw = [&](const Texture& page) {
    renderer->beginFrame();
    renderer->setRenderSettings(plain);
    QuadList quads{{Vec2(0, 0), Vec2(4, 4), Vec2(0, 0), Vec2(1, 1), Color::white(), QuadPage::FontAtlas}};
    renderer->drawQuads(quads, page, white, Mat4::identity(), false);
    renderer->endFrame();
    Image img = renderer->readPixels();
    return img.pixel(2, img.height - 1 - 2);
  };
  EXPECT_TRUE(colorNear(draw(smooth), Color(0.5f, 0.5f, 0.5f), 8)) << "a smooth texture";
  Color hard = draw(turnedSmooth);
  EXPECT_TRUE(colorNear(hard, Color::black(), 1) || colorNear(hard, Color::white(), 1)) << "hard pixels";
  turnedSmooth.smooth = true;
  EXPECT_TRUE(colorNear(draw(turnedSmooth), Color(0.5f, 0.5f, 0.5f), 8)) << "a hard texture made smooth";
}

// A one-byte texture is drawn as white with that alpha under the quad's colour; rows edited in
// place show in the next frame; a texture that grew keeps the coordinates it was given (it counts
// its coordinate size across, not what it holds), as a font atlas does.
TEST_F(RendererTest, CoverageTexturesTintEditsShowAndGrownOnesKeepTheirCoordinates) {
  Texture mask(8, 8, std::vector<uint8_t>(64, 0), TextureFormat::Coverage8);
  mask.smooth = false;
  mask.setCoordinateSize(16, 16);  // it holds the top-left quarter of its coordinates
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) mask.editRows(y, 1)[x] = 255;  // its top half covered
  Texture white = *Texture::solid(1, 1, Color::white());
  RenderSettings plain;
  plain.background = Color::black();
  // The quad shows the mask's coordinates 0..0.5: all it holds.
  auto draw = [&] {
    QuadList quads{{Vec2(0, 0), Vec2(40, 40), Vec2(0, 0), Vec2(0.5f, 0.5f), Color(1, 0.5f, 0), QuadPage::FontAtlas}};
    renderer->beginFrame();
    renderer->setRenderSettings(plain);
    renderer->drawQuads(quads, mask, white, Mat4::identity(), false);
    renderer->endFrame();
    Image img = renderer->readPixels();
    return std::pair{img.pixel(20, img.height - 1 - 30), img.pixel(20, img.height - 1 - 10)};  // top, bottom
  };
  auto [top, bottom] = draw();
  EXPECT_TRUE(colorNear(top, Color(1, 0.5f, 0), 2)) << "covered: the quad's colour";
  EXPECT_TRUE(colorNear(bottom, Color::black(), 1)) << "uncovered: see-through";
  EXPECT_EQ(renderer->gpuMemory().coverage, 64u) << "one byte a pixel (hard pixels: no smaller copies)";

  // Its bottom half filled in place: sent again, row by row.
  for (int y = 4; y < 8; ++y) std::fill_n(mask.editRows(y, 1), 8, uint8_t(255));
  std::tie(top, bottom) = draw();
  EXPECT_TRUE(colorNear(bottom, Color(1, 0.5f, 0), 2)) << "the edited rows are drawn";
  EXPECT_EQ(renderer->lastFrameStats().uploads, 1);

  // Grown to 16 x 16 with what it held in its top-left corner: the same coordinates, the same picture.
  std::vector<uint8_t> grown(256, 0);
  for (int y = 0; y < 8; ++y) std::fill_n(grown.begin() + y * 16, 8, uint8_t(255));
  mask.setPixels(16, 16, grown);
  std::tie(top, bottom) = draw();
  EXPECT_TRUE(colorNear(top, Color(1, 0.5f, 0), 2));
  EXPECT_TRUE(colorNear(bottom, Color(1, 0.5f, 0), 2)) << "not the empty rows the growth added";
}

// A picture read from a PNG is decoded for its upload and let go once the GPU has it; the
// renderer counts what it holds by kind (an interface picture without mip levels, a smooth
// picture with them), and a texture nobody draws any more leaves the count when it is evicted.
TEST_F(RendererTest, PicturesAreResidentOnceAndCountedByKind) {
  auto ui = Texture::fromPng(encodePng(16, 8, std::vector<uint8_t>(16 * 8 * 4, 200)));
  ui->mipmaps = false;
  auto picture = Texture::fromPng(encodePng(8, 8, std::vector<uint8_t>(8 * 8 * 4, 100)));
  ASSERT_TRUE(ui && picture);
  RenderSettings plain;
  plain.background = Color::black();
  const uint64_t before = renderer->gpuMemory().pictures;
  renderer->beginFrame();
  renderer->setRenderSettings(plain);
  QuadList quads{{Vec2(0, 0), Vec2(4, 4), Vec2(0, 0), Vec2(1, 1), Color::white(), QuadPage::FontAtlas}};
  renderer->drawQuads(quads, *ui, *picture, Mat4::identity(), false);
  renderer->endFrame();
  EXPECT_EQ(ui->decodedBytes(), 0u) << "sent, so let go";
  EXPECT_EQ(picture->decodedBytes(), 0u);
  const GpuMemory& m = renderer->gpuMemory();
  EXPECT_EQ(m.pictures - before, 16u * 8 * 4 + (256 + 64 + 16 + 4))
      << "no levels for one, the whole chain for the other";
  EXPECT_GE(renderer->peakGpuMemory().total(), m.total());
  EXPECT_GT(m.streams, 0u);
  EXPECT_EQ(m.frameTargets, 0u + uint64_t(window->drawableSize().width) * window->drawableSize().height * 4)
      << "the kept frame for read-back, nothing else";
  const std::string text = formatGpuMemory(m, renderer->peakGpuMemory());
  EXPECT_NE(text.find("renderer memory at the end "), std::string::npos) << text;
  EXPECT_NE(text.find("renderer memory at the peak "), std::string::npos) << text;
  // Unused for long enough, they are evicted and counted no more.
  for (int i = 0; i < 400; ++i) {
    renderer->beginFrame();
    renderer->endFrame();
  }
  EXPECT_EQ(renderer->gpuMemory().pictures, before);
}

// The sample counts say how often the opaque pass shades a pixel: a wall filling the view with a
// smaller panel in front of it shades each pixel once whichever is recorded first, and the
// interface's quads are counted in a pass of their own. The counts come a frame late.
TEST_F(RendererTest, SampleCountsShowEachPixelOfTheOpaquePassShadedOnce) {
  Mesh wall = Mesh::box(), panel = Mesh::plane(1, 1, 1);
  auto grey = Material::lit(Color(0.5f, 0.5f, 0.5f)), blue = Material::lit(Color(0.2f, 0.3f, 0.9f));
  CameraView camera;
  camera.position = {0, 0, -10};
  RenderSettings plain;
  plain.background = Color::black();
  const Mat4 wallAt = Mat4::trs({0, 0, 30}, {}, {200, 200, 1});  // fills the view, far
  // The panel faces the camera, nearer, over the middle of the view.
  const Mat4 panelAt = Mat4::trs({0, 0, 0}, Quat::euler(-90, 0, 0), {6, 1, 6});
  Texture white = *Texture::solid(1, 1, Color::white());
  auto frame = [&](bool wallFirst) {
    renderer->beginFrame();
    renderer->setRenderSettings(plain);
    renderer->setCamera(camera);
    if (wallFirst) renderer->drawMesh(wall, *grey, wallAt);
    renderer->drawMesh(panel, *blue, panelAt);
    if (!wallFirst) renderer->drawMesh(wall, *grey, wallAt);
    QuadList quad{{Vec2(0, 0), Vec2(10, 10), Vec2(0, 0), Vec2(1, 1), Color::white(), QuadPage::FontAtlas}};
    renderer->drawQuads(quad, white, white, Mat4::identity(), false);
    renderer->endFrame();
  };
  frame(true);
  EXPECT_EQ(renderer->lastSamples().opaque, 0u) << "nothing is counted until asked";
  renderer->countSamples(true);
  const uint64_t pixels = uint64_t(window->drawableSize().width) * uint64_t(window->drawableSize().height);
  for (bool wallFirst : {true, false}) {
    SCOPED_TRACE(wallFirst ? "the wall recorded first" : "the panel recorded first");
    frame(wallFirst);
    frame(wallFirst);  // the counts of the frame before come back
    const PassSamples& n = renderer->lastSamples();
    EXPECT_EQ(n.scenePixels, pixels);
    EXPECT_EQ(n.windowPixels, pixels);
    EXPECT_NEAR(n.opaqueOverdraw(), 1.0, 0.01) << n.opaque << " samples over " << pixels << " pixels";
    EXPECT_EQ(n.overlays, 100u) << "the 10 x 10 quad";
    EXPECT_EQ(n.sky, 0u);
  }
  // The panel drawn alone covers part of the view: the count is the part it covers.
  renderer->beginFrame();
  renderer->setRenderSettings(plain);
  renderer->setCamera(camera);
  renderer->drawMesh(panel, *blue, panelAt);
  renderer->endFrame();
  renderer->beginFrame();
  renderer->endFrame();
  EXPECT_GT(renderer->lastSamples().opaque, pixels / 20);
  EXPECT_LT(renderer->lastSamples().opaque, pixels / 2);
  renderer->countSamples(false);
}

// The sea and a road laid on it both reach round the eye, so neither is nearer by distance: the
// smaller (the road) goes first and the sea behind it fails the depth test, whichever the game
// recorded first.
TEST_F(RendererTest, ARoadOverTheSeaIsShadedOnceWhereverTheSeaIsRecorded) {
  Mesh box = Mesh::box();
  auto sea = Material::lit(Color(0.2f, 0.6f, 0.7f)), road = Material::lit(Color(0.4f, 0.4f, 0.4f));
  CameraView camera;
  camera.position = {0, 5, 0};
  camera.rotation = Quat::euler(50, 0, 0);
  RenderSettings plain;
  plain.background = Color::black();
  const Mat4 seaAt = Mat4::trs({0, -0.5f, 0}, {}, {400, 1, 400});
  const Mat4 roadAt = Mat4::trs({0, 0.1f, 20}, {}, {1.5f, 0.2f, 80});
  renderer->countSamples(true);
  auto opaqueSamples = [&](bool seaFirst, bool withRoad, bool withSea) {
    for (int i = 0; i < 2; ++i) {  // the counts of the frame before come back
      renderer->beginFrame();
      renderer->setRenderSettings(plain);
      renderer->setCamera(camera);
      if (seaFirst && withSea) renderer->drawMesh(box, *sea, seaAt);
      if (withRoad) renderer->drawMesh(box, *road, roadAt);
      if (!seaFirst && withSea) renderer->drawMesh(box, *sea, seaAt);
      renderer->endFrame();
    }
    return renderer->lastSamples();
  };
  const PassSamples roadAlone = opaqueSamples(false, true, false);
  ASSERT_GT(roadAlone.opaque, roadAlone.scenePixels / 10) << "the road covers a good part of the view";
  ASSERT_LT(roadAlone.opaque, roadAlone.scenePixels * 9 / 10);
  for (bool seaFirst : {true, false}) {
    SCOPED_TRACE(seaFirst ? "the sea recorded first" : "the road recorded first");
    const PassSamples both = opaqueSamples(seaFirst, true, true);
    EXPECT_NEAR(both.opaqueOverdraw(), 1.0, 0.01) << both.opaque << " samples over " << both.scenePixels;
  }
  renderer->countSamples(false);
}

TEST_F(RendererTest, WorldSpaceQuadsAreHiddenBehindNearerGeometry) {
  Texture white = *Texture::solid(1, 1, Color::white());
  QuadList label{{Vec2(-1, -1), Vec2(1, 1), Vec2(0, 0), Vec2(1, 1), Color(1, 1, 0), QuadPage::FontAtlas}};
  RenderSettings plain;
  plain.fog = false;
  plain.background = Color::black();
  Mesh box = Mesh::box();
  auto red = Material::unlit(Color(1, 0, 0));
  CameraView cam;
  cam.position = {0, 0, -10};
  auto frameWithLabelAt = [&](float z) {
    renderer->beginFrame();
    renderer->setRenderSettings(plain);
    renderer->setCamera(cam);
    renderer->drawQuads(label, white, white, Mat4::trs({0, 0, z}, {}, Vec3::one()), true);
    renderer->drawMesh(box, *red, Mat4::identity());
    renderer->endFrame();
    return renderer->readPixels().sample(0.5f, 0.5f);
  };
  EXPECT_TRUE(colorNear(frameWithLabelAt(-3), Color(1, 1, 0), 1)) << "in front of the box";
  EXPECT_TRUE(colorNear(frameWithLabelAt(3), Color(1, 0, 0), 1)) << "behind the box";
}

TEST_F(RendererTest, BadCallsAreRefusedWithALogLineAndNoHarm) {
  Mesh box = Mesh::box();
  auto red = Material::lit(kRed);
  {
    LogCapture capture;
    renderer->drawMesh(box, *red, Mat4::identity());  // no frame begun
    renderer->endFrame();
    EXPECT_EQ(capture.count(LogLevel::Error), 1u);
    EXPECT_EQ(capture.count(LogLevel::Warning), 1u);
  }
  {
    // A mesh whose triangles name vertices it no longer has is skipped, not read past its end.
    Mesh broken = Mesh::box();
    broken.setVertices({{0, 0, 0}});
    LogCapture capture;
    renderer->beginFrame(100000, 50);
    EXPECT_TRUE(capture.contains(LogLevel::Warning, "clamped"));
    renderer->setCamera(scene.camera);
    renderer->drawMesh(broken, *red, Mat4::identity());
    renderer->drawMesh(box, *Material::gradientSky(kSkyTop, kSkyHorizon, kSkyBottom), Mat4::identity());
    renderer->endFrame();
    EXPECT_EQ(renderer->lastFrameStats().meshesDrawn, 0);
  }
  // The renderer still works afterwards.
  scene.render(*renderer, 0, 0);
  EXPECT_EQ(renderer->lastFrameStats().meshesDrawn, 2);
}

// Every look a material can have (32 boxes), with the sky, shadows, both kinds of quads and the
// interface's overlays (textured, plain colour, clipped), in one frame.
void drawEveryLook(Renderer& r, const CameraView& camera) {
  static Mesh box = Mesh::box();
  static Texture white = *Texture::solid(2, 2, Color::white());
  static std::vector<std::shared_ptr<Material>> looks = [] {
    std::vector<std::shared_ptr<Material>> v;
    for (int textured = 0; textured < 2; ++textured)
      for (int fog = 0; fog < 2; ++fog)
        for (int sides = 0; sides < 2; ++sides)
          for (int kind = 0; kind < 4; ++kind) {
            auto m = kind == 0   ? Material::lit(Color(0.8f, 0.5f, 0.2f))
                     : kind == 1 ? Material::unlit(Color(0.2f, 0.5f, 0.8f))
                     : kind == 2 ? Material::unlit(Color(0.2f, 0.8f, 0.2f, 0.5f))
                                 : Material::outline();
            if (textured) m->texture = Texture::solid(4, 4, Color(1, 1, 0));
            m->fog = fog != 0;
            m->doubleSided = sides != 0;
            v.push_back(m);
          }
    return v;
  }();
  RenderSettings fogged;
  fogged.fog = true;
  fogged.skybox = Material::gradientSky(Color(0, 0, 1), Color(1, 1, 1), Color(0.5f, 0.5f, 0.5f));
  r.beginFrame();
  r.setRenderSettings(fogged);
  r.setLight(DirectionalLight{});
  r.setCamera(camera);
  r.drawSky();
  for (size_t i = 0; i < looks.size(); ++i)
    r.drawMesh(box, *looks[i], Mat4::trs({float(i % 8) - 4, 0.5f, 8.0f + float(i / 8)}, {}, Vec3::one()));
  ShadowBlob blob;
  blob.ground = {0, 0, 8};
  r.drawShadow(blob);
  QuadList quad{{Vec2(0, 0), Vec2(10, 10), Vec2(0, 0), Vec2(1, 1), Color::white(), QuadPage::FontAtlas}};
  r.drawQuads(quad, white, white, Mat4::trs({0, 1, 9}, {}, Vec3::one()), true);
  r.drawQuads(quad, white, white, Mat4::identity(), false);
  const OverlayVertex tri[3] = {{{20, 20}, {0, 0}, Color::white(), 0},
                                {{60, 20}, {1, 0}, Color::white(), 0},
                                {{20, 60}, {0, 1}, Color::white(), 0}};
  const ScissorRect clip{0, 0, 40, 40};
  r.drawOverlay(tri, &white, nullptr);
  r.drawOverlay(tri, nullptr, nullptr, &clip);
  r.endFrame();
}

TEST_F(RendererTest, AfterAWarmUpNoFrameBuildsAShader) {
  const uint64_t atStart = renderer->counters().shaderCompiles;
  EXPECT_GE(atStart, 4u) << "the sky, quad, shadow and the common mesh program are built up front";
  EXPECT_FALSE(renderer->shadersReady());

  // A small budget spreads the warm-up over several frames, each building something.
  int warmUps = 0;
  while (!renderer->shadersReady() && warmUps < 100) {
    renderer->beginWarmUp(0, 0, 0.0);
    renderer->endFrame();
    ++warmUps;
  }
  EXPECT_TRUE(renderer->shadersReady());
  EXPECT_GT(warmUps, 10);
  EXPECT_EQ(renderer->counters().shaderCompiles, atStart + 5)
      << "the other three mesh variants (one program draws one side or both, fogged or not) and the interface's "
         "one-texture and plain overlay programs";

  // The first frame after the warm-ups reports what they built; it and the next build nothing.
  uint64_t warmed = renderer->counters().shaderCompiles;
  drawEveryLook(*renderer, scene.camera);
  EXPECT_EQ(renderer->lastFrameStats().shaderCompiles, int(warmed));
  drawEveryLook(*renderer, scene.camera);
  EXPECT_EQ(renderer->lastFrameStats().shaderCompiles, 0);
  EXPECT_EQ(renderer->counters().shaderCompiles, warmed);
  EXPECT_EQ(renderer->lastFrameStats().meshesDrawn, 32);
  EXPECT_EQ(renderer->lastFrameStats().shadowsDrawn, 1);
  EXPECT_EQ(renderer->lastFrameStats().quadsDrawn, 2);

  // Without a warm-up the same frame has to build them itself.
  RendererTest::TearDown();
  RendererTest::SetUp();
  uint64_t before = renderer->counters().shaderCompiles;
  drawEveryLook(*renderer, scene.camera);
  EXPECT_EQ(renderer->counters().shaderCompiles - before, 5u);
}

TEST_F(RendererTest, AWarmUpShowsNothingAndKeepsWhatItSentResident) {
  renderer->beginWarmUp();  // the shaders and their stand-ins, out of the way
  renderer->endFrame();
  RenderSettings plain;
  plain.fog = false;
  plain.background = Color(1, 0, 0);
  renderer->beginFrame();
  renderer->setRenderSettings(plain);
  renderer->endFrame();

  // A green wall in front of the camera, only warmed up: the window still shows red.
  Mesh wall = Mesh::plane(100, 100, 1), idle = Mesh::box();
  auto green = Material::unlit(Color(0, 1, 0));
  green->doubleSided = true;
  renderer->beginWarmUp();
  renderer->setRenderSettings(plain);
  renderer->setCamera(scene.camera);
  renderer->drawMesh(wall, *green,
                     Mat4::trs(scene.camera.position + Vec3{0, 0, 3}, Quat::euler(90, 0, 0), Vec3::one()));
  renderer->endFrame();
  EXPECT_TRUE(colorNear(renderer->readPixels().sample(0.5f, 0.5f), Color(1, 0, 0), 1));
  // Warm-ups that draw nothing (building shaders, a slice a frame) keep it resident too.
  for (int i = 0; i < 3; ++i) {
    renderer->beginWarmUp();
    renderer->endFrame();
  }

  // One mesh drawn in a frame, the wall only warmed up; neither is drawn for a long while.
  renderer->beginFrame();
  renderer->setCamera(scene.camera);
  renderer->drawMesh(idle, *green, Mat4::identity());
  renderer->endFrame();
  EXPECT_EQ(renderer->lastFrameStats().uploads, 2) << "the frame pays for the warm-up's upload and its own";
  for (int i = 0; i < 400; ++i) {
    renderer->beginFrame(8, 8);
    renderer->endFrame();
  }
  auto uploadsToDraw = [&](const Mesh& m) {
    renderer->beginFrame();
    renderer->setCamera(scene.camera);
    renderer->drawMesh(m, *green, Mat4::identity());
    renderer->endFrame();
    return renderer->lastFrameStats().uploads;
  };
  EXPECT_EQ(uploadsToDraw(wall), 0) << "kept since the warm-up";
  EXPECT_EQ(uploadsToDraw(idle), 1) << "freed after it went unused, sent again";
}

TEST_F(RendererTest, AFrameWrittenAsPngReadsBackUnchanged) {
  scene.render(*renderer, 0, 0);
  Image img = renderer->readPixels();
  std::string path = (std::filesystem::temp_directory_path() / "ax_renderer_frame.png").string();
  ASSERT_TRUE(writePng(path, img.width, img.height, img.rgba));
  std::optional<Image> back = readPng(path);
  std::remove(path.c_str());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, img.width);
  EXPECT_EQ(back->height, img.height);
  EXPECT_EQ(back->rgba, img.rgba);
}

}  // namespace
}  // namespace ax
