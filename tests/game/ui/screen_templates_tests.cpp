// The screen templates as the boot loads them: the checked-in files are what tools/screengen
// writes, every one builds with its screen component and its references in place, and they
// keep the look's rules (buttons a thumb can hit, white text outlined).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/label.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/toggle.h"
#include "game/core/Const.h"
#include "game/ui/UIGameplay.h"
#include "game/ui/UILeave.h"
#include "game/ui/UILoading.h"
#include "game/ui/UIManager.h"
#include "game/ui/UIMenu.h"
#include "game/ui/UIPause.h"
#include "game/ui/UISettings.h"
#include "game/ui/UITransition.h"
#include "tests/support/platform_needs.h"
#include "tests/support/read_text.h"
#include "tests/support/real_assets.h"

namespace fs = std::filesystem;

namespace {

// Depth first, parent before child: the visitor sees an object before its children are listed, so
// it must not destroy the object it is given. A visitor that returns early skips only that object;
// the walk still goes down into its children.
template <class T>
void walk(ax::GameObject* go, const T& visit) {
  visit(go);
  for (ax::Transform* c : go->transform()->children()) walk(c->gameObject(), visit);
}

// Runs the generator into a scratch folder and compares three things: the file names on both
// sides, each file's text, and the names against the list of screens the boot uses. A screen
// without a template fails here, and so does a template without a screen.
TEST(ScreenTemplates, TheCheckedInScreensAreWhatTheGeneratorWrites) {
  AX_NEEDS(axtest::Need::Generators);
  const fs::path tool = fs::path(AX_BINARY_DIR) / "tools" / "screengen";
  ASSERT_TRUE(fs::exists(tool)) << "build the screengen tool first: " << tool;
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  fs::path dir = fs::temp_directory_path() / ("ax_screengen_" + std::to_string(::getpid()));
  // A folder left by an earlier process with the same id would add stale files to the fresh set.
  fs::remove_all(dir);
  ASSERT_EQ(std::system((tool.string() + " " + dir.string() + " >/dev/null").c_str()), 0);
  // Sets, because a directory is listed in no fixed order.
  std::set<std::string> fresh, kept;
  for (const auto& e : fs::directory_iterator(dir / "Prefabs" / "UI")) fresh.insert(e.path().filename().string());
  for (const auto& e : fs::directory_iterator(fs::path(AX_ASSETS_DIR) / "Prefabs" / "UI"))
    kept.insert(e.path().filename().string());
  EXPECT_EQ(fresh, kept) << "regenerate with: screengen assets";
  for (const std::string& f : fresh)
    EXPECT_EQ(axtest::readText(dir / "Prefabs" / "UI" / f),
              axtest::readText(fs::path(AX_ASSETS_DIR) / "Prefabs" / "UI" / f))
        << f << ": regenerate with: screengen assets";
  std::set<std::string> names;
  for (const std::string& n : UIManager::ScreenNames()) names.insert(n + ".json");
  EXPECT_EQ(fresh, names) << "one template per screen the boot builds";
  fs::remove_all(dir);
}

// A world with nothing but a canvas: the screens are loaded straight from their templates, without
// booting the game, so a failure here points at a template or its component.
class ScreenTemplatesTest : public ::testing::Test {
 protected:
  ax::World world;
  axtest::RealAssets assets;
  ax::GameObject* canvas = nullptr;
  void SetUp() override {
    canvas = world.createObject("Canvas");
    canvas->addComponent<ax::Canvas>();
  }
  // Null when the template cannot be loaded, so callers assert on the result before using it. The
  // instance stays in the world under the canvas until a test destroys it.
  ax::GameObject* load(const std::string& name) {
    ax::GameObject* t = ax::AssetStore::loadTemplate(Const::UI_PATH + name);
    return t ? world.instantiate(t, canvas->transform()) : nullptr;
  }
};

// The loop leaves all its screens in the world, and the checks after it find them there by
// component type. A row taken out of the table therefore also breaks the checks on that screen's
// references.
TEST_F(ScreenTemplatesTest, EachScreenBuildsWithItsComponentAndEveryReference) {
  // Started before the first load, so that warnings and errors from building any of the screens
  // are counted after the loop.
  ax::LogCapture logs;
  struct Case {
    const char* name;
    const char* component;  // "" for none
  };
  const Case cases[] = {{"Loading", "UILoading"},
                        {"MainMenu", "UIMenu"},
                        {"Gameplay", "UIGameplay"},
                        {"Tutorial", ""},
                        {"HouseView", "UIHouseView"},
                        {"Shop", "UIShop"},
                        {"Settings", "UISettings"},
                        {"ProgressHouse", "UIGetSkin"},
                        {"Win", "UIWin"},
                        {"Lose", "UILose"},
                        {"Leave", "UILeave"},
                        {"Transition", "UITransition"},
                        {"Raycast", ""},
                        {"Pause", "UIPause"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ax::GameObject* root = load(c.name);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), c.name);
    ASSERT_NE(root->getComponent<ax::RectTransform>(), nullptr);
    EXPECT_EQ(root->getComponent<ax::RectTransform>()->anchorMax, (ax::Vec2{1, 1})) << "screens fill the canvas";
    // An empty name starts with its terminating zero, so this is false for the screens listed
    // without a component.
    if (*c.component) {
      EXPECT_NE(ax::componentByType(root, c.component), nullptr);
    }
  }
  EXPECT_EQ(logs.count(ax::LogLevel::Warning) + logs.count(ax::LogLevel::Error), 0u);

