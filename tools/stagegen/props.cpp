#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/physics_types.h"
#include "game/core/Layers.h"
#include "tools/stagegen/props.h"

namespace stagegen {

namespace {

using ax::Vec3;

struct Paint {
  const char* name;
  uint32_t rgb;
};

// Flat colours, one shared lit material each.
const Paint kPalette[] = {
    {"Road", 0xE8D7B0},
    {"Earth", 0x9C6B43},
    {"Curb", 0xF7F3EA},
    {"Water", 0x4FB3E0},
    // The water of the other times of day (the stages of lighting bands 0, 2 and 3): blue in every
    // light, so it never reads as the islands' grass (the warm morning light greens a pale one).
    {"WaterMorning", 0x198CD9},
    {"WaterDusk", 0x3C7FB4},
    {"WaterNight", 0x24508F},
    {"Grass", 0x6CC24A},
    {"Bark", 0x7A4B2A},
    {"Leaf", 0x3E9B4F},
    {"LeafLight", 0x5DBB63},
    {"Stone", 0x9AA0A6},
    {"StoneDark", 0x6E757C},
    {"BarrierRed", 0xE5483B},
    {"White", 0xFFFFFF},
    {"Metal", 0x8A9199},
    {"Black", 0x222428},
    {"Plank", 0xC8874A},
    {"PlankEnd", 0xE0A96D},
    {"Skin", 0xF2C29B},
    {"Hair", 0x5A3A22},
    {"Shirt", 0x2E9E8F},
    {"Trousers", 0x34405A},
    {"Shoe", 0x3A2A1E},
    {"Leather", 0x6B4A2E},
    {"Steel", 0xC9CED6},
    {"Handle", 0x8B5A2B},
    {"Plaid", 0xC8322B},
    {"PlaidDark", 0x7E1D18},
    {"Fur", 0x7A4E2A},
    {"Helmet", 0x8E959C},
    {"Horn", 0xF1E7D0},
    {"Beard", 0xD9772B},
    {"Suit", 0x2B2D33},
    {"HatBlack", 0x16171A},
    {"Ribbon", 0xC0392B},
    {"Robe", 0x6B2FA0},
    {"Cape", 0xB3122E},
    {"Gold", 0xF2C230},
    {"Wizard", 0x2743A6},
    {"Star", 0xFFD84A},
    {"FinishRed", 0xE53935},
    {"SignBoard", 0x243150},
    // The characters.
    {"Imp", 0x8E3FD6},
    {"ImpBelly", 0xD2A6F5},
    {"ImpDark", 0x55208A},
    {"ImpFoot", 0x3E1466},
    {"ImpMouth", 0x3A0A1E},
    {"Brute", 0x4A5578},
    {"BruteDark", 0x2C3350},
    {"BruteBelly", 0x7F8AA8},
    {"ShirtBlue", 0x2F6FE0},
    {"ShirtPink", 0xE8408A},
    {"ShirtOrange", 0xF07A1E},
    {"ShirtYellow", 0xFFCE2E},
    {"Jeans", 0x3D5A98},
    {"TrousersLilac", 0x6E4FA0},
    {"TrousersGrey", 0x4A4F5A},
    {"Blonde", 0xF3D27A},
    {"HairBlack", 0x1E1B1A},
    {"Ginger", 0xC8642A},
    {"CapRed", 0xD32F2F},
};

void addMaterials(Output& out) {
  for (const Paint& p : kPalette)
    out.add(mat(p.name) + ".json",
            Json{{"kind", "material"}, {"shader", "lit"}, {"color", hex(ax::Color::hex(p.rgb))}});
  // Vertex-coloured meshes (the built houses) carry their colours themselves.
  out.add(mat("VertexColor") + ".json", Json{{"kind", "material"}, {"shader", "lit"}, {"color", "#FFFFFF"}});
  // A house of the collection not yet built, in the collection's preview: its shape in a slate so
  // dark that the colours in its vertices hardly show through.
  out.add(mat("HouseSilhouette") + ".json",
          Json{{"kind", "material"}, {"shader", "lit"}, {"color", "#222B3A"}, {"fog", false}});
  // The ghost of the house still to be built.
  out.add(mat("HouseOutline") + ".json", Json{{"kind", "material"},
                                              {"shader", "outline"},
                                              {"color", "#8CCBFF38"},
                                              {"edgeColor", "#E6F7FFF2"},
                                              {"edgeWidth", 2}});
}

void addMeshes(Output& out) {
  out.add(BOX + ".json", Json{{"kind", "mesh"}, {"primitive", "box"}});
  out.add(CYLINDER + ".json",
          Json{{"kind", "mesh"}, {"primitive", "cylinder"}, {"radius", 0.5}, {"height", 1}, {"segments", 10}});
  out.add(CONE + ".json",
          Json{{"kind", "mesh"}, {"primitive", "cone"}, {"radius", 0.5}, {"height", 1}, {"segments", 10}});
  out.add(SPHERE + ".json",
          Json{{"kind", "mesh"}, {"primitive", "sphere"}, {"radius", 0.5}, {"segments", 12}, {"rings", 8}});
  out.add(ROCK + ".json",
          Json{{"kind", "mesh"}, {"primitive", "sphere"}, {"radius", 0.5}, {"segments", 6}, {"rings", 4}});
}

Json box(const std::string& name, const char* paint, Vec3 pos, Vec3 size, Vec3 rot = {}) {
  return shape(name, BOX, mat(paint), pos, size, rot);
}

// ---------------------------------------------------------------- the runner

// One extra outfit over the base look: a garment over the torso and something on the head.
Json skin(int number, const std::string& title) {
  Json s = node("Skin" + std::to_string(number) + "_" + title);
  s["active"] = false;
  const Vec3 torso{0, 0.24f, 0}, over{0.445f, 0.46f, 0.285f};
  switch (number) {
    case 1:  // lumberjack: plaid shirt, red cap
      addChild(s, box("Shirt", "Plaid", torso, over));
      addChild(s, box("Check1", "PlaidDark", {0, 0.32f, 0}, {0.45f, 0.05f, 0.29f}));
      addChild(s, box("Check2", "PlaidDark", {0, 0.16f, 0}, {0.45f, 0.05f, 0.29f}));
      addChild(s, shape("Cap", CYLINDER, mat("Plaid"), {0, 0.77f, 0}, {0.36f, 0.1f, 0.36f}));
      addChild(s, box("Brim", "Plaid", {0, 0.73f, 0.17f}, {0.3f, 0.03f, 0.16f}));
      break;
    case 2:  // viking: fur vest, horned helmet, beard
      addChild(s, box("Vest", "Fur", torso, over));
      addChild(s, shape("Helmet", SPHERE, mat("Helmet"), {0, 0.7f, 0}, {0.38f, 0.3f, 0.38f}));
      addChild(s, shape("HornL", CONE, mat("Horn"), {-0.21f, 0.8f, 0}, {0.09f, 0.24f, 0.09f}, {0, 0, 40}));
      addChild(s, shape("HornR", CONE, mat("Horn"), {0.21f, 0.8f, 0}, {0.09f, 0.24f, 0.09f}, {0, 0, -40}));
      addChild(s, box("Beard", "Beard", {0, 0.5f, 0.15f}, {0.22f, 0.16f, 0.08f}));
      break;
    case 3:  // gentleman: black suit, top hat with a red band
      addChild(s, box("Suit", "Suit", torso, over));
      addChild(s, box("Tie", "Ribbon", {0, 0.3f, 0.145f}, {0.06f, 0.2f, 0.01f}));
      addChild(s, shape("Brim", CYLINDER, mat("HatBlack"), {0, 0.77f, 0}, {0.42f, 0.03f, 0.42f}));
      addChild(s, shape("Crown", CYLINDER, mat("HatBlack"), {0, 0.92f, 0}, {0.26f, 0.3f, 0.26f}));
      addChild(s, shape("Band", CYLINDER, mat("Ribbon"), {0, 0.81f, 0}, {0.27f, 0.05f, 0.27f}));
      break;
    case 4:  // king: purple robe, red cape, golden crown
      addChild(s, box("Robe", "Robe", torso, over));
      addChild(s, box("Cape", "Cape", {0, 0.16f, -0.16f}, {0.5f, 0.62f, 0.05f}));
      addChild(s, shape("Crown", CYLINDER, mat("Gold"), {0, 0.8f, 0}, {0.3f, 0.1f, 0.3f}));
      for (int i = 0; i < 4; ++i) {
        float x = i == 0 ? 0.12f : (i == 1 ? -0.12f : 0), z = i == 2 ? 0.12f : (i == 3 ? -0.12f : 0);
        addChild(s, shape("Spike" + std::to_string(i + 1), CONE, mat("Gold"), {x, 0.89f, z}, {0.07f, 0.1f, 0.07f}));
      }
      break;
    case 5:  // wizard: blue robe to the knees, tall pointed hat
      addChild(s, box("Robe", "Wizard", torso, over));
      addChild(s, box("Skirt", "Wizard", {0, -0.1f, 0}, {0.46f, 0.3f, 0.3f}));
      addChild(s, shape("Hat", CONE, mat("Wizard"), {0, 1.0f, 0}, {0.42f, 0.5f, 0.42f}));
      addChild(s, shape("HatBand", CYLINDER, mat("Star"), {0, 0.77f, 0}, {0.43f, 0.04f, 0.43f}));
      addChild(s, box("HatStar", "Star", {0, 1.0f, -0.14f}, {0.07f, 0.07f, 0.02f}, {0, 0, 45}));
      break;
  }
  return s;
}

Json arm(const std::string& name, float x, bool axe) {
  Json a = node(name, {x, 0.42f, 0});
  addChild(a, box("Sleeve", "Shirt", {0, -0.1f, 0}, {0.12f, 0.22f, 0.12f}));
  addChild(a, box("Hand", "Skin", {0, -0.3f, 0}, {0.1f, 0.2f, 0.1f}));
  if (axe) {
    Json tool = node("AxeModel", {0, -0.38f, 0.02f});
    addChild(tool, box("Shaft", "Handle", {0, 0, 0.2f}, {0.05f, 0.05f, 0.52f}));
    addChild(tool, box("Head", "Steel", {0, 0.06f, 0.42f}, {0.035f, 0.2f, 0.14f}));
    addChild(a, std::move(tool));
  }
  return a;
}

Json leg(const std::string& name, float x) {
  Json l = node(name, {x, 0.45f, 0});
  addChild(l, box("Leg", "Trousers", {0, -0.2f, 0}, {0.15f, 0.4f, 0.15f}));
  addChild(l, box("Shoe", "Shoe", {0, -0.42f, 0.03f}, {0.16f, 0.06f, 0.22f}));
  return l;
}

const char* const kSkinTitles[] = {"Lumberjack", "Viking", "Gentleman", "King", "Wizard"};

// The paths of the five outfits from the object that carries the model.
Json skinPaths() {
  Json skins = Json::array();
  for (int i = 1; i <= 5; ++i) skins.push_back("Model/Hips/Skin" + std::to_string(i) + "_" + kSkinTitles[i - 1]);
  return skins;
}

// The runner's body: what the animations move, with the five outfits on it.
Json runnerModel() {
  Json model = node("Model");
  Json hips = node("Hips", {0, 0.45f, 0});
  addChild(hips, box("Torso", "Shirt", {0, 0.24f, 0}, {0.42f, 0.44f, 0.26f}));
  addChild(hips, box("Belt", "Leather", {0, 0.03f, 0}, {0.43f, 0.06f, 0.27f}));
  Json head = node("Head", {0, 0.62f, 0});
  addChild(head, shape("Face", SPHERE, mat("Skin"), {}, {0.34f, 0.34f, 0.34f}));
  addChild(head, shape("Hair", SPHERE, mat("Hair"), {0, 0.06f, -0.025f}, {0.36f, 0.26f, 0.34f}));
  addChild(head, box("EyeL", "Black", {-0.06f, 0.02f, 0.16f}, {0.04f, 0.05f, 0.02f}));
  addChild(head, box("EyeR", "Black", {0.06f, 0.02f, 0.16f}, {0.04f, 0.05f, 0.02f}));
  addChild(hips, std::move(head));
  addChild(hips, arm("ArmL", -0.28f, false));
  addChild(hips, arm("ArmR", 0.28f, true));
  for (int i = 1; i <= 5; ++i) addChild(hips, skin(i, kSkinTitles[i - 1]));
  addChild(model, std::move(hips));
  addChild(model, leg("LegL", -0.11f));
  addChild(model, leg("LegR", 0.11f));
  return model;
}

Json runnerTemplate() {
  Json root = node("Runner", {}, {}, {1.5f, 1.5f, 1.5f});
  root["tag"] = Layers::PLAYER_TAG;
  root["layer"] = Layers::PLAYER;
  // A hard flick throws him sideways faster than a fence or a rock is thick in one physics step:
  // his body is swept, so he meets them instead of coming out on the far side.
  addComponent(root, {{"type", "Rigidbody"},
                      {"mass", 1},
                      {"drag", 0},
                      {"continuousCollision", true},
                      {"constraints", static_cast<uint32_t>(ax::RigidbodyConstraints::FreezeRotation)}});
  addComponent(root,
               {{"type", "CapsuleCollider"}, {"center", vec(0, 0.55, 0)}, {"radius", 0.25}, {"height", num(1.15)}});
  addComponent(root, {{"type", "Animator"}, {"controller", "Animations/Runner"}, {"defaultState", "Idle"}});
  // He runs over gaps and may fall off: his shadow lies on the track below him, or nowhere.
  Json feet = groundShadow(0.34f, 0.26f, 1.2f, 0.7f);
  feet["probeDistance"] = 2;
  addComponent(root, std::move(feet));
  addComponent(root, {{"type", "PlayerMovement"},
                      {"speed", 5},
                      {"delay", num(0.6)},
                      // The lose screen waits until he has gone under with the splash (his "Fall").
                      {"fallDelay", num(1.2)},
                      {"dieVFX", "DieVFX"},
                      {"skins", skinPaths()},
                      {"wood", {{"asset", PLANK}}},
                      {"woodParent", "WoodStack"},
                      {"npc", nullptr}});
  addChild(root, runnerModel());

  // Planks sit 0.05 apart in the anchor's space; its scale spreads them to a visible stack.
  addChild(root, node("WoodStack", {0, 0.74f, -0.25f}, {}, {2.5f, 2.5f, 2.5f}));

  // The axe's reach: a trigger swung across the front of the runner during a chop. It is a
  // body of its own (kinematic), so what it touches is told to the axe alone, never to the
  // runner; and it reaches just past his body, so it cuts the tree he stopped at but not the
  // one in the next lane.
  Json axe = node("Axe", {0, 0.5f, 0});
  axe["layer"] = Layers::AXE;
  addComponent(axe, {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}});
  addComponent(axe, {{"type", "CutTree"}, {"parent", "Axe"}});
  addComponent(
      axe, {{"type", "BoxCollider"}, {"center", vec(0, 0, 0.3)}, {"size", vec(0.3, 0.8, 0.4)}, {"isTrigger", true}});
  addChild(root, std::move(axe));

