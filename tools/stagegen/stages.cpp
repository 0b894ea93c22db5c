#include "tools/stagegen/stages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <vector>

#include "game/core/Layers.h"
#include "tools/stagegen/props.h"

namespace stagegen {

namespace {

using ax::Vec3;

constexpr float kRunway = 10;       // from the runner to the first token
constexpr float kFinishGap = 6;     // from the last token to the finish line
constexpr float kTrackStart = -14;  // the track begins behind the runner, under the camera
constexpr float kPlazaLength = 18;  // past the finish line, where the house is built
constexpr float kPlazaWidth = 9;
constexpr float kTop = 0.5f;  // the track's surface; below 0 the runner has fallen
// The water stands just under the road: a runner who leaves it is in the water at once and
// sinks a little way before the fall check (height below 0) catches him; the splash effect
// rings out at this height over where he was caught.
constexpr float kWaterTop = 0.3f;
constexpr float kBlockWidth = 1;  // the widest board of a wall
constexpr float kSpotMiddle = 4;  // the characters of an open stretch stand around its middle
// Where the track forks into two prongs ("lr"), they stand at most kProngWidth wide and
// kForkGap apart, and a fence stands in the water down the middle: a runner flicked off one
// prong towards the other meets it and goes into the water beside it, with room to fall on
// either side (more than the widest runner). However hard the flick, he cannot be carried
// through it in one physics step (his body is swept against what he passes, props.cpp), and it
// begins a little way into the fork, where a runner who came straight down the middle is clear
// of the road's end and falls in front of it.
constexpr float kForkGap = 3.0f;
constexpr float kProngWidth = 1.3f;
constexpr float kFenceLead = 1.1f;
constexpr float kFenceThick = 1.2f;

// Half widths for the straight-run count and the placement checks.
constexpr float kRunnerHalf = 0.375f;
constexpr float kTreeHalf = 0.45f;  // the biggest tree's trunk
constexpr float kRockHalf = 0.45f;
constexpr float kRowGap = 1.6f;  // between characters standing in a row in one lane
// How far from his line a character still gets the runner who never steers: a small monster
// that sees him rushes him; a big monster strikes him at least once.
constexpr float kSmallMonsterReach = 2.75f;
constexpr float kBigMonsterReach = 3.0f;

struct Interval {
  float a, b;
  bool operator==(const Interval&) const = default;
};
using Shape = std::vector<Interval>;

struct Bridge {
  float z0, z1;
  Shape xs;
};
struct Item {
  char kind;  // 'T' tree, 'X' rock
  float x, z;
};
struct Wall {
  float z, gapX;
};
struct Character {
  char kind;  // 'm' small monster, 'M' big monster, 'b' bystander
  float x, dz;
};
struct Spot {
  float z;  // where the open stretch begins
  std::vector<Character> cast;
};

struct Plan {
  std::vector<Item> items;
  std::vector<Wall> walls;
  std::vector<Bridge> bridges;
  std::vector<Spot> spots;
  float end = kRunway;
};

float laneX(char lane, float width) { return lane == 'l' ? -width / 3 : (lane == 'r' ? width / 3 : 0); }

// A lane's middle at z: on a fork, the middle of its prong.
float laneAt(const Plan& plan, char lane, float z, float width) {
  if (!plan.bridges.empty() && lane != 'c') {
    const Bridge& b = plan.bridges.back();
    if (z >= b.z0 && z < b.z1 && b.xs.size() == 2) {
      const Interval& prong = lane == 'l' ? b.xs[0] : b.xs[1];
      return (prong.a + prong.b) / 2;
    }
  }
  return laneX(lane, width);
}

bool lanes(const std::string& s, size_t& i, std::string& out) {
  while (i < s.size() && (s[i] == 'l' || s[i] == 'c' || s[i] == 'r')) out += s[i++];
  return !out.empty();
}

bool parse(const StageLayout& L, Plan& plan, std::string& error) {
  std::istringstream in(L.plan);
  std::string tok;
  float z = kRunway;
  while (in >> tok) {
    size_t i = 1;
    std::string ls;
    auto bad = [&](const char* why) {
      error = "token '" + tok + "': " + why;
      return false;
    };
    switch (tok[0]) {
      case 'T':
      case 'X':
        if (!lanes(tok, i, ls) || i != tok.size()) return bad("expected lanes (l, c, r)");
        for (char c : ls) plan.items.push_back({tok[0], laneAt(plan, c, z, L.width), z});
        z += 7 * L.spacing;
        break;
      case 'W':
        if (!lanes(tok, i, ls) || ls.size() != 1 || i != tok.size()) return bad("expected one lane");
        plan.walls.push_back({z, laneX(ls[0], L.width)});
        z += 9 * L.spacing;
        break;
      case 'B': {
        if (!lanes(tok, i, ls) || i == tok.size()) return bad("expected lanes and a length");
        float len = std::strtof(tok.c_str() + i, nullptr) * L.spacing;
        if (!(len > 0)) return bad("expected a length above 0");
        Shape xs;
        const float lane = L.width / 3;
        for (char c : std::string("lcr")) {
          if (ls.find(c) == std::string::npos) continue;
          float x = laneX(c, L.width);
          if (!xs.empty() && std::fabs(xs.back().b - (x - lane / 2)) < 1e-4f) xs.back().b = x + lane / 2;
          else xs.push_back({x - lane / 2, x + lane / 2});
        }
        if (xs.size() == 2) {
          float prong = std::min(kProngWidth, xs[0].b - xs[0].a);
          xs[0] = {-kForkGap / 2 - prong, -kForkGap / 2};
          xs[1] = {kForkGap / 2, kForkGap / 2 + prong};
        }
        if (!plan.bridges.empty() && plan.bridges.back().z1 > z) return bad("bridges overlap");
        plan.bridges.push_back({z, z + len, xs});
        break;
      }
      case '.': {
        // Who stands in which lane, in the order written; a lane's characters then stand in a
        // row along the track, centred on the middle of the stretch.
        std::vector<std::pair<char, char>> cast;
        while (i < tok.size()) {
          char who = tok[i++];
          if (who != 'm' && who != 'M' && who != 'b' && who != 'x') return bad("expected m, M, b or x after the dot");
          std::string at;
          if (!lanes(tok, i, at)) return bad("expected lanes after the character");
          for (char c : at) cast.push_back({who, c});
        }
        Spot spot{z, {}};
        for (char lane : std::string("lcr")) {
          int n = 0, k = 0;
          for (auto& [who, c] : cast) n += c == lane;
          if (n > 4) return bad("more than four in a row");
          for (auto& [who, c] : cast) {
            if (c != lane) continue;
            float dz = (static_cast<float>(k++) - (n - 1) / 2.0f) * kRowGap;
            // A rock on the stretch is one of the track's obstacles, standing in the row.
            float x = laneAt(plan, lane, z + kSpotMiddle + dz, L.width);
            if (who == 'x') plan.items.push_back({'X', x, z + kSpotMiddle + dz});
            else spot.cast.push_back({who, x, dz});
          }
        }
        plan.spots.push_back(std::move(spot));
        z += 8;
        break;
      }
      case '_':
        if (tok.size() != 1) return bad("expected a lone '_'");
        z += 4 * L.spacing;
        break;
      default:
        return bad("unknown token");
    }
  }
  plan.end = z;
  return true;
}

Shape fullWidth(const StageLayout& L) { return {{-L.width / 2, L.width / 2}}; }

// The track across at a distance z.
Shape shapeAt(const StageLayout& L, const Plan& p, float z) {
  for (const Bridge& b : p.bridges)
    if (z >= b.z0 && z < b.z1) return b.xs;
  return fullWidth(L);
}

bool onTrack(const Shape& s, float x, float half) {
  return std::any_of(s.begin(), s.end(),
                     [&](const Interval& i) { return x - half >= i.a - 1e-4f && x + half <= i.b + 1e-4f; });
}

// A tiny generator of its own, so the scenery of a stage depends on nothing but its number.
struct Dice {
  uint32_t s;
  float next() {
    s = s * 1664525u + 1013904223u;
    return static_cast<float>(s >> 8) / 16777216.0f;
  }
};

Json instance(const std::string& tpl, const std::string& name, Vec3 pos, Vec3 rot = {}, Vec3 scale = {1, 1, 1}) {
  Json n = node(name, pos, rot, scale);
  n["template"] = tpl;
  return n;
}

Json trackPiece(int index, const Interval& x, float z0, float z1) {
  float w = x.b - x.a, l = z1 - z0;
  Json n = node("Track_" + std::to_string(index), {(x.a + x.b) / 2, 0, (z0 + z1) / 2});
  addComponent(n, {{"type", "BoxCollider"}, {"size", vec(w, 1, l)}});
  // The road's slab only: below it the water stands (its top where the slab's bottom is), so
  // nothing under the slab could ever be seen, and nothing is drawn there.
  addChild(n, shape("Top", BOX, mat("Road"), {0, 0.4f, 0}, {w, 0.2f, l}));
  addChild(n, shape("CurbL", BOX, mat("Curb"), {-w / 2 + 0.06f, 0.51f, 0}, {0.12f, 0.02f, l}));
  addChild(n, shape("CurbR", BOX, mat("Curb"), {w / 2 - 0.06f, 0.51f, 0}, {0.12f, 0.02f, l}));
  return n;
}

Json finishLine(const StageLayout& L, float z) {
  Json f = node("Finish", {0, 0, z});
  f["tag"] = "Finish";
  addComponent(
      f, {{"type", "BoxCollider"}, {"center", vec(0, 2, 0)}, {"size", vec(L.width + 2, 4, 0.6)}, {"isTrigger", true}});
  int n = std::max(2, static_cast<int>(std::lround(L.width / 0.5f)));
  float sq = L.width / static_cast<float>(n);
  Json checks = node("Checker");
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < n; ++i) {
      float x = -L.width / 2 + sq * (static_cast<float>(i) + 0.5f);
      addChild(checks, shape("Square_" + std::to_string(row) + "_" + std::to_string(i), BOX,
                             mat((i + row) % 2 ? "White" : "Black"), {x, kTop + 0.01f, row ? 0.25f : -0.25f},
                             {sq, 0.02f, 0.5f}));
    }
  addChild(f, std::move(checks));
  // A low gate: from the runner standing at the line, the camera sees the house behind it
  // over the banner, not through it.
  float post = L.width / 2 + 0.35f;
  addChild(f, shape("PostL", CYLINDER, mat("White"), {-post, 1.5f, 0.4f}, {0.3f, 2.0f, 0.3f}));
  addChild(f, shape("PostR", CYLINDER, mat("White"), {post, 1.5f, 0.4f}, {0.3f, 2.0f, 0.3f}));
  addChild(f, shape("Banner", BOX, mat("FinishRed"), {0, 2.25f, 0.4f}, {2 * post + 0.3f, 0.44f, 0.15f}));
  Json label = node("Label", {0, 2.25f, 0.31f});
  addComponent(label, {{"type", "TextLabel"},
                       {"text", "<b>FINISH</b>"},
                       {"fontSize", 64},
                       {"color", "#FFFFFF"},
                       {"worldScale", num(0.006)}});
  addChild(f, std::move(label));
  return f;
}

Json scenery(const StageLayout& L, float finishZ) {
  Json d = node("Scenery");
  float mid = (kTrackStart + finishZ + kPlazaLength) / 2, len = finishZ + kPlazaLength - kTrackStart;
  // The stage of a level is lit by that level's band (five levels each), and a level past the
  // last layout takes the number of the stage drawn for it: the water matches the time of day.
  static const char* const kWaters[] = {"WaterMorning", "Water", "WaterDusk", "WaterNight"};
  const char* water = kWaters[((L.number - 1) / 5) % 4];
  addChild(d, shape("Water", BOX, mat(water), {0, kWaterTop - 0.1f, mid}, {160, 0.2f, len + 160}));
  Dice dice{static_cast<uint32_t>(L.number) * 7919u + 17u};
  int k = 0;
  for (float z = 2; z < finishZ + 14; z += 16, ++k) {
    float side = k % 2 ? 1.0f : -1.0f;
    float x = side * (std::max(L.width, kPlazaWidth) / 2 + 3.4f + 1.6f * dice.next());
    Json island = node("Island_" + std::to_string(k + 1), {x, kWaterTop + 0.25f, z + 4 * dice.next()});
    // The grass stands out of the water; what holds it up would lie wholly under the water's
    // top, hidden, so there is none.
    addChild(island, shape("Grass", BOX, mat("Grass"), {0, -0.25f, 0}, {3.2f, 0.3f, 3.2f}));
    int pines = 1 + (dice.next() > 0.55f ? 1 : 0);
    for (int i = 0; i < pines; ++i) {
      float s = 0.3f + 0.2f * dice.next();
      Vec3 at{i ? 0.8f : -0.4f * side, -0.1f, i ? -0.7f : 0.3f};
      addChild(island, instance(PINE, "Pine_" + std::to_string(i + 1), at, {0, 360 * dice.next(), 0}, {s, s, s}));
    }
    addChild(d, std::move(island));
  }
  return d;
}

// How a runner who never steers fares: he stays at x = 0 and meets what stands there.
void straightRun(const Plan& p, const std::vector<std::pair<float, Interval>>& spans, StageSummary& s) {
  struct Event {
    float z;
    int wood;  // gained or lost
    bool fall;
  };
  std::vector<Event> ev;
  for (const Item& it : p.items) {
    float half = it.kind == 'T' ? kTreeHalf : kRockHalf;
    if (std::fabs(it.x) < kRunnerHalf + half) ev.push_back({it.z, it.kind == 'T' ? 5 : -3, false});
  }
  // A wall costs him once, whichever of its stretches he runs into.
  float lastWall = -1;
  for (const auto& [z, x] : spans)
    if (x.a < kRunnerHalf && x.b > -kRunnerHalf && z != lastWall) ev.push_back({z, -3, false}), lastWall = z;
  for (const Bridge& b : p.bridges)
    if (!onTrack(b.xs, 0, 0)) ev.push_back({b.z0 + 1, 0, true});
  for (const Spot& sp : p.spots)
    for (const Character& c : sp.cast) {
      float z = sp.z + kSpotMiddle + c.dz;
      if (c.kind == 'm' && std::fabs(c.x) < kSmallMonsterReach) ev.push_back({z, -5, false});
      if (c.kind == 'M' && std::fabs(c.x) < kBigMonsterReach) ev.push_back({z, -10, false});
    }
  std::stable_sort(ev.begin(), ev.end(), [](const Event& a, const Event& b) { return a.z < b.z; });
  int wood = 0;
  char where[64];
  for (const Event& e : ev) {
    if (e.fall) {
      std::snprintf(where, sizeof where, "falls at z %.0f", e.z);
      s.straightWood = wood, s.straightEnd = where;
      return;
    }
    wood += e.wood;
    if (e.wood < 0 && wood <= 0) {
      std::snprintf(where, sizeof where, "runs out of wood at z %.0f", e.z);
      s.straightWood = wood, s.straightEnd = where;
      return;
    }
  }
  s.straightWood = wood;
  s.straightEnd = "finish";
}

}  // namespace