  // The designer references the screens' code follows.
  UIMenu* menu = world.findObjectOfType<UIMenu>(true);
  ASSERT_NE(menu, nullptr);
  // The addresses are listed, so the menu's own fields are tested, not copies of them.
  for (auto* b : {&menu->settings, &menu->play, &menu->shop, &menu->house}) EXPECT_TRUE(*b);
  EXPECT_TRUE(menu->money && menu->level);
  UIGameplay* run = world.findObjectOfType<UIGameplay>(true);
  ASSERT_NE(run, nullptr);
  EXPECT_TRUE(run->level && run->fillBar && run->pause);
  EXPECT_EQ(run->fillBar->imageType, ax::ImageType::Filled);
  UILoading* loading = world.findObjectOfType<UILoading>(true);
  ASSERT_NE(loading, nullptr);
  EXPECT_TRUE(loading->loading && loading->loadingBar);
  UILeave* leave = world.findObjectOfType<UILeave>(true);
  ASSERT_NE(leave, nullptr);
  EXPECT_TRUE(leave->cancel && leave->confirm);
  UITransition* cover = world.findObjectOfType<UITransition>(true);
  ASSERT_NE(cover, nullptr);
  ASSERT_TRUE(cover->background);
  EXPECT_EQ(cover->background->alpha(), 0.0f) << "the cover is clear at rest";
  UISettings* settings = world.findObjectOfType<UISettings>(true);
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->accept);
  // The switch tests pick these entries by position: 0 is sound and 1 is vibration. The pause
  // panel has 0 sound, 1 music and 2 vibration, so a changed count or order breaks them.
  ASSERT_EQ(settings->toggleData.size(), 2u);
  for (const auto& e : settings->toggleData) EXPECT_TRUE(e.toggle && e.backgroundOn && e.handleOn) << e.name;
  UIPause* pause = world.findObjectOfType<UIPause>(true);
  ASSERT_NE(pause, nullptr);
  EXPECT_TRUE(pause->resume && pause->home && pause->countdown);
  ASSERT_EQ(pause->toggleData.size(), 3u);
  for (const auto& e : pause->toggleData) {
    EXPECT_TRUE(e.toggle && e.backgroundOn && e.handle) << e.name;
    // The expectation above does not stop the test, so a missing handle must be kept from being
    // dereferenced.
    if (e.handle) {
      // The handle stands at plus kHandleX when on and slides to minus kHandleX when off.
      EXPECT_EQ(e.handle->anchoredPosition.x, UIPause::kHandleX) << e.name << " starts on";
    }
  }
  EXPECT_EQ(pause->countdown->transform()->parent(), pause->transform()) << "beside the card, not on it";
}