  // Stars circling over the fallen runner's head.
  Json dizzy = node("DieVFX", {0, 0.4f, 0.95f});
  dizzy["active"] = false;
  for (int i = 0; i < 5; ++i) {
    float a = static_cast<float>(i) * 72.0f * ax::kDeg2Rad;
    addChild(dizzy, box("Star" + std::to_string(i + 1), "Star",
                        {0.26f * std::sin(a), 0.05f * float(i % 2), 0.26f * std::cos(a)}, {0.09f, 0.09f, 0.09f},
                        {0, static_cast<float>(i) * 72.0f, 45}));
  }
  addChild(root, std::move(dizzy));
  return root;
}

// ------------------------------------------------------------ the animations

// Every state keys every moving part, so no pose is left over from the state before.
struct Pose {
  std::vector<Key> model, modelRot, hips, hipsRot, armL, armR, legL, legR;
};

Json state(const char* name, double length, bool loop, const Pose& p) {
  Json tracks = Json::array({track("Model", "position", p.model), track("Model", "rotation", p.modelRot),
                             track("Model/Hips", "position", p.hips), track("Model/Hips", "rotation", p.hipsRot),
                             track("Model/Hips/ArmL", "rotation", p.armL), track("Model/Hips/ArmR", "rotation", p.armR),
                             track("Model/LegL", "rotation", p.legL), track("Model/LegR", "rotation", p.legR)});
  return {{"name", name}, {"length", num(length)}, {"loop", loop}, {"tracks", tracks}};
}

Json runnerAnimations() {
  const Vec3 zero{}, hips{0, 0.45f, 0}, axeHeld{-12, 0, 0};
  Pose idle{{{0, zero}},
            {{0, zero}},
            {{0, hips}, {0.6, {0, 0.465f, 0}}, {1.2, hips}},
            {{0, zero}},
            {{0, {0, 0, -3}}, {0.6, {0, 0, -7}}, {1.2, {0, 0, -3}}},
            {{0, axeHeld}, {0.6, {-16, 0, 4}}, {1.2, axeHeld}},
            {{0, zero}},
            {{0, zero}}};
  Pose run{{{0, zero}},
           {{0, {8, 0, 0}}},
           {{0, hips}, {0.125, {0, 0.49f, 0}}, {0.25, hips}, {0.375, {0, 0.49f, 0}}, {0.5, hips}},
           {{0, {0, -6, 0}}, {0.25, {0, 6, 0}}, {0.5, {0, -6, 0}}},
           {{0, {-40, 0, 0}}, {0.25, {40, 0, 0}}, {0.5, {-40, 0, 0}}},
           {{0, {12, 0, 0}}, {0.25, {-35, 0, 0}}, {0.5, {12, 0, 0}}},
           {{0, {38, 0, 0}}, {0.25, {-38, 0, 0}}, {0.5, {38, 0, 0}}},
           {{0, {-38, 0, 0}}, {0.25, {38, 0, 0}}, {0.5, {-38, 0, 0}}}};
  Pose chop{{{0, zero}},
            {{0, zero}, {0.4, {6, 0, 0}}, {0.6, zero}},
            {{0, hips}, {0.4, {0, 0.42f, 0}}, {0.6, hips}},
            {{0, zero}, {0.25, {0, -28, 0}}, {0.4, {0, 22, 0}}, {0.6, zero}},
            {{0, zero}, {0.25, {-60, 0, 0}}, {0.4, {-25, 0, 0}}, {0.6, zero}},
            {{0, axeHeld}, {0.25, {-165, 0, 0}}, {0.4, {-35, 0, 0}}, {0.6, axeHeld}},
            {{0, zero}, {0.4, {-12, 0, 0}}, {0.6, zero}},
            {{0, zero}, {0.4, {14, 0, 0}}, {0.6, zero}}};
  Pose lose{{{0, zero}},
            {{0, zero}, {0.45, {96, 0, 0}}, {0.7, {90, 0, 0}}},
            {{0, hips}},
            {{0, zero}},
            {{0, zero}, {0.45, {-170, 0, -20}}},
            {{0, axeHeld}, {0.45, {-170, 0, 20}}},
            {{0, zero}, {0.45, {-10, 0, 0}}},
            {{0, zero}, {0.45, {10, 0, 0}}}};
  Pose win{{{0, zero}, {0.2, {0, 0.35f, 0}}, {0.4, zero}, {0.8, zero}},
           {{0, zero}},
           {{0, hips}, {0.4, {0, 0.42f, 0}}, {0.5, hips}},
           {{0, {0, -10, 0}}, {0.4, {0, 10, 0}}, {0.8, {0, -10, 0}}},
           {{0, {0, 0, -150}}, {0.2, {0, 0, -165}}, {0.4, {0, 0, -140}}, {0.8, {0, 0, -150}}},
           {{0, {0, 0, 150}}, {0.2, {0, 0, 165}}, {0.4, {0, 0, 140}}, {0.8, {0, 0, 150}}},
           {{0, zero}, {0.2, {-20, 0, 0}}, {0.4, zero}},
           {{0, zero}, {0.2, {20, 0, 0}}, {0.4, zero}}};
  // Into the water: a bob as he lands in it, arms thrown up, then down he goes while his
  // planks drop onto the surface behind him and float there.
  Pose sink{{{0, zero}, {0.12, {0, 0.06f, 0}}, {0.35, {0, -0.35f, 0}}, {1.1, {0, -1.9f, 0}}},
            {{0, zero}, {0.3, {-14, 8, 0}}, {1.1, {-24, 20, 6}}},
            {{0, hips}},
            {{0, zero}, {0.25, {0, 0, 6}}, {0.5, {0, 0, -6}}, {0.75, {0, 0, 6}}},
            {{0, zero}, {0.15, {-165, 0, -30}}, {0.4, {-150, 0, -10}}, {0.65, {-170, 0, -35}}, {0.9, {-155, 0, -15}}},
            {{0, axeHeld}, {0.15, {-165, 0, 30}}, {0.4, {-175, 0, 12}}, {0.65, {-150, 0, 35}}, {0.9, {-170, 0, 15}}},
            {{0, zero}, {0.2, {-30, 0, 0}}, {0.4, {20, 0, 0}}, {0.6, {-30, 0, 0}}, {0.8, {20, 0, 0}}},
            {{0, zero}, {0.2, {25, 0, 0}}, {0.4, {-25, 0, 0}}, {0.6, {25, 0, 0}}, {0.8, {-25, 0, 0}}}};
  Json fall = state("Fall", 1.1, false, sink);
  fall["tracks"].push_back(track("WoodStack", "position",
                                 {{0, {0, 0.74f, -0.25f}},
                                  {0.35, {0, 0.32f, -0.5f}},
                                  {0.5, {0, 0.25f, -0.62f}},
                                  {0.75, {0, 0.29f, -0.7f}},
                                  {1.1, {0, 0.27f, -0.76f}}}));
  fall["tracks"].push_back(
      track("WoodStack", "rotation", {{0, zero}, {0.5, {8, 25, -6}}, {0.8, {4, 32, 5}}, {1.1, {6, 38, -3}}}));
  return {{"kind", "animation"},
          {"name", "Runner"},
          {"default", "Idle"},
          {"states", Json::array({state("Idle", 1.2, true, idle), state("Run", 0.5, true, run),
                                  state("Cut_Tree", 0.6, false, chop), state("Lose", 0.7, false, lose),
                                  state("Win", 0.8, true, win), std::move(fall)})}};
}

// ------------------------------------------------------------- track props

Json pineModel(Json n) {
  addComponent(n, shadow(1.5f, 1.5f, 7.0f, 0.65f));
  addChild(n, shape("Trunk", CYLINDER, mat("Bark"), {0, 1.2f, 0}, {0.9f, 2.4f, 0.9f}));
  addChild(n, shape("Leaves1", CONE, mat("Leaf"), {0, 3.1f, 0}, {4.2f, 3.0f, 4.2f}));
  addChild(n, shape("Leaves2", CONE, mat("LeafLight"), {0, 4.5f, 0}, {3.4f, 2.7f, 3.4f}, {0, 18, 0}));
  addChild(n, shape("Leaves3", CONE, mat("Leaf"), {0, 5.8f, 0}, {2.4f, 2.4f, 2.4f}, {0, 36, 0}));
  return n;
}

// A choppable tree; its size is drawn when it comes to life.
Json treeTemplate() {
  Json root = node("Tree", {}, {}, {0.43f, 0.43f, 0.43f});
  root["tag"] = Layers::WOOD_TAG;
  root["layer"] = Layers::TREE;
  // Down into the road a little, so sight rays along the road meet the trunk, not its edge.
  addComponent(root, {{"type", "BoxCollider"}, {"center", vec(0, 3.4, 0)}, {"size", vec(1.6, 7.2, 1.6)}});
  addComponent(root, {{"type", "TreeSizeRandomize"}});
  addComponent(root, {{"type", "TreeCell"}, {"rb", nullptr}});
  return pineModel(std::move(root));
}

Json rockTemplate() {
  Json root = node("Rock");
  root["tag"] = Layers::OBSTACLE_TAG;
  root["layer"] = Layers::OBSTACLE;
  addComponent(root, {{"type", "BoxCollider"}, {"center", vec(0, 0.35, 0)}, {"size", vec(0.9, 0.9, 0.8)}});
  addComponent(root, shadow(0.6f, 0.55f, 0.8f, 0.65f));
  addChild(root, shape("Boulder", ROCK, mat("Stone"), {0, 0.36f, 0}, {1.0f, 0.8f, 0.9f}, {0, 20, 0}));
  addChild(root, shape("Pebble", ROCK, mat("StoneDark"), {0.32f, 0.12f, -0.28f}, {0.34f, 0.26f, 0.3f}));
  addChild(root, box("Warning", "BarrierRed", {0, 0.78f, 0}, {0.12f, 0.12f, 0.12f}, {45, 0, 45}));
  return root;
}

// One board of a barrier wall, a unit wide; walls scale it to fit. It is only the look: the
// wall it stands in carries the colliders, one per stretch, and brings its boards down.
Json barrierTemplate() {
  Json root = node("Barrier");
  addComponent(root, shadow(0.55f, 0.25f, 0.85f, 0.6f));
  addChild(root, box("Board", "BarrierRed", {0, 0.55f, 0}, {0.96f, 0.6f, 0.3f}));
  addChild(root, box("Stripe", "White", {0, 0.55f, 0}, {0.3f, 0.61f, 0.31f}));
  addChild(root, box("LegL", "Metal", {-0.34f, 0.13f, 0}, {0.1f, 0.26f, 0.1f}));
  addChild(root, box("LegR", "Metal", {0.34f, 0.13f, 0}, {0.1f, 0.26f, 0.1f}));
  addChild(root, box("Foot", "Metal", {0, 0.03f, 0}, {0.9f, 0.06f, 0.36f}));
  return root;
}

Json plankTemplate() {
  Json root = node("Plank");
  addChild(root, box("Board", "Plank", {}, {0.22f, 0.042f, 0.09f}));
  addChild(root, box("Grain", "PlankEnd", {0, 0.0215f, 0}, {0.2f, 0.001f, 0.02f}));
  return root;
}

// Puts a preview and everything under it on the preview layer, which only the preview cameras
// draw (the main camera leaves it out).
void onPreviewLayer(Json& n) {
  n["layer"] = Layers::PREVIEW;
  if (n.contains("children"))
    for (Json& c : n["children"]) onPreviewLayer(c);
}

// The shop's turning preview: the runner's body idling, dressed by SetSkin.
Json skinPreviewTemplate() {
  Json root = node("SkinPreview");
  addComponent(root, {{"type", "Animator"}, {"controller", "Animations/Runner"}, {"defaultState", "Idle"}});
  addComponent(root, {{"type", "SkinPreview"}, {"skins", skinPaths()}});
  addChild(root, runnerModel());
  onPreviewLayer(root);
  return root;
}

// The collection's turning preview: the eight houses built in turn at the finish lines, house k
// of the collection being the (k+1)-th built. Each wears its own colours once the player has
// collected it and the dark silhouette until then (HousePreview).
Json housePreviewTemplate() {
  Json root = node("HousePreview");
  Json skins = Json::array();
  for (int i = 1; i <= 8; ++i) {
    std::string name = "Finish_House_0" + std::to_string(i);
    Json h = node(name);
    h["template"] = "Prefabs/Props/" + name;
    if (i > 1) h["active"] = false;
    addComponent(h, {{"type", "HousePreview"},
                     {"render", name},
                     {"real", mat("VertexColor")},
                     {"silhouette", mat("HouseSilhouette")},
                     {"id", i - 1}});
    addChild(root, std::move(h));
    skins.push_back(name);
  }
  addComponent(root, {{"type", "SkinPreview"}, {"skins", skins}});
  onPreviewLayer(root);
  return root;
}

}  // namespace

