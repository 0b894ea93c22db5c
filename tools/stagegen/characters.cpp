// The characters on the track: the small monster, the big monster and the bystanders in four
// looks, with their animations, the bystanders' shared body mesh and the view-cone materials.
//
// They are built to read from the game camera at phone size: chunky faceted shapes, a strong
// silhouette each (the imp's horns and round belly, the brute's hunch, fists and spikes, the
// bystanders' human outline) and colours that stand apart from the road, the trees and the
// rocks (violet imps, a slate-blue brute with red eyes, bystanders in bright shirts).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "game/core/Layers.h"
#include "tools/stagegen/props.h"

namespace stagegen {

namespace {

using ax::Vec3;

// Takes a paint name and looks its material up through mat(), so the model functions below can
// name paints without spelling out material paths.
Json part(const std::string& name, const std::string& mesh, const char* paint, Vec3 pos, Vec3 size, Vec3 rot = {}) {
  return shape(name, mesh, mat(paint), pos, size, rot);
}

// ------------------------------------------------------------ animation rigs

// One animated property of one child, with the value it holds when a state leaves it alone.
struct Channel {
  // Slash-separated node names from the animated object down, as track() takes them. animation()
  // checks clips against the rig but not the rig against the model, so renaming a node in a model
  // function means renaming it here too.
  std::string path;
  // A bare pointer, which stays valid because the rigs fill it from string literals. It is also
  // the second half of the "path:property" key that clips are matched by.
  const char* property;
  // An absolute local value, not an offset, so it has to equal what the model function gives the
  // node. The imp's body rests at y 0.36, for instance, and a rest of 0 would sink it.
  Vec3 rest;
};
using Rig = std::vector<Channel>;

// One animation state, built by chaining: the setters return the clip itself, so a whole state can
// be written as a single push_back argument. The chain yields a reference, so push_back copies the
// finished clip.
struct Clip {
  std::string name;
  // In the same unit as the key and event times. The clips pass the same number to loop(), so that
  // the closing key falls exactly on the end of the state.
  double length;
  // Marks the state as repeating but adds no keys. A seamless repeat still needs tracks that end
  // on the pose they began with, which is what loop() provides.
  bool loop;
  // Left out of the written state when empty. The brute's Run is the one clip that sets it.
  std::string speedParameter;
  std::map<std::string, std::vector<Key>> keys;  // by "path:property"
  // Time and name of each event, written in the order in which event() was called; nothing sorts
  // them.
  std::vector<std::pair<double, std::string>> events;