// No frame runs here: the sizes come from the fields the templates set, so the screen's shape
// plays no part.
TEST_F(ScreenTemplatesTest, ButtonsAreThumbSizedAndWhiteTextIsOutlined) {
  for (const std::string& name : UIManager::ScreenNames()) {
    SCOPED_TRACE(name);
    ax::GameObject* root = load(name);
    ASSERT_NE(root, nullptr);
    walk(root, [&](ax::GameObject* go) {
      auto* rect = go->getComponent<ax::RectTransform>();
      if ((go->getComponent<ax::Button>() || go->getComponent<ax::Toggle>()) && rect) {
        // Fixed-size widgets; a switch drawn at twice its size counts at the size it is seen.
        float seen = rect->sizeDelta.y * go->transform()->localScale().y;
        // Only the height is measured, with the widget's own scale and not its parents'. A switch
        // 50 high at scale 2 counts as 100 and passes the 90 asked of a switch; a button of that
        // size would fail its 120.
        EXPECT_GE(seen, go->getComponent<ax::Button>() ? 120.0f : 90.0f) << go->name();
      }
      if (auto* label = go->getComponent<ax::Label>()) {
        // Near-white counts as white too: all three channels must be above 0.95, and alpha is not
        // looked at.
        bool white = label->color.r > 0.95f && label->color.g > 0.95f && label->color.b > 0.95f;
        if (white) {
          EXPECT_NE(label->effect, ax::TextEffect::None) << go->name() << " reads on any background";
        }
        EXPECT_FALSE(label->raycastTarget) << go->name() << ": text never swallows a touch meant for its button";
      }
    });
  }
}

// Every button and switch of every screen, hidden ones too, stands inside the screen with room to
// spare on every phone shape from 9:16 to 9:22: a thumb reaching for a close button never has to
// hit the screen's edge, and nothing is cut off by a rounded corner.
TEST_F(ScreenTemplatesTest, EveryButtonKeepsASafeMarginFromTheScreensEdgesOnEveryShape) {
  struct Shape {
    float w, h;
  };
  constexpr float kSafe = 30;  // reference units (1080 across)
  for (Shape shape : {Shape{1080, 1920}, Shape{540, 960}, Shape{600, 1300}, Shape{1080, 2340}, Shape{1080, 2640}}) {
    SCOPED_TRACE(std::to_string(int(shape.w)) + "x" + std::to_string(int(shape.h)));
    // Fed before the screen is loaded, so that it is laid out for this shape.
    ax::Input::feedScreenSize({shape.w, shape.h});
    // World rectangles are compared in screen pixels, so the margin is scaled by the width: 540
    // across gives a unit of 0.5 and a margin of 15 pixels.
    const float unit = shape.w / 1080.0f, margin = kSafe * unit;
    for (const std::string& name : UIManager::ScreenNames()) {
      SCOPED_TRACE(name);
      ax::LogCapture quiet;
      ax::GameObject* root = load(name);
      ASSERT_NE(root, nullptr);
      // Parents are switched on before their children, so panels that start hidden are laid out
      // and measured too.
      walk(root, [](ax::GameObject* go) { go->setActive(true); });
      world.runFor(1.0f, 1.0f / 60.0f);  // the opening animations come to rest
      walk(root, [&](ax::GameObject* go) {
        auto* rect = go->getComponent<ax::RectTransform>();
        // Leaves only this object; the walk goes on to its children.
        if (!rect || !(go->getComponent<ax::Button>() || go->getComponent<ax::Toggle>())) return;
        ax::Rect r = rect->worldRect();
        // What a mask hides (the collection's other pages) is not on the screen.
        for (ax::Transform* t = go->transform()->parent(); t; t = t->parent()) {
          auto* maskRect = t->gameObject()->getComponent<ax::RectTransform>();
          if (!t->gameObject()->getComponent<ax::Mask>() || !maskRect) continue;
          ax::Rect m = maskRect->worldRect();
          // Wholly outside the mask, touching edges included: with a mask from x 100 to 500, a
          // button starting at 500 is skipped and one starting at 499 is still checked, by its
          // full rectangle. Every masked ancestor is tried, and one that hides the button is
          // enough.
          if (r.x >= m.x + m.width || r.x + r.width <= m.x || r.y >= m.y + m.height || r.y + r.height <= m.y) return;
        }
        EXPECT_GE(r.x, margin) << go->name() << " too near the left edge";
        EXPECT_GE(r.y, margin) << go->name() << " too near an edge (y " << r.y << ")";
        EXPECT_LE(r.x + r.width, shape.w - margin) << go->name() << " too near the right edge";
        EXPECT_LE(r.y + r.height, shape.h - margin) << go->name() << " too near an edge (y " << r.y + r.height << ")";
      });
      // Each screen is removed, and a frame run, before the next is loaded, so that screens do not
      // pile up over the five shapes.
      ax::destroy(root);
      world.frame(1.0f / 60.0f);
    }
  }
  // The screen size is fed to static input state that outlives this test's world, so a later test
  // in the same process would otherwise start with the last, tallest shape.
  ax::Input::feedScreenSize({540, 960});
}

}  // namespace