Json shadow(float halfX, float halfZ, float height, float opacity) {
  return {{"type", "ShadowCaster"},
          {"size", Json::array({num(halfX), num(halfZ)})},
          {"height", num(height)},
          {"opacity", num(opacity)}};
}

Json groundShadow(float halfX, float halfZ, float height, float opacity) {
  Json s = shadow(halfX, halfZ, height, opacity);
  s["probeGround"] = true;
  s["groundLayers"] = Layers::GROUND_MASK;
  return s;
}

std::string mat(const std::string& name) { return "Materials/" + name; }

void addProps(Output& out) {
  addMaterials(out);
  addMeshes(out);
  out.add(RUNNER + ".json", templateDoc(runnerTemplate()));
  out.add("Animations/Runner.json", runnerAnimations());
  out.add(TREE + ".json", templateDoc(treeTemplate()));
  out.add(PINE + ".json", templateDoc(pineModel(node("Pine"))));
  out.add(ROCK_PROP + ".json", templateDoc(rockTemplate()));
  out.add(BARRIER + ".json", templateDoc(barrierTemplate()));
  out.add(PLANK + ".json", templateDoc(plankTemplate()));
  out.add("Prefabs/Characters/SkinPreview.json", templateDoc(skinPreviewTemplate()));
  out.add("Prefabs/Props/HousePreview.json", templateDoc(housePreviewTemplate()));
}

}  // namespace stagegen
