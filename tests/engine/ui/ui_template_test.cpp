// Screens are templates: widgets with their fields, references by path, and
// persistent calls naming an object, a component type and an operation.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/render_texture.h"
#include "engine/scene/registry_fields.h"
#include "engine/ui/button.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/toggle.h"
#include "tests/engine/ui/ui_fixture.h"

namespace {
// A screen component of the kind the game's screens are.
class ProbeScreen : public ax::Component {
  AX_COMPONENT(ProbeScreen)

 public:
  // Calls in the order they arrive, kept per instance, so a test can tell which copy of a screen
  // was reached.
  std::vector<std::string> calls;
  void Play() { calls.push_back("Play"); }
  // Takes the value of the event that calls it. A click carries none, so wiring this to onClick is
  // one of the refused cases below.
  void Sound(bool on) { calls.push_back(on ? "Sound on" : "Sound off"); }
  void Pick(int i) { calls.push_back("Pick " + std::to_string(i)); }
};
}  // namespace
AX_REGISTER(ProbeScreen)
AX_OPERATIONS(ProbeScreen, Play, Sound, Pick)

namespace ax {
namespace {

class UiTemplateTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite: the templates name ProbeScreen and its
  // operations as strings, so both must be registered before one is loaded.
  static void SetUpTestSuite() {
    registerComponent<ProbeScreen>();
    registerOperations<ProbeScreen>();
  }
  // Built afresh for each test. Members are destroyed in reverse order, so the asset folder goes
  // before the world does.
  World world;
  axtest::UiAssets assets;
};

// Builds a Menu screen with a Play button and a Sound toggle. The extra texts are pasted right
// after the widget's type, so a non-empty one must begin with a comma: passing , "targetGraphic":
// "Play" makes the button read {"type": "Button", "targetGraphic": "Play"}.
std::string screen(const std::string& buttonExtra, const std::string& toggleExtra = "",
                   const std::string& sprite = "button_green") {
  return R"({"root": {"name": "Menu", "components": [{"type": "RectTransform"}, {"type": "ProbeScreen"}],
    "children": [
      {"name": "Play", "components": [{"type": "RectTransform"}, {"type": "ImageView", "sprite": "Textures/UI/)" +
         sprite + R"("},
        {"type": "Button")" +
         buttonExtra + R"(}]},
      {"name": "Sound", "components": [{"type": "RectTransform"}, {"type": "ImageView"},
        {"type": "Toggle")" +
         toggleExtra + R"(}]}]}})";
}

TEST_F(UiTemplateTest, PersistentCallsReachTheInstancesOwnComponents) {
  // An empty target stands for the template's root, where ProbeScreen sits. The two calls of
  // onClick run in list order, and 3 arrives as the int of Pick.
  assets.write(
      "Menu.json",
      screen(
          R"(, "onClick": [{"target": "", "component": "ProbeScreen", "operation": "Play"},
                                     {"target": "", "component": "ProbeScreen", "operation": "Pick", "argument": 3}])",
          R"(, "isOn": false, "onValueChanged": [{"target": "", "component": "ProbeScreen", "operation": "Sound"}])"));
  GameObject* tpl = AssetStore::loadTemplate("Menu");
  ASSERT_NE(tpl, nullptr);
  GameObject* a = world.instantiate(tpl);
  GameObject* b = world.instantiate(tpl);
  a->transform()->find("Play")->gameObject()->getComponent<Button>()->onClick.invoke();
  // The template starts the toggle off, so this is a real change and the event fires with true.
  a->transform()->find("Sound")->gameObject()->getComponent<Toggle>()->setIsOn(true);
  EXPECT_EQ(a->getComponent<ProbeScreen>()->calls, (std::vector<std::string>{"Play", "Pick 3", "Sound on"}))
      << "the toggle's own value goes to an operation that takes a bool";
  EXPECT_TRUE(b->getComponent<ProbeScreen>()->calls.empty()) << "each instance calls its own screen";
  EXPECT_TRUE(tpl->getComponent<ProbeScreen>()->calls.empty());
}

TEST_F(UiTemplateTest, BadScreensAreRefusedWithOneWarningNamingTheFileAndTheReason) {
  struct Case {
    const char* name;
    // Owns its text, because screen returns a temporary that a plain pointer would outlive.
    std::string text;
    // Only a part of the expected warning, searched for in the whole text.
    const char* reason;
  } cases[] = {
      {"UnknownField", screen(R"(, "onTap": [])"), "Button has no field 'onTap'"},
      {"TargetNamesNothing",
       screen(R"(, "onClick": [{"target": "Nowhere", "component": "ProbeScreen", "operation": "Play"}])"),
       "'Nowhere' names no object"},
      {"NoSuchOperation", screen(R"(, "onClick": [{"target": "", "component": "ProbeScreen", "operation": "Fly"}])"),
       "ProbeScreen has no operation 'Fly'"},
      {"NoSuchComponent", screen(R"(, "onClick": [{"target": "", "component": "Nope", "operation": "Play"}])"),
       "unknown component 'Nope'"},
      {"ComponentNotOnTarget",
       screen(R"(, "onClick": [{"target": "Play", "component": "ProbeScreen", "operation": "Play"}])"),
       "without the expected component"},
      {"ArgumentOfTheWrongKind",
       screen(R"(, "onClick": [{"target": "", "component": "ProbeScreen", "operation": "Pick", "argument": "three"}])"),
       "ProbeScreen.Pick takes a whole number"},
      {"ValueTheEventDoesNotGive",
       screen(R"(, "onClick": [{"target": "", "component": "ProbeScreen", "operation": "Sound"}])"), "takes a bool"},
      {"SpriteNotInTheAtlas", screen("", "", "button_purple"), "sprite 'button_purple' is not in the atlas"},
      {"GraphicPathNamesNothing", screen(R"(, "targetGraphic": "Play/Missing")"), "'Play/Missing' names no object"},
  };
  for (auto& c : cases) {
    // Each case has its own file name, so no load can be answered from another case's cached
    // asset.
    assets.write(std::string(c.name) + ".json", c.text);
    // A new capture per case keeps the count of one warning to this case alone.
    LogCapture logs;
    EXPECT_EQ(AssetStore::loadTemplate(c.name), nullptr) << c.name;
    // Stops the test unless there is exactly one warning, as the next line takes the first.
    ASSERT_EQ(logs.count(LogLevel::Warning), 1u) << c.name;
    std::string w = logs.texts(LogLevel::Warning)[0];
    EXPECT_NE(w.find(std::string(c.name) + ".json"), std::string::npos) << w;
    EXPECT_NE(w.find(c.reason), std::string::npos) << c.name << ": " << w;
  }
}

TEST_F(UiTemplateTest, ACameraAndAnImageNamingOneRenderTextureShareIt) {
  // Not under Textures/: that folder is the game's own, linked in read-only.
  assets.write("Previews/Skin.json", R"({"kind": "RenderTexture", "width": 256, "height": 128})");
  assets.write("Shop.json", R"({"root": {"name": "Shop", "children": [
      {"name": "Camera", "components": [{"type": "Camera", "targetTexture": "Previews/Skin", "cullingMask": 256,
                                         "clearFlags": 1, "backgroundColor": [0, 0, 0, 0]}]},
      {"name": "Preview", "components": [{"type": "RectTransform"}, {"type": "ImageView", "renderTexture": "Previews/Skin"}]}]}})");
  GameObject* shop = AssetStore::loadTemplate("Shop");
  ASSERT_NE(shop, nullptr);
  // Reads the components of the template itself; no instance is needed for the references to be
  // set.
  auto* cam = shop->transform()->find("Camera")->gameObject()->getComponent<Camera>();
  auto* img = shop->transform()->find("Preview")->gameObject()->getComponent<ImageView>();
  ASSERT_TRUE(cam->targetTexture);
  // Compares pointers, not contents: both fields must hold the same texture object.
  EXPECT_EQ(cam->targetTexture, img->renderTexture);
  EXPECT_EQ(cam->targetTexture->width(), 256);
  EXPECT_TRUE(cam->targetTexture->isRenderTarget());
  // The texture is 256 by 128, hence 2.
  EXPECT_FLOAT_EQ(cam->aspect(), 2) << "a target camera sees with its texture's shape";
  // The culling mask 256 is 1 << 8, so bit 8 is the one layer drawn.
  EXPECT_TRUE(cam->drawsLayer(8));
  EXPECT_FALSE(cam->drawsLayer(0));
  // Bad render textures are refused like any bad asset.
  for (const char* bad : {R"({"kind": "RenderTexture", "width": 0, "height": 128})",
                          R"({"kind": "RenderTexture", "width": 64, "height": 64, "depth": 24})"}) {
    assets.write("Previews/Bad.json", bad);
    // Both bad texts use one path, so the cache is emptied to make the second load read the new
    // file.
    AssetStore::clearCache();
    LogCapture logs;
    EXPECT_EQ(AssetStore::load<RenderTexture>("Previews/Bad"), nullptr) << bad;
  }
  // Creating one from code has limits too and reports them with a null result.
  EXPECT_EQ(RenderTexture::create(5000, 10), nullptr);
}

TEST_F(UiTemplateTest, ReferenceFieldsCanBeReadByName) {
  assets.write("Menu.json", screen(R"(, "targetGraphic": "Play")"));
  GameObject* menu = world.instantiate(AssetStore::loadTemplate("Menu"));
  ASSERT_NE(menu, nullptr);
  const FieldInfo* f = Registry::find("Button")->field("targetGraphic");
  // refs is empty for a field that holds no reference, so it is checked before the call below.
  ASSERT_TRUE(f && f->refs);
  std::vector<ObjectId> ids;
  Button* button = menu->transform()->find("Play")->gameObject()->getComponent<Button>();
  f->refs(button, ids);
  ASSERT_EQ(ids.size(), 1u);
  // The template's path named only the object Play; the field resolved it to the ImageView there.
  EXPECT_EQ(Object::find(ids[0]), menu->transform()->find("Play")->gameObject()->getComponent<ImageView>());
  EXPECT_FALSE(Registry::find("Button")->field("interactable")->refs) << "a bool holds no element";
}

}  // namespace
}  // namespace ax
