/*
 * Checks how the asset store turns JSON files into templates and how it reads ahead in the
 * background. The TemplateTest cases share a fixture with a world and a temporary asset directory;
 * the AssetPrefetch cases build their own, as they need other clock options, two worlds in turn or
 * a custom asset kind. The usual path is to write a file, load or request it, drain the store
 * where the worker must have finished, then compare the result and the captured warnings.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/world.h"
#include "tests/support/platform_needs.h"
#include "tests/support/temp_assets.h"

using namespace ax;

namespace {
enum class Mood { Calm = 0, Angry = 1 };
// Carries one field for each kind of value the loader is tested on: numbers, a string, math types,
// an enum, a list and references to an object, a component and a stored template.
class Probe : public Component {
  AX_COMPONENT(Probe)
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string label;
  Vec3 offset;
  Quat turn;
  Color tint;
  Mood mood = Mood::Calm;
  std::vector<int> numbers;
  Ref<GameObject> target;
  Ref<Probe> peer;
  Ref<GameObject> prefab;
  // Left out of the registration below, so no template can set it and it counts real awakenings
  // only.
  int awakeCount = 0;
  void onAwake() override { ++awakeCount; }
};
}  // namespace
AX_REGISTER(Probe, count, speed, flag, label, offset, turn, tint, mood, numbers, target, peer, prefab)

namespace {
// The component type is registered once for the suite, while each test gets a new world and asset
// directory, so files written by one test are not there for the next.
class TemplateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerComponent<Probe>(); }
  World world;
  axtest::TempAssets assets;
};

// The reference paths start at the root object: "Body/Axe" is a grandchild, which appears later in
// the text than the component pointing at it, so references can only be resolved once the children
// exist.
const char* kGood = R"({"kind": "template", "root": {
  "name": "Runner", "tag": "Player", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
  "components": [{"type": "Probe", "count": 5, "speed": 2.5, "flag": true, "label": "hi",
                  "offset": [0, 1, 0], "turn": [0, 0, 90], "tint": "#FF8000", "mood": 1,
                  "numbers": [1, 2, 3], "target": "Body/Axe", "peer": "Body", "prefab": {"asset": "Props/Plank"}}],
  "children": [{"name": "Body", "components": [{"type": "Probe", "target": ""}],
                "children": [{"name": "Axe", "active": false}]},
               {"template": "Props/Plank", "name": "Plank1", "position": [0, 5, 0]}]}})";
// The scale is set here and not overridden where the plank is nested, which lets the test tell
// merged values from defaults.
const char* kPlank =
    R"({"root": {"name": "Plank", "scale": [1, 0.2, 2], "components": [{"type": "Probe", "count": 9}]}})";

// A template whose objects nest `levels` deep, each the only child of the one above.
std::string nestedChildren(int levels) {
  // For 2 levels this gives {"root": {"name": "n", "children": [{"name": "n", "children":
  // [{}]}]}}. The JSON depth is 2 x levels + 2: the outer object, two per level and the innermost
  // empty object.
  std::string text = R"({"root": )";
  for (int i = 0; i < levels; ++i) text += R"({"name": "n", "children": [)";
  text += "{}";
  for (int i = 0; i < levels; ++i) text += "]}";
  return text + "}";
}
}  // namespace

TEST_F(TemplateTest, ATemplateBuildsEveryFieldAndReference) {
  assets.write("Stage.json", kGood);
  assets.write("Props/Plank.json", kPlank);
  GameObject* t = AssetStore::loadTemplate("Stage");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->isTemplate());
  auto* p = t->getComponent<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->awakeCount, 0) << "a template never comes to life";
  EXPECT_EQ(p->count, 5);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->label, "hi");
  EXPECT_EQ(p->offset, (Vec3{0, 1, 0}));
  // Compared by angle with a tolerance, since converting Euler degrees to a quaternion may round
  // differently.
  EXPECT_LT(angle(p->turn, Quat::euler(0, 0, 90)), 0.01f);
  EXPECT_EQ(p->tint, Color::hex(0xFF8000));
  EXPECT_EQ(p->mood, Mood::Angry);
  EXPECT_EQ(p->numbers, (std::vector<int>{1, 2, 3}));
  // The reference must point into this template's own tree, which is what a later copy has to
  // redirect.
  EXPECT_EQ(p->target.get(), t->transform()->find("Body/Axe")->gameObject());
  EXPECT_EQ(p->peer.get(), t->transform()->find("Body")->gameObject()->getComponent<Probe>());
  EXPECT_EQ(p->prefab.get(), AssetStore::loadTemplate("Props/Plank")) << "an asset reference is the stored template";
  EXPECT_EQ(t->tag(), "Player");
  EXPECT_EQ(t->layer(), 3);
  auto* plank = t->transform()->find("Plank1");
  ASSERT_NE(plank, nullptr) << "a nested template takes its new name";
  EXPECT_EQ(plank->localPosition(), (Vec3{0, 5, 0}));
  EXPECT_EQ(plank->localScale(), (Vec3{1, 0.2f, 2})) << "and keeps what it did not override";
  EXPECT_EQ(plank->gameObject()->getComponent<Probe>()->count, 9);
  // Pointer equality shows the second load returned the same template and did not build another.
  EXPECT_EQ(AssetStore::loadTemplate("Stage"), t) << "cached";
}

TEST_F(TemplateTest, InstancesAreIndependentLiveCopies) {
  assets.write("Stage.json", kGood);
  assets.write("Props/Plank.json", kPlank);
  GameObject* t = AssetStore::loadTemplate("Stage");
  ASSERT_NE(t, nullptr);
  GameObject* a = world.instantiate(t);
  GameObject* b = world.instantiate(t);
  auto* pa = a->getComponent<Probe>();
  EXPECT_EQ(pa->awakeCount, 1) << "a template stored active comes to life at once";
  // The copy's reference has to lead to its own axe; one still pointing at the template's axe
  // would fail here.
  EXPECT_EQ(pa->target.get(), a->transform()->find("Body/Axe")->gameObject());
  EXPECT_FALSE(pa->target->activeSelf());
  // Writing to one copy must reach neither its sibling nor the template, which both still read 5.
  pa->count = 99;
  EXPECT_EQ(b->getComponent<Probe>()->count, 5);
  EXPECT_EQ(t->getComponent<Probe>()->count, 5);
  EXPECT_EQ(world.findObjectOfType<Probe>(), pa) << "templates are not part of the scene";
  EXPECT_TRUE(nearlyEqual(a->transform()->position(), {1, 2, 3}));
}

// Every row is a file with one defect and a piece of the reason its warning must contain. The file
// name is the row's name, so the same string serves to load it and to find it in the warning.
TEST_F(TemplateTest, MalformedTemplatesAreNotFoundWithAWarningNamingFileAndReason) {
  struct Case {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"BadJson", "{\"root\": {", "not valid JSON"},
      {"UnknownComponent", R"({"root": {"components": [{"type": "Nope"}]}})", "unknown component 'Nope'"},
      {"UnknownField", R"({"root": {"components": [{"type": "Probe", "nope": 1}]}})", "no field 'nope'"},
      {"WrongType", R"({"root": {"components": [{"type": "Probe", "count": "five"}]}})", "Probe.count"},
      {"FloatForInt", R"({"root": {"components": [{"type": "Probe", "count": 1.5}]}})", "whole number"},
      {"Dangling", R"({"root": {"components": [{"type": "Probe", "target": "Ghost"}]}})", "'Ghost'"},
      {"NoComponent",
       R"({"root": {"name": "a", "components": [{"type": "Probe", "peer": "Kid"}], "children": [{"name": "Kid"}]}})",
       "expected component"},
      {"Cycle", R"({"root": {"children": [{"template": "Cycle"}]}})", "includes itself"},
      {"BadLayer", R"({"root": {"layer": 40}})", "layer"},
      {"NoRoot", R"({"kind": "template"})", "root"},
      {"UnknownMember", R"({"root": {"colour": 1}})", "unknown member 'colour'"},
      // Refused while parsing: building (or copying) it would recurse once per level.
      {"DeepChildren", nestedChildren(20000), "nested deeper than 256 levels"},
  };
  for (auto& c : cases) {
    assets.write(std::string(c.name) + ".json", c.text);
    // Made anew for each row, so the count of one warning never includes those of earlier rows.
    LogCapture logs;
    // Taken before the load so that objects left behind by a half-built template would show up as
    // a difference.
    size_t before = world.objectCount();
    EXPECT_EQ(AssetStore::loadTemplate(c.name), nullptr) << c.name;
    // An assertion and not an expectation, because the next line indexes the first warning and
    // needs it to exist.
    ASSERT_EQ(logs.count(LogLevel::Warning), 1u) << c.name;
    std::string w = logs.texts(LogLevel::Warning)[0];
    EXPECT_NE(w.find(std::string(c.name) + ".json"), std::string::npos) << w;
    EXPECT_NE(w.find(c.reason), std::string::npos) << c.name << ": " << w;
    EXPECT_EQ(world.objectCount(), before);
    // A second attempt must fail again without adding a warning, so code that keeps asking for a
    // broken asset does not flood the log.
    EXPECT_EQ(AssetStore::loadTemplate(c.name), nullptr);
    EXPECT_EQ(logs.count(LogLevel::Warning), 1u) << "said once";
  }
}

// The table tests the path text alone: "Prefabs/UI/Loading" passes though no such file was
// written. The row with a null character gives its length of 3 explicitly, since a plain literal
// would be cut to "O".
TEST_F(TemplateTest, PathsAreConfinedToTheAssetRoot) {
  assets.write("Ok.json", R"({"root": {}})");
  struct Case {
    std::string path;
    bool safe;
  } cases[] = {
      {"Ok", true},
      {"Prefabs/UI/Loading", true},
      {"/etc/passwd", false},
      {"../Ok", false},
      {"a/../Ok", false},
      {"a\\Ok", false},
      {std::string("O\0k", 3), false},
      {"", false},
      {"a//b", false},
      {"./Ok", false},
      {"C:/x", false},
  };
  for (auto& c : cases) EXPECT_EQ(AssetStore::isSafePath(c.path), c.safe) << c.path;
  EXPECT_TRUE(AssetStore::readFile("Ok", ".json").has_value());
  // This path climbs out of the asset directory and back in, to the very file read just above. The
  // refusal therefore comes from the path's form and not from a missing file.
  EXPECT_FALSE(AssetStore::readFile("../" + std::filesystem::path(assets.dir()).filename().string() + "/Ok", ".json"));
}

// Covers requests that end with a result and those that end with none: a file of another kind, a
// missing one and one nested too deeply. A failed request must still become done, or whoever waits
// on it would wait forever.
TEST_F(TemplateTest, BackgroundLoadsAreTyped) {
  assets.write("Thing.json", R"({"root": {"name": "Thing"}})");
  assets.write("Mat.json", R"({"kind": "material", "color": "#FFFFFF"})");
  AssetRequest t = AssetStore::requestTemplate("Thing");
  AssetRequest asClip = AssetStore::request<AudioClip>("Thing");
  AssetRequest notTemplate = AssetStore::requestTemplate("Mat");
  AssetRequest missing = AssetStore::requestTemplate("Nothing/Here");
  assets.write("Deep.json", nestedChildren(20000));
  AssetRequest deep = AssetStore::requestTemplate("Deep");
  // Opened before the drain, so that the warning about the deep file is caught when the result
  // comes in.
  LogCapture logs;
  AssetStore::drain();
  ASSERT_TRUE(t.isDone());
  ASSERT_NE(t.asTemplate(), nullptr);
  EXPECT_EQ(t.asTemplate()->name(), "Thing");
  EXPECT_TRUE(asClip.isDone());
  EXPECT_EQ(notTemplate.asTemplate(), nullptr);
  EXPECT_TRUE(missing.isDone());
  EXPECT_EQ(missing.asTemplate(), nullptr);
  EXPECT_TRUE(deep.isDone());
  EXPECT_EQ(deep.asTemplate(), nullptr);
  EXPECT_TRUE(logs.contains(LogLevel::Warning, "nested deeper than 256 levels"));
}

// The nesting depth is 2 x 127 + 2 = 256, exactly the limit; 128 levels would give 258 and be
// refused.
TEST_F(TemplateTest, NestingUpToTheLimitStillBuilds) {
  // Each level is an object and its children array: 127 levels of children stay within 256.
  assets.write("Tall.json", nestedChildren(127));
  GameObject* t = AssetStore::loadTemplate("Tall");
  ASSERT_NE(t, nullptr);
  int depth = 0;
  // Follows the first child down to the innermost empty object, counting one step per level.
  for (Transform* x = t->transform(); x->childCount() > 0; x = x->child(0)) ++depth;
  EXPECT_EQ(depth, 127);
}

TEST(AssetPrefetch, TheNextRequestTakesOverTheReadAndOnlyThatOne) {
  // A world on the real clock: polls do not wait for the worker, as in a windowed run.
  World world(WorldOptions{false});
  axtest::TempAssets assets;
  assets.write("Screen.json", R"({"root": {"name": "First"}})");
  assets.write("Clip.wav", "not a wave file");
  AssetStore::prefetchTemplate("Screen");
  AssetStore::prefetchTemplate("Screen");  // twice is one read
  AssetStore::prefetch<AudioClip>("Nothing/Here");
  // The read must have finished before the file is overwritten, or it could pick up the second
  // text.
  AssetStore::drain();
  // The file changes after the read: the taker gets what was read, done at its first poll.
  assets.write("Screen.json", R"({"root": {"name": "Second"}})");
  AssetRequest taken = AssetStore::requestTemplate("Screen");
  ASSERT_TRUE(taken.isDone());
  ASSERT_NE(taken.asTemplate(), nullptr);
  EXPECT_EQ(taken.asTemplate()->name(), "First");
  AssetRequest missing = AssetStore::request<AudioClip>("Nothing/Here");
  EXPECT_TRUE(missing.isDone()) << "a prefetched miss is a miss at once";
  EXPECT_EQ(missing.as<AudioClip>(), nullptr);
  // A prefetch is taken once; a later request reads again (and finds the template cached).
  AssetRequest again = AssetStore::requestTemplate("Screen");
  AssetStore::drain();
  ASSERT_TRUE(again.isDone());
  EXPECT_EQ(again.asTemplate(), taken.asTemplate());
}

// The first world ends with a finished read that no request claimed. If it survived into the
// second world, the request there would be served "Old".
TEST(AssetPrefetch, ANewWorldForgetsReadsNobodyTook) {
  axtest::TempAssets assets;
  assets.write("Screen.json", R"({"root": {"name": "Old"}})");
  {
    World first;
    AssetStore::prefetchTemplate("Screen");
    AssetStore::drain();
  }
  World second;
  assets.write("Screen.json", R"({"root": {"name": "New"}})");
  AssetRequest r = AssetStore::requestTemplate("Screen");
  ASSERT_TRUE(r.isDone());
  ASSERT_NE(r.asTemplate(), nullptr);
  EXPECT_EQ(r.asTemplate()->name(), "New");
}

namespace {
// A kind whose decoder may run on the loading thread: it notes where it ran and how often.
struct Note {
  std::string text;
};
// Atomic because the decoder updates these on the loading thread while the test reads them on the
// main one.
std::atomic<int> noteDecodes{0};
std::atomic<bool> noteOffMain{false};
// A plain variable, so it has to be set before the first prefetch hands work to the other thread.
std::thread::id mainThread;
void registerNotes() {
  AssetStore::registerKind<Note>(
      ".note", "",
      [](const std::vector<uint8_t>& bytes, const std::string&, std::string& error) {
        ++noteDecodes;
        // The flag is only ever raised here; a test must lower it before the work it wants to
        // observe.
        if (std::this_thread::get_id() != mainThread) noteOffMain = true;
        std::string text(bytes.begin(), bytes.end());
        // Failure is a null result plus a reason, and that reason must turn up in the warning of
        // the load. The null is typed because both returns of the lambda have to agree.
        if (text == "bad") {
          error = "a bad note";
          return std::shared_ptr<Note>();
        }
        return std::make_shared<Note>(Note{text});
      },
      true);
}
}  // namespace

TEST(AssetPrefetch, ABackgroundKindIsDecodedOffTheMainThreadAndTakenOverByTheLoad) {
  AX_NEEDS(axtest::Need::LoadingThread);
  World world(WorldOptions{false});
  axtest::TempAssets assets;
  mainThread = std::this_thread::get_id();
  registerNotes();
  assets.write("Good.note", "hello");
  assets.write("Bad.note", "bad");
  // These counters are global, so they are reset before the prefetches to make the exact count of
  // 2 meaningful.
  noteDecodes = 0;
  noteOffMain = false;
  AssetStore::prefetch<Note>("Good");
  AssetStore::prefetch<Note>("Bad");
  AssetStore::drain();
  EXPECT_EQ(noteDecodes.load(), 2) << "both decoded ahead of their loads";
  EXPECT_TRUE(noteOffMain.load()) << "on the loading thread";
  // The loads take what the worker made: no second decode, and a refusal is logged once, here.
  LogCapture capture;
  std::shared_ptr<Note> good = AssetStore::load<Note>("Good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->text, "hello");
  EXPECT_EQ(AssetStore::load<Note>("Bad"), nullptr);
  // Loading the refused note again must neither decode it anew nor log it twice: the count stays
  // at 2 and the warnings at 1.
  EXPECT_EQ(AssetStore::load<Note>("Bad"), nullptr);
  EXPECT_EQ(noteDecodes.load(), 2);
  EXPECT_EQ(capture.count(LogLevel::Warning), 1u);
  EXPECT_TRUE(capture.contains(LogLevel::Warning, "a bad note"));
  EXPECT_EQ(AssetStore::load<Note>("Good"), good) << "cached";
  // A request of a background kind is decoded by the worker too.
  noteOffMain = false;
  assets.write("Later.note", "later");
  AssetRequest r = AssetStore::request<Note>("Later");
  AssetStore::drain();
  ASSERT_TRUE(r.isDone());
  ASSERT_NE(r.as<Note>(), nullptr);
  EXPECT_EQ(r.as<Note>()->text, "later");
  EXPECT_TRUE(noteOffMain.load());
}