  Clip(std::string n, double len, bool lp, std::string speed = "")
      : name(std::move(n)), length(len), loop(lp), speedParameter(std::move(speed)) {}
  Clip& pos(const std::string& path, std::vector<Key> k) { return set(path, "position", std::move(k)); }
  Clip& rot(const std::string& path, std::vector<Key> k) { return set(path, "rotation", std::move(k)); }
  Clip& event(double t, const std::string& eventName) {
    events.push_back({t, eventName});
    return *this;
  }
  // Assigning by key means that a second call for the same channel replaces the earlier keys
  // instead of adding to them. The key must be put together exactly as animation() does it, or the
  // lookup there fails.
  Clip& set(const std::string& path, const char* property, std::vector<Key> k) {
    keys[path + ":" + property] = std::move(k);
    return *this;
  }
};

// Values spread evenly over one turn of a loop, the first repeated at the end so it closes.
std::vector<Key> loop(double length, const std::vector<Vec3>& values) {
  // The list must not be empty, because its first value is read again for the closing key.
  std::vector<Key> k;
  // Divides by the number of values, not by one less, which leaves the last stretch free for the
  // way back to the start. Two values over 1.0 land at 0 and 0.5, and the closing key follows at
  // 1.0.
  for (size_t i = 0; i < values.size(); ++i) k.push_back({length * double(i) / double(values.size()), values[i]});
  k.push_back({length, values.front()});
  return k;
}

// Every state keys every channel of the rig, so no pose is left over from the state before.
Json animation(const std::string& name, const Rig& rig, const std::vector<Clip>& clips) {
  // Walks the rig rather than the clip's own keys, so the tracks of all states come out complete
  // and in the same order.
  Json states = Json::array();
  for (const Clip& c : clips) {
    // Counts the rig channels that found keys in this clip, for the check after the loop.
    size_t used = 0;
    Json tracks = Json::array();
    for (const Channel& ch : rig) {
      auto it = c.keys.find(ch.path + ":" + ch.property);
      if (it != c.keys.end()) ++used;
      // A channel the clip does not mention gets a single key at time 0 with its rest value, which
      // holds it there for the whole state.
      tracks.push_back(track(ch.path, ch.property, it != c.keys.end() ? it->second : std::vector<Key>{{0, ch.rest}}));
    }
    // The rig lists each channel once, so the counts agree exactly when all keys of the clip found
    // a channel. With three keyed channels and one misspelt path, used is 2 against 3, and the run
    // ends with status 1 instead of quietly dropping the motion.
    if (used != c.keys.size()) {
      std::fprintf(stderr, "stagegen: %s/%s keys a channel its rig does not have\n", name.c_str(), c.name.c_str());
      std::exit(1);
    }
    // The JSON type keeps insertion order, so the fields appear in the file in the order they are
    // set here.
    Json s = {{"name", c.name}, {"length", num(c.length)}, {"loop", c.loop}};
    if (!c.speedParameter.empty()) s["speedParameter"] = c.speedParameter;
    s["tracks"] = tracks;
    if (!c.events.empty()) {
      Json ev = Json::array();
      // Since ev is an array, the list of name and value pairs is appended as one object holding a
      // time and a name.
      for (auto& [t, n] : c.events) ev.push_back({{"time", num(t)}, {"name", n}});
      s["events"] = ev;
    }
    states.push_back(std::move(s));
  }
  // The default is fixed, so every clip list passed in needs a state called "Idle". An Animator
  // component can still start elsewhere, as the small monster does with its first dance.
  return {{"kind", "animation"}, {"name", name}, {"default", "Idle"}, {"states", states}};
}

// The cone of sight a little above the track, so it never flickers against the road.
Json viewCone(const std::string& material, float lift) {
  // The node name is the one eyes() writes as viewMeshFilter, so the two must change together. The
  // lift is in the root's space and grows with its scale: the imp's 0.02 times 1.5 comes to 0.03,
  // the same as the unscaled brute's.
  Json n = node("ViewCone", {0, lift, 0});
  addComponent(n, {{"type", "MeshRenderer"}, {"material", material}});
  return n;
}

// The parameters are what differs between the characters; masks, iteration count and the name of
// the cone's node are common to all of them. A root that uses this also needs a child from
// viewCone(). Angles are in degrees, with 360 for sight all round.
Json eyes(float viewRadius, float viewAngle, float meshResolution, float edgeThreshold) {
  return {{"type", "FieldOfView"},
          {"viewRadius", num(viewRadius)},
          {"viewAngle", num(viewAngle)},
          {"targetMask", Layers::TARGET_MASK},
          {"obstacleMask", Layers::SIGHT_BLOCKER_MASK},
          {"isCharacter", true},
          {"meshResolution", num(meshResolution)},
          {"edgeResolveIterations", 4},
          {"edgeDstThreshold", num(edgeThreshold)},
          {"viewMeshFilter", "ViewCone"}};
}

// --------------------------------------------------------------- the small monster

const std::string kImpBody = "Model/Body";
// Shared by the model node, the rest value in the rig and the clips, because animated positions
// replace the node's own. Changing it here moves all three together.
const Vec3 kImpBodyAt{0, 0.36f, 0};

// The arms sit below the body and follow its hops and tilts, while the legs hang from the model
// and stay put when only the body moves. A part that a new clip wants to move needs its channel
// here first.
Rig impRig() {
  return {{"Model", "position", {}},
          {"Model", "rotation", {}},
          {kImpBody, "position", kImpBodyAt},
          {kImpBody, "rotation", {}},
          {kImpBody + "/ArmL", "rotation", {}},
          {kImpBody + "/ArmR", "rotation", {}},
          {"Model/LegL", "rotation", {}},
          {"Model/LegR", "rotation", {}}};
}

// Builds the tree from the inside out. addChild() takes the child by value, so a node has to be
// complete before it is attached; later changes to the local variable would not reach the tree.
Json impModel() {
  // A touch bigger than the runner's proportions would make it: it has to read at a distance.
  Json model = node("Model", {}, {}, {1.15f, 1.15f, 1.15f});
  Json body = node("Body", kImpBodyAt);
  addChild(body, part("Blob", ROCK, "Imp", {0, 0.14f, 0}, {0.62f, 0.58f, 0.56f}, {0, 30, 0}));
  addChild(body, part("Belly", SPHERE, "ImpBelly", {0, 0.03f, 0.2f}, {0.4f, 0.34f, 0.18f}));
  // Runs once for the left side (s = -1) and once for the right (s = 1). Multiplying x offsets and
  // z rotations by s mirrors the parts: the right horn sits at 0.17 leaning -28 degrees, the left
  // at -0.17 leaning 28.
  for (float s : {-1.0f, 1.0f}) {
    const char* side = s < 0 ? "L" : "R";
    addChild(body, part(std::string("Eye") + side, SPHERE, "White", {0.11f * s, 0.24f, 0.24f}, {0.17f, 0.19f, 0.1f}));
    // Lies further forward than the eye's centre, 0.29 against 0.24, so the white does not swallow
    // it, and slightly nearer the middle of the face.
    addChild(body,
             part(std::string("Pupil") + side, SPHERE, "Black", {0.09f * s, 0.225f, 0.29f}, {0.08f, 0.1f, 0.04f}));
    // The tilt lifts the outer ends and drops the inner ones, which gives the face its scowl.
    addChild(body, part(std::string("Brow") + side, BOX, "ImpDark", {0.11f * s, 0.35f, 0.27f}, {0.19f, 0.05f, 0.05f},
                        {0, 0, 22 * s}));
    addChild(body, part(std::string("Horn") + side, CONE, "Gold", {0.17f * s, 0.42f, 0}, {0.11f, 0.24f, 0.11f},
                        {0, 0, -28 * s}));
    // Half a turn about x makes the cone point down.
    addChild(body, part(std::string("Tooth") + side, CONE, "White", {0.06f * s, 0.085f, 0.285f}, {0.05f, 0.07f, 0.04f},
                        {180, 0, 0}));
  }
  addChild(body, part("Mouth", BOX, "ImpMouth", {0, 0.11f, 0.27f}, {0.24f, 0.05f, 0.04f}));
  // Three spikes down the back at heights 0.34, 0.20 and 0.06, tipped backwards by 55 degrees.
  for (int i = 0; i < 3; ++i)
    addChild(body, part("Spike" + std::to_string(i + 1), CONE, "ImpDark", {0, 0.34f - 0.14f * float(i), -0.24f},
                        {0.09f, 0.16f, 0.09f}, {-55, 0, 0}));
  // The node stands at the shoulder and its parts hang below it, so rotating the node swings the
  // arm about the shoulder and not about its own middle.
  for (float s : {-1.0f, 1.0f}) {
    Json arm = node(s < 0 ? "ArmL" : "ArmR", {0.29f * s, 0.13f, 0});
    addChild(arm, part("Arm", ROCK, "Imp", {0, -0.09f, 0}, {0.14f, 0.24f, 0.14f}));
    addChild(arm, part("Hand", SPHERE, "ImpBelly", {0, -0.22f, 0.01f}, {0.12f, 0.11f, 0.12f}));
    addChild(body, std::move(arm));
  }
  // Attached only now, with both arms already in place, because the body is moved away here and
  // must not be used afterwards.
  addChild(model, std::move(body));
  // The node is the hip joint at y 0.2. The foot's centre lies 0.165 below it and the foot is 0.07
  // high, so the sole comes to 0.2 - 0.165 - 0.035 = 0, right on the ground.
  for (float s : {-1.0f, 1.0f}) {
    Json leg = node(s < 0 ? "LegL" : "LegR", {0.13f * s, 0.2f, 0});
    addChild(leg, part("Leg", BOX, "ImpDark", {0, -0.08f, 0}, {0.13f, 0.16f, 0.13f}));
    addChild(leg, part("Foot", BOX, "ImpFoot", {0, -0.165f, 0.04f}, {0.17f, 0.07f, 0.23f}));
    addChild(model, std::move(leg));
  }
  return model;
}

Json smallMonsterTemplate() {
  // Sizes below that are meant in world units have to be divided by this scale.
  const float s = 1.5f;  // the monster sets it itself when it comes to life
  Json root = node("SmallMonster", {}, {}, {s, s, s});
  root["tag"] = Layers::ENEMY_TAG;
  root["layer"] = Layers::CHARACTER;
  // The root's scale enlarges the collider as well, so dividing by s brings the radius back to the
  // intended reach: a reach of 0.6 would be written as 0.4. The centre is not divided, and its
  // 0.45 ends up at 0.675 above the ground.
  addComponent(root, {{"type", "SphereCollider"},
                      {"center", vec(0, 0.45, 0)},
                      {"radius", num(SMALL_MONSTER_REACH / s)},
                      {"isTrigger", true}});
  // The controller is the path, without its ending, under which addCharacters() writes the imp's
  // animation, and the start state must be one of the names in impClips().
  addComponent(root,
               {{"type", "Animator"}, {"controller", "Animations/SmallMonster"}, {"defaultState", "Dance_Idle_01"}});
  addComponent(root, eyes(5.5f, 60, 1, 0.5f));
  addComponent(root, {{"type", "Enemy"}, {"canAttack", false}, {"speed", num(0.08)}, {"delay", num(0.3)}});
  // They walk up to the runner, so their shadows lie on the track wherever they are.
  addComponent(root, groundShadow(0.36f, 0.32f, 0.8f, 0.7f));
  addChild(root, impModel());
  addChild(root, viewCone(mat("ViewConeMonster"), 0.02f));
  return root;
}

// Positions and rotations in the clips are absolute values for the channels of impRig(). What a
// clip leaves out is filled in by animation(), so a clip lists just what it moves.
std::vector<Clip> impClips() {
  const std::string B = kImpBody, AL = B + "/ArmL", AR = B + "/ArmR";
  // Body heights of 0.36, 0.42 and 0.32, worked out from the rest position so they follow when it
  // changes.
  const Vec3 up = kImpBodyAt, hop = kImpBodyAt + Vec3{0, 0.06f, 0}, squash = kImpBodyAt - Vec3{0, 0.04f, 0};
  std::vector<Clip> c;
  // Keys three of the rig's eight channels; the other five are held at rest.
  c.push_back(Clip("Idle", 1.0, true)
                  .pos(B, loop(1.0, {up, hop}))
                  .rot(AL, loop(1.0, {{0, 0, -10}, {0, 0, -18}}))
                  .rot(AR, loop(1.0, {{0, 0, 10}, {0, 0, 18}})));
  // Four dances while it waits: a bounce with the arms up, a waddle, a spin, a stomp and clap.
  c.push_back(Clip("Dance_Idle_01", 0.5, true)
                  .pos(B, loop(0.5, {squash, kImpBodyAt + Vec3{0, 0.12f, 0}}))
                  .rot(AL, loop(0.5, {{0, 0, -150}, {0, 0, -120}}))
                  .rot(AR, loop(0.5, {{0, 0, 150}, {0, 0, 120}}))
                  .rot("Model/LegL", loop(0.5, {{-20, 0, 0}, {0, 0, 0}}))
                  .rot("Model/LegR", loop(0.5, {{-20, 0, 0}, {0, 0, 0}})));
  // The body gets four values and the sway two, so it bobs twice per sway: up at 0 and 0.4, at its
  // highest at 0.2 and 0.6. The legs lift in turn, in step with the sway.
  c.push_back(Clip("Dance_Idle_02", 0.8, true)
                  .rot("Model", loop(0.8, {{0, -15, 10}, {0, 15, -10}}))
                  .pos(B, loop(0.8, {up, hop, up, hop}))
                  .rot(AL, loop(0.8, {{-40, 0, -60}, {40, 0, -20}}))
                  .rot(AR, loop(0.8, {{40, 0, 20}, {-40, 0, 60}}))
                  .rot("Model/LegL", loop(0.8, {{-25, 0, 0}, {0, 0, 0}}))
                  .rot("Model/LegR", loop(0.8, {{0, 0, 0}, {-25, 0, 0}})));
  // The turn is keyed by hand because loop() would close it with 0 degrees again and the imp would
  // unwind. Ending at 360 looks the same as 0, so the repeat does not show.
  c.push_back(Clip("Dance_Idle_03", 1.2, true)
                  .rot("Model", {{0, {}}, {0.6, {0, 180, 0}}, {1.2, {0, 360, 0}}})
                  .pos("Model", loop(1.2, {{}, {0, 0.1f, 0}, {}, {0, 0.1f, 0}}))
                  .rot(AL, loop(1.2, {{0, 0, -95}, {0, 0, -80}}))
                  .rot(AR, loop(1.2, {{0, 0, 95}, {0, 0, 80}})));
  c.push_back(Clip("Dance_Idle_04", 0.6, true)
                  .pos(B, loop(0.6, {up, squash}))
                  .rot(B, loop(0.6, {{0, 0, 8}, {0, 0, -8}}))
                  .rot(AL, loop(0.6, {{-80, 30, 0}, {-80, -10, 0}}))
                  .rot(AR, loop(0.6, {{-80, -30, 0}, {-80, 10, 0}}))
                  .rot("Model/LegL", loop(0.6, {{-35, 0, 0}, {0, 0, 0}}))
                  .rot("Model/LegR", loop(0.6, {{0, 0, 0}, {-35, 0, 0}})));
  // A scurry: leaning in, arms flung back, little legs a blur.
  c.push_back(Clip("Run", 0.3, true)
                  .rot(B, {{0, {18, 0, 0}}})
                  .pos(B, loop(0.3, {up, hop}))
                  .rot(AL, loop(0.3, {{50, 0, -30}, {20, 0, -30}}))
                  .rot(AR, loop(0.3, {{20, 0, 30}, {50, 0, 30}}))
                  .rot("Model/LegL", loop(0.3, {{-45, 0, 0}, {45, 0, 0}}))
                  .rot("Model/LegR", loop(0.3, {{45, 0, 0}, {-45, 0, 0}})));
  // The body is back at rest by 0.3, but the arms get no key that lowers them, so the state ends
  // with them raised.
  c.push_back(Clip("Angry", 0.6, false)
                  .pos(B, {{0, up}, {0.15, kImpBodyAt + Vec3{0, 0.15f, 0}}, {0.3, up}})
                  .rot(AL, {{0, {}}, {0.15, {0, 0, -160}}, {0.45, {0, 0, -140}}})
                  .rot(AR, {{0, {}}, {0.15, {0, 0, 160}}, {0.45, {0, 0, 140}}}));
  // Winds up until 0.2 and strikes by 0.3: the arms swing through 170 degrees, from -150 to 20, in
  // a tenth of the time unit. All three tracks return to neutral at the end.
  c.push_back(Clip("Attack", 0.5, false)
                  .rot(B, {{0, {}}, {0.2, {-15, 0, 0}}, {0.3, {25, 0, 0}}, {0.5, {}}})
                  .rot(AL, {{0, {}}, {0.2, {-150, 0, 0}}, {0.3, {20, 0, 0}}, {0.5, {}}})
                  .rot(AR, {{0, {}}, {0.2, {-150, 0, 0}}, {0.3, {20, 0, 0}}, {0.5, {}}}));
  c.push_back(Clip("Win", 0.5, true)
                  .pos("Model", loop(0.5, {{}, {0, 0.25f, 0}}))
                  .rot(AL, loop(0.5, {{0, 0, -160}, {0, 0, -130}}))
                  .rot(AR, loop(0.5, {{0, 0, 160}, {0, 0, 130}})));
  // Falls on its back, tipping to -95 degrees and settling at -90, so the landing has a little
  // give. The model turns about its origin at ground level.
  c.push_back(Clip("Lose", 0.6, false)
                  .rot("Model", {{0, {}}, {0.4, {-95, 0, 0}}, {0.6, {-90, 0, 0}}})
                  .rot(AL, {{0, {}}, {0.4, {0, 0, -80}}})
                  .rot(AR, {{0, {}}, {0.4, {0, 0, 80}}}));
  return c;
}

// --------------------------------------------------------------- the big monster

const std::string kBruteHips = "Model/Hips";
// Shared by the model, the rig and the clips. Rotations in a clip replace the hunch, so a clip
// that should keep the stoop has to start from this value.
const Vec3 kBruteHipsAt{0, 1.15f, 0}, kBruteHunch{14, 0, 0};

// The arms rest 10 degrees away from the body, the same angles bruteModel() gives their nodes. The
// jaw has its own channel below the head, so it can open while the head turns.
Rig bruteRig() {
  const std::string H = kBruteHips;
  return {{"Model", "position", {}},
          {"Model", "rotation", {}},
          {H, "position", kBruteHipsAt},
          {H, "rotation", kBruteHunch},
          {H + "/Head", "rotation", {}},
          {H + "/Head/Jaw", "rotation", {}},
          {H + "/ArmL", "rotation", {0, 0, -10}},
          {H + "/ArmR", "rotation", {0, 0, 10}},
          {"Model/LegL", "rotation", {}},
          {"Model/LegR", "rotation", {}}};
}

// Hips carry the torso, the head and the arms; the legs hang from the model, so the body can sink
// and rear up without lifting the feet.
Json bruteModel() {
  Json model = node("Model");
  Json hips = node("Hips", kBruteHipsAt, kBruteHunch);
  addChild(hips, part("Torso", ROCK, "Brute", {0, 0.7f, 0}, {1.7f, 1.5f, 1.25f}, {0, 30, 0}));
  addChild(hips, part("Belly", SPHERE, "BruteBelly", {0, 0.48f, 0.42f}, {1.1f, 0.95f, 0.5f}));
  // Going down the back, the spikes sit at heights 1.30, 0.94 and 0.58, and each is set 0.05
  // further back than the one above.
  for (int i = 0; i < 3; ++i)
    addChild(hips, part("Spike" + std::to_string(i + 1), CONE, "Horn",
                        {0, 1.3f - 0.36f * float(i), -0.5f - 0.05f * float(i)}, {0.24f, 0.48f, 0.24f}, {-58, 0, 0}));
  Json head = node("Head", {0, 1.42f, 0.32f});
  addChild(head, part("Skull", ROCK, "Brute", {0, 0.15f, 0}, {0.86f, 0.74f, 0.8f}, {0, 30, 0}));
  addChild(head, part("Brow", BOX, "BruteDark", {0, 0.27f, 0.33f}, {0.82f, 0.15f, 0.2f}, {12, 0, 0}));
  // The node is the hinge. Chin, teeth and tusks belong to it and swing with it when a clip opens
  // the mouth.
  Json jaw = node("Jaw", {0, -0.1f, 0.1f});
  addChild(jaw, part("Chin", BOX, "BruteDark", {0, -0.06f, 0.16f}, {0.72f, 0.22f, 0.56f}));
  addChild(jaw, part("Teeth", BOX, "White", {0, 0.06f, 0.41f}, {0.46f, 0.06f, 0.05f}));
  // Fills the head and the jaw in one pass, which is why neither has been attached to its parent
  // yet.
  for (float s : {-1.0f, 1.0f}) {
    const char* side = s < 0 ? "L" : "R";
    addChild(head, part(std::string("Eye") + side, BOX, "MonsterEye", {0.19f * s, 0.17f, 0.4f}, {0.17f, 0.08f, 0.06f},
                        {0, 0, 14 * s}));
    addChild(head, part(std::string("Horn") + side, CONE, "Horn", {0.42f * s, 0.42f, -0.02f}, {0.22f, 0.62f, 0.22f},
                        {-15, 0, -42 * s}));
    addChild(jaw, part(std::string("Tusk") + side, CONE, "Horn", {0.24f * s, 0.15f, 0.38f}, {0.11f, 0.28f, 0.11f},
                       {0, 0, -8 * s}));
  }
  // The jaw goes into the head before the head goes into the hips; the other way round, the jaw
  // would be added to a node already moved away.
  addChild(head, std::move(jaw));
  addChild(hips, std::move(head));
  for (float s : {-1.0f, 1.0f}) {
    // The spread of 10 degrees must stay equal to the arm rest values in bruteRig(), or the arms
    // would jump as soon as an animation takes over.
    Json arm = node(s < 0 ? "ArmL" : "ArmR", {0.95f * s, 1.1f, 0.05f}, {0, 0, 10 * s});
    addChild(arm, part("Shoulder", CONE, "Horn", {0.12f * s, 0.3f, 0}, {0.2f, 0.36f, 0.2f}, {0, 0, -30 * s}));
    addChild(arm, part("Upper", ROCK, "Brute", {0, -0.45f, 0}, {0.52f, 1.05f, 0.52f}));
    addChild(arm, part("Fist", ROCK, "BruteDark", {0, -1.05f, 0.05f}, {0.66f, 0.58f, 0.66f}, {0, 20, 0}));
    // A quarter turn about x points the cones forward. The outer loop's s picks the arm and k the
    // side of the fist, so both arms have a Knuckle1 and a Knuckle2 under different parents.
    for (float k : {-1.0f, 1.0f})
      addChild(arm, part(std::string("Knuckle") + (k < 0 ? "1" : "2"), CONE, "Horn", {0.13f * k, -1.0f, 0.32f},
                         {0.1f, 0.18f, 0.1f}, {90, 0, 0}));
    addChild(hips, std::move(arm));
  }
  addChild(model, std::move(hips));
  // The hip joint is at 1.05 and the foot's centre 0.91 lower; with a foot 0.28 high, the sole
  // rests at 0.
  for (float s : {-1.0f, 1.0f}) {
    Json leg = node(s < 0 ? "LegL" : "LegR", {0.45f * s, 1.05f, 0});
    addChild(leg, part("Thigh", BOX, "Brute", {0, -0.45f, 0}, {0.55f, 0.75f, 0.6f}));
    addChild(leg, part("Foot", BOX, "BruteDark", {0, -0.91f, 0.12f}, {0.66f, 0.28f, 0.86f}));
    for (float k : {-1.0f, 1.0f})
      addChild(leg, part(std::string("Claw") + (k < 0 ? "1" : "2"), CONE, "Horn", {0.16f * k, -0.96f, 0.58f},
                         {0.1f, 0.17f, 0.1f}, {90, 0, 0}));
    addChild(model, std::move(leg));
  }
  return model;
}

// The roar, shown from the monster's mouth once it has noticed the runner: three rings of
// sparks flung out at once at different speeds, standing up before its face like sound waves.
Json roarEffect() {
  // The Enemy component in bigMonsterTemplate() refers to this node by its name. The quarter turn
  // about x stands the flat rings upright in front of the face.
  Json n = node("Roar", {0, 2.5f, 1.1f}, {90, 0, 0});
  // Starts switched off, so no sparks fly when the monster is created.
  n["active"] = false;
  // Lowest and highest start speed per ring, fastest first. The loop below runs three times, so
  // another ring needs its bound raised too.
  const double speeds[][2] = {{7.5, 8.5}, {5, 5.8}, {3, 3.5}};
  for (int i = 0; i < 3; ++i) {
    Json wave = node("Wave" + std::to_string(i + 1));
    // The faster, wider ring gets more sparks: 22, then 18, then 14. The end colour has the
    // opacity digits 00, so the sparks fade out as they grow.
    addComponent(wave, {{"type", "ParticleSystem"},
                        {"burstCount", 22 - 4 * i},
                        {"lifetime", Json::array({num(0.55), num(0.7)})},
                        {"startSpeed", Json::array({num(speeds[i][0]), num(speeds[i][1])})},
                        {"shape", 3},
                        {"radius", num(0.25)},
                        {"drag", num(2.5)},
                        {"startSize", Json::array({num(0.22), num(0.3)})},
                        {"endSize", num(1.8)},
                        {"startColor", "#FFF3B0F0"},
                        {"endColor", "#FF7A2A00"},
                        {"look", 1},
                        {"spin", Json::array({num(-120), num(120)})}});
    addChild(n, std::move(wave));
  }
  return n;
}

// The root has no scale, so sizes go in as they are, without the division the other two templates
// need.
Json bigMonsterTemplate() {
  Json root = node("BigMonster");
  root["layer"] = Layers::CHARACTER;  // not an "Enemy": the runner cannot burst it, only get past it
  // Centred at half its height, 1.4 of 2.8, so the capsule stands on the ground. No isTrigger is
  // set here, unlike on the sphere colliders of the imp and the bystanders.
  addComponent(root, {{"type", "CapsuleCollider"},
                      {"center", vec(0, 1.4, 0)},
                      {"radius", num(BIG_MONSTER_REACH)},
                      {"height", num(2.8)}});
  addComponent(root, {{"type", "Animator"}, {"controller", "Animations/BigMonster"}, {"defaultState", "Idle"}});
  addComponent(root, eyes(5, 70, 1, 0.5f));
  // "Roar" must match the name of the child that roarEffect() builds.
  addComponent(
      root, {{"type", "Enemy"}, {"canAttack", true}, {"animSpeed", num(0.9)}, {"roar", "Roar"}, {"delay", num(1.1)}});
  addComponent(root, {{"type", "StompSound"}});
  addComponent(root, groundShadow(0.9f, 0.75f, 2.8f, 0.7f));
  addChild(root, bruteModel());
  addChild(root, roarEffect());
  addChild(root, viewCone(mat("ViewConeMonster"), 0.03f));
  return root;
}

// Clips that start or end in the normal stance use the rest values of bruteRig() there, arms at 10
// degrees and body hunched, so the change to and from Idle does not jerk.
std::vector<Clip> bruteClips() {
  const std::string H = kBruteHips, HD = H + "/Head", J = HD + "/Jaw", AL = H + "/ArmL", AR = H + "/ArmR";
  // Hip heights of 1.07 and 1.20 around the resting 1.15.
  const Vec3 low = kBruteHipsAt - Vec3{0, 0.08f, 0}, high = kBruteHipsAt + Vec3{0, 0.05f, 0};
  const Vec3 hunch = kBruteHunch;
  // Event times are tied to poses and have to move with them. In Run the hips are lowest at 0 and
  // 0.5 and the stomps follow at 0.02 and 0.52; in Attack the blow comes at 0.48, just before the
  // low pose at 0.5.
  std::vector<Clip> c;
  // Heavy breathing, fists swaying.
  c.push_back(Clip("Idle", 1.6, true)
                  .pos(H, loop(1.6, {kBruteHipsAt, low}))
                  .rot(HD, loop(1.6, {{-4, 0, 0}, {6, 0, 0}}))
                  .rot(J, loop(1.6, {{0, 0, 0}, {10, 0, 0}}))
                  .rot(AL, loop(1.6, {{5, 0, -10}, {-5, 0, -14}}))
                  .rot(AR, loop(1.6, {{-5, 0, 10}, {5, 0, 14}})));
  // A lumbering stomp: each footfall shakes the ground.
  c.push_back(Clip("Run", 1.0, true, "RunningSpeed")
                  .pos(H, loop(1.0, {low, high, low, high}))
                  .rot(H, loop(1.0, {hunch + Vec3{6, -10, 4}, hunch + Vec3{6, 10, -4}}))
                  .rot(HD, loop(1.0, {{-8, 8, 0}, {-8, -8, 0}}))
                  .rot(J, {{0, {18, 0, 0}}})
                  .rot(AL, loop(1.0, {{-35, 0, -14}, {30, 0, -14}}))
                  .rot(AR, loop(1.0, {{30, 0, 14}, {-35, 0, 14}}))
                  .rot("Model/LegL", loop(1.0, {{-30, 0, 0}, {25, 0, 0}}))
                  .rot("Model/LegR", loop(1.0, {{25, 0, 0}, {-30, 0, 0}}))
                  .event(0.02, "Stomp")
                  .event(0.52, "Stomp"));
  // The roar: rears up, head back, jaw wide, fists out.
  c.push_back(Clip("Angry", 1.5, false)
                  .pos(H, {{0, kBruteHipsAt}, {0.25, high + Vec3{0, 0.1f, 0}}, {1.2, high}, {1.5, kBruteHipsAt}})
                  .rot(H, {{0, hunch}, {0.25, {-12, 0, 0}}, {1.2, {-8, 0, 0}}, {1.5, hunch}})
                  .rot(HD, {{0, {}}, {0.25, {-28, 0, 0}}, {1.2, {-22, 0, 0}}, {1.5, {}}})
                  .rot(J, {{0, {}}, {0.25, {42, 0, 0}}, {1.2, {38, 0, 0}}, {1.5, {}}})
                  .rot(AL, {{0, {0, 0, -10}}, {0.25, {-30, 0, -75}}, {1.2, {-25, 0, -70}}, {1.5, {0, 0, -10}}})
                  .rot(AR, {{0, {0, 0, 10}}, {0.25, {-30, 0, 75}}, {1.2, {-25, 0, 70}}, {1.5, {0, 0, 10}}})
                  .event(0.0, "Stomp")
                  .event(0.2, "Roar"));
  // Both fists up, then down on the runner: the strike lands as they meet the ground.
  c.push_back(Clip("Attack", 1.0, false)
                  .pos(H, {{0, kBruteHipsAt}, {0.35, high + Vec3{0, 0.12f, 0}}, {0.5, low}, {1.0, kBruteHipsAt}})
                  .rot(H, {{0, hunch}, {0.35, {-15, 0, 0}}, {0.5, {34, 0, 0}}, {1.0, hunch}})
                  .rot(HD, {{0, {}}, {0.35, {-15, 0, 0}}, {0.5, {10, 0, 0}}, {1.0, {}}})
                  .rot(J, {{0, {}}, {0.35, {30, 0, 0}}, {0.5, {5, 0, 0}}, {1.0, {}}})
                  .rot(AL, {{0, {0, 0, -10}}, {0.35, {-170, 0, 20}}, {0.5, {-60, 0, 12}}, {1.0, {0, 0, -10}}})
                  .rot(AR, {{0, {0, 0, 10}}, {0.35, {-170, 0, -20}}, {0.5, {-60, 0, -12}}, {1.0, {0, 0, 10}}})
                  .event(0.48, "Attack")
                  .event(0.5, "Stomp"));
  // A single key holds the body leaning back by 6 degrees for the whole loop, in place of its
  // usual hunch.
  c.push_back(Clip("Win", 0.8, true)
                  .rot(H, {{0, {-6, 0, 0}}})
                  .rot(HD, loop(0.8, {{-25, 0, 0}, {-15, 0, 0}}))
                  .rot(J, loop(0.8, {{35, 0, 0}, {20, 0, 0}}))
                  .rot(AL, loop(0.8, {{-60, 0, -20}, {-80, 0, -10}}))
                  .rot(AR, loop(0.8, {{-80, 0, 10}, {-60, 0, 20}})));
  // Falls backwards to -88 degrees, rebounds to -82 and settles at -85, as a heavy body would. The
  // arms start from their resting 10 degrees.
  c.push_back(Clip("Lose", 1.0, false)
                  .rot("Model", {{0, {}}, {0.6, {-88, 0, 0}}, {0.75, {-82, 0, 0}}, {1.0, {-85, 0, 0}}})
                  .rot(AL, {{0, {0, 0, -10}}, {0.6, {0, 0, -80}}})
                  .rot(AR, {{0, {0, 0, 10}}, {0.6, {0, 0, 80}}})
                  .rot(J, {{0, {}}, {0.6, {30, 0, 0}}}));
  // It never dances, but every monster knows the steps its kind may be asked for.
  for (int d = 1; d <= 4; ++d) {
    // Gives lengths of 1.0, 1.2, 1.4 and 1.6 for the four dances.
    double len = 0.8 + 0.2 * d;
    // The higher the number, the wider and slower the sway: 6 degrees to either side in the first
    // dance, 24 in the fourth. The names match the dance states of the other characters.
    c.push_back(Clip("Dance_Idle_0" + std::to_string(d), len, true)
                    .pos(H, loop(len, {kBruteHipsAt, low}))
                    .rot(H, loop(len, {hunch + Vec3{0, -6.0f * float(d), 0}, hunch + Vec3{0, 6.0f * float(d), 0}}))
                    .rot(AL, loop(len, {{-40, 0, -30}, {20, 0, -20}}))
                    .rot(AR, loop(len, {{20, 0, 20}, {-40, 0, 30}})));
  }
  return c;
}

// --------------------------------------------------------------- the bystanders

struct Look {
  // A paint name without its path. The torso passes it through mat() itself and the sleeves
  // through part(), so body and sleeves share one material.
  const char* shirt;
  const char* trousers;
  // Colours the beard in style 3, where a beanie takes the place of the hair.
  const char* hair;
  int style;  // 0 short hair, 1 ponytail, 2 cap, 3 beanie and beard
};

// Bystander 1 takes the first entry, and so on. addCharacters() counts up to BYSTANDER_LOOKS, so
// the table needs at least that many entries.
const Look kLooks[] = {
    {"ShirtBlue", "Jeans", "Hair", 0},
    {"ShirtPink", "TrousersLilac", "Blonde", 1},
    {"ShirtOrange", "TrousersGrey", "HairBlack", 2},
    {"ShirtYellow", "Trousers", "Ginger", 3},
};

// The hip height of 0.45 also stands in bystanderModel() and bystanderClips(); all three have to
// agree. One rig serves all the looks because they differ in colours and headgear, not in the
// nodes that move.
Rig bystanderRig() {
  return {{"Model", "position", {}},
          {"Model", "rotation", {}},
          {"Model/Hips", "position", {0, 0.45f, 0}},
          {"Model/Hips", "rotation", {}},
          {"Model/Hips/Head", "rotation", {}},
          {"Model/Hips/ArmL", "rotation", {}},
          {"Model/Hips/ArmR", "rotation", {}},
          {"Model/LegL", "rotation", {}},
          {"Model/LegR", "rotation", {}}};
}

// The face is the same for all looks. The node must keep the name "Head", which the rig's path
// ends in.
Json bystanderHead(const Look& look) {
  Json head = node("Head", {0, 0.62f, 0});
  addChild(head, part("Face", SPHERE, "Skin", {}, {0.34f, 0.34f, 0.34f}));
  addChild(head, part("EyeL", BOX, "Black", {-0.06f, 0.02f, 0.16f}, {0.04f, 0.05f, 0.02f}));
  addChild(head, part("EyeR", BOX, "Black", {0.06f, 0.02f, 0.16f}, {0.04f, 0.05f, 0.02f}));
  addChild(head, part("Smile", BOX, "ImpMouth", {0, -0.07f, 0.155f}, {0.08f, 0.02f, 0.02f}));
  // The hair or beanie is a little wider than the face, 0.36 or 0.37 against 0.34, and set
  // slightly back, so it wraps the skull and leaves the eyes free. Any style other than 0, 1 or 2
  // gets the beanie and beard.
  switch (look.style) {
    case 0:
      addChild(head, part("Hair", SPHERE, look.hair, {0, 0.07f, -0.03f}, {0.37f, 0.26f, 0.35f}));
      addChild(head, part("Quiff", BOX, look.hair, {0, 0.17f, 0.1f}, {0.2f, 0.08f, 0.12f}, {-20, 0, 0}));
      break;
    case 1:
      addChild(head, part("Hair", SPHERE, look.hair, {0, 0.06f, -0.03f}, {0.37f, 0.28f, 0.36f}));
      addChild(head, part("Ponytail", SPHERE, look.hair, {0, 0.02f, -0.22f}, {0.14f, 0.26f, 0.14f}, {-25, 0, 0}));
      addChild(head, part("Bow", BOX, "ShirtBlue", {0, 0.12f, -0.19f}, {0.14f, 0.06f, 0.05f}));
      break;
    case 2:
      addChild(head, part("Hair", SPHERE, look.hair, {0, 0.03f, -0.04f}, {0.36f, 0.24f, 0.34f}));
      addChild(head, shape("Cap", CYLINDER, mat("CapRed"), {0, 0.14f, 0}, {0.36f, 0.12f, 0.36f}));
      addChild(head, part("Brim", BOX, "CapRed", {0, 0.1f, 0.18f}, {0.3f, 0.03f, 0.16f}));
      break;
    default:
      addChild(head, shape("Beanie", SPHERE, mat("ShirtBlue"), {0, 0.1f, -0.01f}, {0.37f, 0.26f, 0.36f}));
      addChild(head, part("Pompom", SPHERE, "White", {0, 0.25f, 0}, {0.1f, 0.1f, 0.1f}));
      addChild(head, part("Beard", BOX, look.hair, {0, -0.1f, 0.12f}, {0.24f, 0.14f, 0.1f}));
      break;
  }
  return head;
}

Json bystanderModel(const Look& look) {
  Json model = node("Model");
  Json hips = node("Hips", {0, 0.45f, 0});
  // The body first: the bystander gives its first renderer the session's shared body mesh.
  Json torso = node("Torso");
  // Unlike the other parts, the torso has no size or offset: the vertices of bystanderBody() are
  // already in the hips' space at full size.
  addComponent(torso, {{"type", "MeshRenderer"}, {"mesh", BYSTANDER_BODY}, {"material", mat(look.shirt)}});
  addChild(hips, std::move(torso));
  addChild(hips, bystanderHead(look));
  for (float s : {-1.0f, 1.0f}) {
    Json arm = node(s < 0 ? "ArmL" : "ArmR", {0.28f * s, 0.42f, 0});
    addChild(arm, part("Sleeve", BOX, look.shirt, {0, -0.1f, 0}, {0.12f, 0.22f, 0.12f}));
    addChild(arm, part("Hand", BOX, "Skin", {0, -0.3f, 0}, {0.1f, 0.2f, 0.1f}));
    addChild(hips, std::move(arm));
  }
  addChild(model, std::move(hips));
  // The legs start at the height of the hips but hang from the model, so they do not turn with the
  // hips. Joint 0.45, less 0.42 to the shoe's centre and 0.03 for half its height, puts the sole
  // at 0.
  for (float s : {-1.0f, 1.0f}) {
    Json leg = node(s < 0 ? "LegL" : "LegR", {0.11f * s, 0.45f, 0});
    addChild(leg, part("Leg", BOX, look.trousers, {0, -0.2f, 0}, {0.15f, 0.4f, 0.15f}));
    addChild(leg, part("Shoe", BOX, "Shoe", {0, -0.42f, 0.03f}, {0.16f, 0.06f, 0.22f}));
    addChild(model, std::move(leg));
  }
  return model;
}

// Numbers start at 1, and one outside the table would read past its end.
Json bystanderTemplate(int number) {
  const Look& look = kLooks[number - 1];
  // Enlarges the whole figure. The collider radius below is divided by it so that the reach stays
  // as given.
  const float s = 1.3f;
  Json root = node("Bystander_" + std::to_string(number), {}, {}, {s, s, s});
  root["tag"] = Layers::NPC_TAG;
  root["layer"] = Layers::CHARACTER;
  addComponent(root, {{"type", "SphereCollider"},
                      {"center", vec(0, 0.55, 0)},
                      {"radius", num(BYSTANDER_REACH / s)},
                      {"isTrigger", true}});
  // All bystanders play the same animation file, which works because their models use the same
  // node names.
  addComponent(root, {{"type", "Animator"}, {"controller", "Animations/Bystander"}, {"defaultState", "Idle"}});
  // All round: a bystander notices the runner from any side once he is close.
  addComponent(root, eyes(1.2f, 360, 0.1f, 0.3f));
  addComponent(root, {{"type", "NPC"}});
  // A bystander joins the runner and follows him over gaps: the shadow goes where the track is.
  addComponent(root, groundShadow(0.32f, 0.26f, 1.2f, 0.7f));
  addChild(root, bystanderModel(look));
  // The lift of 0.015 becomes 0.0195 under the root's scale, a little lower than the monsters'
  // cones at 0.03.
  addChild(root, viewCone(mat("ViewConeBystander"), 0.015f));
  return root;
}

std::vector<Clip> bystanderClips() {
  const std::string H = "Model/Hips", HD = H + "/Head", AL = H + "/ArmL", AR = H + "/ArmR";
  // Hip heights of 0.45, 0.48 and 0.39.
  const Vec3 hips{0, 0.45f, 0}, bob = hips + Vec3{0, 0.03f, 0}, dip = hips - Vec3{0, 0.06f, 0};
  std::vector<Clip> c;
  c.push_back(Clip("Idle", 1.2, true)
                  .pos(H, loop(1.2, {hips, bob}))
                  .rot(HD, loop(1.2, {{0, -6, 0}, {0, 6, 0}}))
                  .rot(AL, loop(1.2, {{0, 0, -4}, {0, 0, -8}}))
                  .rot(AR, loop(1.2, {{0, 0, 4}, {0, 0, 8}})));
  // Waving both arms overhead, swaying.
  c.push_back(Clip("Dance_Idle_01", 0.8, true)
                  .pos(H, loop(0.8, {hips, bob}))
                  .rot(H, loop(0.8, {{0, 0, -7}, {0, 0, 7}}))
                  .rot(HD, loop(0.8, {{0, 0, 8}, {0, 0, -8}}))
                  .rot(AL, loop(0.8, {{0, 0, -165}, {0, 0, -130}}))
                  .rot(AR, loop(0.8, {{0, 0, 130}, {0, 0, 165}})));
  // Jumping with fists pumping.
  c.push_back(Clip("Dance_Idle_02", 0.5, true)
                  .pos("Model", loop(0.5, {{}, {0, 0.18f, 0}}))
                  .rot(AL, loop(0.5, {{-60, 0, -20}, {-170, 0, -10}}))
                  .rot(AR, loop(0.5, {{-170, 0, 10}, {-60, 0, 20}}))
                  .rot("Model/LegL", loop(0.5, {{0, 0, 0}, {-30, 0, -8}}))
                  .rot("Model/LegR", loop(0.5, {{0, 0, 0}, {-30, 0, 8}})));
  // The twist: hips turning, arms out, knees bent.
  c.push_back(Clip("Dance_Idle_03", 0.6, true)
                  .pos(H, loop(0.6, {dip, hips}))
                  .rot(H, loop(0.6, {{0, -30, 0}, {0, 30, 0}}))
                  .rot(AL, loop(0.6, {{-30, 0, -85}, {30, 0, -85}}))
                  .rot(AR, loop(0.6, {{30, 0, 85}, {-30, 0, 85}}))
                  .rot("Model/LegL", loop(0.6, {{-15, 25, 0}, {-15, -25, 0}}))
                  .rot("Model/LegR", loop(0.6, {{-15, 25, 0}, {-15, -25, 0}})));
  // Disco: one arm points up and across, then down, the other on the hip.
  c.push_back(Clip("Dance_Idle_04", 0.9, true)
                  .pos(H, loop(0.9, {hips, dip}))
                  .rot(H, loop(0.9, {{0, 0, 6}, {0, 0, -6}}))
                  .rot(HD, loop(0.9, {{0, 15, 10}, {0, -10, -5}}))
                  .rot(AR, loop(0.9, {{0, 0, 150}, {-20, 0, 35}}))
                  .rot(AL, {{0, {0, 0, -40}}})
                  .rot("Model/LegL", loop(0.9, {{-10, 0, 0}, {0, 0, -12}}))
                  .rot("Model/LegR", loop(0.9, {{0, 0, 12}, {-10, 0, 0}})));
  // The hips rise twice per cycle, once for each step, while arms and legs swing once. Each arm
  // swings against the leg on its own side, and one key holds the forward lean of 10 degrees.
  c.push_back(Clip("Run", 0.45, true)
                  .rot("Model", {{0, {10, 0, 0}}})
                  .pos(H, loop(0.45, {hips, hips + Vec3{0, 0.04f, 0}, hips, hips + Vec3{0, 0.04f, 0}}))
                  .rot(AL, loop(0.45, {{-45, 0, 0}, {45, 0, 0}}))
                  .rot(AR, loop(0.45, {{45, 0, 0}, {-45, 0, 0}}))
                  .rot("Model/LegL", loop(0.45, {{40, 0, 0}, {-40, 0, 0}}))
                  .rot("Model/LegR", loop(0.45, {{-40, 0, 0}, {40, 0, 0}})));
  // One jump, down again at 0.4, then a pause until 0.8. The track begins and ends at the same
  // place, so it repeats cleanly without loop().
  c.push_back(Clip("Win", 0.8, true)
                  .pos("Model", {{0, {}}, {0.2, {0, 0.3f, 0}}, {0.4, {}}, {0.8, {}}})
                  .rot(AL, loop(0.8, {{0, 0, -150}, {0, 0, -165}}))
                  .rot(AR, loop(0.8, {{0, 0, 150}, {0, 0, 165}})));
  // Falls forward, to 96 degrees and back to 90, with the arms thrown out ahead; the monsters fall
  // backwards.
  c.push_back(Clip("Lose", 0.7, false)
                  .rot("Model", {{0, {}}, {0.45, {96, 0, 0}}, {0.7, {90, 0, 0}}})
                  .rot(AL, {{0, {}}, {0.45, {-170, 0, -20}}})
                  .rot(AR, {{0, {}}, {0.45, {-170, 0, 20}}}));
  return c;
}

// The shared body: a torso in the hips' space, wider at the shoulders than at the waist, its
// corners bevelled; every face its own vertices, so it shades flat.
Json bystanderBody() {
  // A horizontal cross-section: a rectangle given by its half sizes, with the corners cut off by
  // the bevel. The bevel must stay below both half sizes, or the points would cross over.
  struct Ring {
    float y, halfX, halfZ, bevel;
  };
  // From bottom to top, as the loop over the bands joins each ring to the next. The widths are
  // 0.40, 0.44 and 0.40.
  const Ring rings[] = {{0.0f, 0.2f, 0.125f, 0.05f}, {0.33f, 0.22f, 0.135f, 0.06f}, {0.47f, 0.2f, 0.12f, 0.07f}};
  auto corners = [](const Ring& r) {
    // Eight points around, clockwise from above starting at the front left.
    const float x = r.halfX, z = r.halfZ, b = r.bevel;
    // The order is the same for each ring, so point k of one ring lies below point k of the next.
    // The lowest ring starts with (-0.15, 0, 0.125), (0.15, 0, 0.125) and (0.2, 0, 0.075).
    return std::vector<Vec3>{{-x + b, r.y, z}, {x - b, r.y, z},   {x, r.y, z - b},   {x, r.y, -z + b},
                             {x - b, r.y, -z}, {-x + b, r.y, -z}, {-x, r.y, -z + b}, {-x, r.y, z - b}};
  };
  std::vector<Vec3> v;
  // Three indices into v per triangle.
  std::vector<uint32_t> t;
  // Any point well within the torso will do for telling outward from inward. It has to stay
  // between the lowest and highest ring if the heights change.
  const Vec3 inside{0, 0.24f, 0};
  // A flat polygon as a fan, wound to face away from the inside.
  auto face = [&](const std::vector<Vec3>& pts) {
    Vec3 centre{};
    for (const Vec3& p : pts) centre += p / float(pts.size());
    // The cross product of the first two edges gives the side the polygon faces; a negative dot
    // product with the direction away from the inside means it faces inwards. This needs at least
    // three points, the first three not in a line.
    bool flip = dot(cross(pts[1] - pts[0], pts[2] - pts[0]), centre - inside) < 0;
    // Taken before the points are added, so it is the index of this face's first vertex.
    uint32_t base = static_cast<uint32_t>(v.size());
    for (const Vec3& p : pts) v.push_back(p);
    // A polygon of n points gives n - 2 triangles, all sharing the first point: a quad becomes (0,
    // 1, 2) and (0, 2, 3), an octagon six triangles.
    for (uint32_t k = 1; k + 1 < pts.size(); ++k) {
      // Swapping the last two corners reverses the winding of the triangle.
      if (flip) t.insert(t.end(), {base, base + k + 1, base + k});
      else t.insert(t.end(), {base, base + k, base + k + 1});
    }
  };
  for (size_t r = 0; r + 1 < std::size(rings); ++r) {
    std::vector<Vec3> lo = corners(rings[r]), hi = corners(rings[r + 1]);
    for (size_t k = 0; k < 8; ++k) {
      // Wraps round, so the eighth quad joins point 7 back to point 0.
      size_t n = (k + 1) % 8;
      // The bevels cut at 45 degrees in all rings, so the lower and upper edges of a quad are
      // parallel and its four points lie in one plane, as a flat face requires.
      face({lo[k], lo[n], hi[n], hi[k]});
    }
  }
  // The top lid: its points run so that the normal already faces up, away from the inside, and no
  // flip is needed.
  face(corners(rings[std::size(rings) - 1]));
  // The bottom lid has its points in the same order, so its normal would also face up; the test in
  // face() finds this and flips it.
  face(corners(rings[0]));
  // Vertices are written as triples and triangles as one flat index list. Sixteen quads and two
  // octagons make 80 vertices and 44 triangles, or 132 indices.
  Json verts = Json::array(), tris = Json::array();
  for (const Vec3& p : v) verts.push_back(vec(p));
  for (uint32_t i : t) tris.push_back(i);
  return {{"kind", "mesh"}, {"name", "BystanderLow"}, {"vertices", verts}, {"triangles", tris}};
}

// The file names go through mat() just as in viewCone() and part(), so users and files meet at the
// same path.
void addConeMaterials(Output& out) {
  // Unlit and see-through, so the cones read the same in every light; warm for danger, soft for friends.
  out.add(mat("ViewConeMonster") + ".json", Json{{"kind", "material"},
                                                 {"shader", "unlit"},
                                                 {"color", "#FF3D1A70"},
                                                 {"transparent", true},
                                                 {"doubleSided", true},
                                                 {"fog", false}});
  // The last two digits are the opacity: 8C is 140 of 255, about 55 percent, against 70, or 112 of
  // 255, about 44 percent, for the monsters' cone.
  out.add(mat("ViewConeBystander") + ".json", Json{{"kind", "material"},
                                                   {"shader", "unlit"},
                                                   {"color", "#FFE45C8C"},
                                                   {"transparent", true},
                                                   {"doubleSided", true},
                                                   {"fog", false}});
  // Unlit but opaque, so the brute's eyes keep their full red in shadow as well.
  out.add(mat("MonsterEye") + ".json", Json{{"kind", "material"}, {"shader", "unlit"}, {"color", "#FF3A1A"}});
}

}  // namespace

// Collects documents in out and writes nothing to disk itself. The animation paths, less their
// ending, must equal the controller names in the templates. The order of the calls does not matter
// for the result, as Output keeps its files sorted by path.
void addCharacters(Output& out) {
  addConeMaterials(out);
  out.add(BYSTANDER_BODY + ".json", bystanderBody());
  out.add(SMALL_MONSTER + ".json", templateDoc(smallMonsterTemplate()));
  out.add("Animations/SmallMonster.json", animation("SmallMonster", impRig(), impClips()));
  out.add(BIG_MONSTER + ".json", templateDoc(bigMonsterTemplate()));
  out.add("Animations/BigMonster.json", animation("BigMonster", bruteRig(), bruteClips()));
  // Counts from 1, the numbering that bystanderTemplate() expects.
  for (int i = 1; i <= BYSTANDER_LOOKS; ++i) out.add(bystander(i) + ".json", templateDoc(bystanderTemplate(i)));
  out.add("Animations/Bystander.json", animation("Bystander", bystanderRig(), bystanderClips()));
}

}  // namespace stagegen