bool buildStage(const StageLayout& L, Json& doc, StageSummary& s, std::string& error) {
  Plan p;
  if (!parse(L, p, error)) return false;
  const float finishZ = p.end + kFinishGap;
  for (const Bridge& b : p.bridges)
    if (b.z1 > finishZ - kFinishGap + 2) return error = "a bridge runs into the finish", false;

  // Everything must stand on the track.
  for (const Item& it : p.items)
    if (!onTrack(shapeAt(L, p, it.z), it.x, it.kind == 'T' ? kTreeHalf : kRockHalf)) {
      error = std::string(it.kind == 'T' ? "a tree" : "a rock") + " at z " + std::to_string(int(it.z)) +
              " stands off the track";
      return false;
    }
  for (const Spot& sp : p.spots)
    for (const Character& c : sp.cast) {
      float half = c.kind == 'M' ? BIG_MONSTER_REACH : (c.kind == 'm' ? SMALL_MONSTER_REACH : BYSTANDER_REACH);
      float z = sp.z + kSpotMiddle + c.dz;
      if (!onTrack(shapeAt(L, p, z), c.x, half) || !onTrack(shapeAt(L, p, z - half), c.x, half) ||
          !onTrack(shapeAt(L, p, z + half), c.x, half)) {
        error = "a character at z " + std::to_string(int(z)) + " stands off the track";
        return false;
      }
    }
  for (const Wall& w : p.walls)
    if (shapeAt(L, p, w.z) != fullWidth(L) || shapeAt(L, p, w.z - 0.3f) != fullWidth(L) ||
        shapeAt(L, p, w.z + 0.3f) != fullWidth(L)) {
      error = "a wall at z " + std::to_string(int(w.z)) + " stands on a bridge";
      return false;
    }

  Json root = node("Stage" + std::to_string(L.number));
  addComponent(root, {{"type", "LevelController"}});
  // The runner comes first; the finish line is the root's last child.
  addChild(root, instance(RUNNER, "Runner", {0, kTop, 0}));

  // The track: one piece per stretch of constant shape and strip.
  std::vector<float> cuts = {kTrackStart, finishZ, finishZ + kPlazaLength};
  for (const Bridge& b : p.bridges) cuts.insert(cuts.end(), {b.z0, b.z1});
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  struct Stretch {
    float z0, z1;
    Shape shape;
  };
  std::vector<Stretch> stretches;
  const float plaza = std::max(L.width, kPlazaWidth) / 2;
  for (size_t i = 0; i + 1 < cuts.size(); ++i) {
    float z0 = cuts[i], z1 = cuts[i + 1];
    Shape sh = z0 >= finishZ ? Shape{{-plaza, plaza}} : shapeAt(L, p, (z0 + z1) / 2);
    if (!stretches.empty() && stretches.back().shape == sh && z0 != finishZ) stretches.back().z1 = z1;
    else stretches.push_back({z0, z1, sh});
  }
  Json track = node("Track");
  int pieces = 0;
  for (const Stretch& st : stretches)
    for (const Interval& x : st.shape) addChild(track, trackPiece(++pieces, x, st.z0, st.z1));
  addChild(root, std::move(track));

  Json trees = node("Trees"), obstacles = node("Obstacles");
  for (const Item& it : p.items) {
    if (it.kind == 'T') addChild(trees, instance(TREE, "Tree_" + std::to_string(++s.trees), {it.x, kTop, it.z}));
    else addChild(obstacles, instance(ROCK_PROP, "Rock_" + std::to_string(++s.rocks), {it.x, kTop, it.z}));
  }
  // A wall is one obstacle: a collider per stretch beside the opening, boards for the look.
  std::vector<std::pair<float, Interval>> spans;
  for (const Wall& w : p.walls) {
    ++s.walls;
    Json wall = node("Wall_" + std::to_string(s.walls), {0, kTop, w.z});
    wall["tag"] = Layers::OBSTACLE_TAG;
    wall["layer"] = Layers::OBSTACLE;
    float ga = std::max(-L.width / 2, w.gapX - L.gap / 2), gb = std::min(L.width / 2, w.gapX + L.gap / 2);
    int b = 0;
    for (Interval span : {Interval{-L.width / 2, ga}, Interval{gb, L.width / 2}}) {
      float len = span.b - span.a;
      if (len < 0.05f) continue;
      spans.push_back({w.z, span});
      addComponent(
          wall,
          {{"type", "BoxCollider"}, {"center", vec((span.a + span.b) / 2, 0.4f, 0)}, {"size", vec(len, 1, 0.4f)}});
      int n = static_cast<int>(std::ceil(len / kBlockWidth - 1e-4f));
      float bw = len / static_cast<float>(n);
      for (int k = 0; k < n; ++k) {
        float x = span.a + bw * (static_cast<float>(k) + 0.5f);
        addChild(wall, instance(BARRIER, "Board_" + std::to_string(++b), {x, 0, 0}, {}, {bw, 1, 1}));
      }
    }
    addComponent(wall, {{"type", "BarrierWall"}});
    // Burst where the runner breaks through: red and white splinters, and a puff of road dust.
    Json chips = node("Splinters", {0, 0.55f, 0});
    addComponent(chips, {{"type", "ParticleSystem"},
                         {"playOnAwake", false},
                         {"burstCount", 18},
                         {"lifetime", Json::array({num(0.5), num(0.9)})},
                         {"startSpeed", Json::array({3, 6})},
                         {"shape", 1},
                         {"radius", num(0.3)},
                         {"gravity", 14},
                         {"drag", num(0.4)},
                         {"startSize", Json::array({num(0.07), num(0.14)})},
                         {"endSize", num(0.5)},
                         {"palette", Json::array({"#E5483B", "#FFFFFF", "#B8342A"})},
                         {"spin", Json::array({200, 600})},
                         {"look", 0},
                         {"lit", true},
                         {"worldSpace", true}});
    addChild(wall, std::move(chips));
    Json dust = node("Dust", {0, 0.15f, 0});
    addComponent(dust, {{"type", "ParticleSystem"},
                        {"playOnAwake", false},
                        {"burstCount", 8},
                        {"lifetime", Json::array({num(0.5), num(0.8)})},
                        {"startSpeed", Json::array({num(0.8), num(1.8)})},
                        {"shape", 3},
                        {"radius", num(0.4)},
                        {"gravity", num(-0.6)},
                        {"drag", num(2.5)},
                        {"startSize", Json::array({num(0.25), num(0.4)})},
                        {"endSize", num(2.2)},
                        {"startColor", "#F3E6C8C8"},
                        {"endColor", "#F3E6C800"},
                        {"look", 0},
                        {"worldSpace", true}});
    addChild(wall, std::move(dust));
    addChild(obstacles, std::move(wall));
  }
  addChild(root, std::move(trees));
  addChild(root, std::move(obstacles));

  // A pier fence down the water between the two prongs of each fork.
  Json fences = node("Fences");
  int forks = 0;
  for (const Bridge& b : p.bridges) {
    if (b.xs.size() != 2) continue;
    float x = (b.xs[0].b + b.xs[1].a) / 2, z0 = b.z0 + kFenceLead, z1 = b.z1 - 0.3f, len = z1 - z0;
    Json fence = node("Fence_" + std::to_string(++forks), {x, 0, (z0 + z1) / 2});
    // From under the water to over his head: he cannot pass it, under it or ride up over it.
    // Its head leans out over the water towards him, so a runner who comes straight down the
    // middle and meets it is pushed down into the water, not held up against a flat face.
    const float lean = 30, bowDepth = 1.0f, bowHeight = 3.6f, bowMiddle = 1.0f;
    const float sn = std::sin(lean * ax::kDeg2Rad), cs = std::cos(lean * ax::kDeg2Rad);
    // The leaning face meets head height (2.2 over the fall line) at the fence's start.
    float upAlong = (2.2f + 0.5f * bowDepth * sn - bowMiddle) / cs;
    float bowZ = -len / 2 + upAlong * sn + 0.5f * bowDepth * cs;
    float footZ = bowZ - 0.5f * bowDepth * cs + ((0.5f + 0.5f * bowDepth * sn - bowMiddle) / cs) * -sn;
    float bodyStart = -len / 2 + (footZ + len / 2) + 0.1f;
    Json bow = node("Bow", {0, bowMiddle, bowZ}, {-lean, 0, 0});
    addComponent(bow, {{"type", "BoxCollider"}, {"size", vec(kFenceThick, bowHeight, bowDepth)}});
    addChild(fence, std::move(bow));
    float bodyLen = len / 2 - bodyStart;
    addComponent(fence, {{"type", "BoxCollider"},
                         {"center", vec(0, 0.8f, bodyStart + bodyLen / 2)},
                         {"size", vec(kFenceThick, 3.6f, bodyLen)}});
    // Two rows of pilings with their rails, as wide as the fence stands.
    int posts = std::max(2, static_cast<int>(std::lround(len / 1.4f)) + 1);
    for (float side : {-1.0f, 1.0f}) {
      std::string row = side < 0 ? "L" : "R";
      float px = side * (kFenceThick / 2 - 0.1f);
      for (int i = 0; i < posts; ++i) {
        float pz = -len / 2 + len * static_cast<float>(i) / static_cast<float>(posts - 1);
        addChild(fence, shape("Post" + row + "_" + std::to_string(i + 1), CYLINDER, mat("Bark"), {px, 0.45f, pz},
                              {0.18f, 0.9f, 0.18f}));
      }
      addChild(fence, shape("Rail" + row + "Top", BOX, mat("Plank"), {px, 0.82f, 0}, {0.1f, 0.08f, len}));
      addChild(fence, shape("Rail" + row + "Low", BOX, mat("Plank"), {px, 0.58f, 0}, {0.1f, 0.08f, len}));
    }
    addChild(fences, std::move(fence));
  }
  addChild(root, std::move(fences));
  addChild(root, scenery(L, finishZ));

  // The characters along the track, on the open stretches; they face the oncoming runner.
  Json characters = node("Characters");
  Dice looks{static_cast<uint32_t>(L.number) * 104729u + 3u};
  for (const Spot& sp : p.spots) {
    Json spot = node("Spot_" + std::to_string(++s.openSpots), {0, kTop, sp.z + kSpotMiddle});
    for (const Character& c : sp.cast) {
      if (c.kind == 'm') {
        addChild(spot, instance(SMALL_MONSTER, "SmallMonster_" + std::to_string(++s.smallMonsters), {c.x, 0, c.dz},
                                {0, 180, 0}));
      } else if (c.kind == 'M') {
        addChild(spot,
                 instance(BIG_MONSTER, "BigMonster_" + std::to_string(++s.bigMonsters), {c.x, 0, c.dz}, {0, 180, 0}));
      } else {
        // A crowd, not a drill: each in a look of its own, a little out of line.
        int look = 1 + (L.number + s.bystanders) % BYSTANDER_LOOKS;
        Vec3 at{c.x + 0.4f * (looks.next() - 0.5f), 0, c.dz + 0.6f * (looks.next() - 0.5f)};
        addChild(spot, instance(bystander(look), "Bystander_" + std::to_string(++s.bystanders), at,
                                {0, 180 + 50 * (looks.next() - 0.5f), 0}));
      }
    }
    addChild(characters, std::move(spot));
  }
  addChild(root, std::move(characters));

  addChild(root, finishLine(L, finishZ));

  s.finishZ = finishZ;
  s.bridges = static_cast<int>(p.bridges.size());
  straightRun(p, spans, s);
  doc = templateDoc(std::move(root));
  return true;
}

}  // namespace stagegen
