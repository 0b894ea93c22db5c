// Rect transforms under a canvas: anchors, pivots, sizes, the scaler, and the
// Transform that follows (and leads) the layout.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/input/input.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image_view.h"
#include "engine/ui/mask.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace ax {
namespace {

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::feedScreenSize({540, 960}); }
  World world;
  // Must stay below world: members are initialised in the order they are declared, and this
  // initialiser already creates an object in it.
  GameObject* canvasObject = [this] {
    GameObject* c = world.createObject("Canvas");
    c->addComponent<Canvas>();
    return c;
  }();
  // Makes a child with the given layout values. They are written straight to the fields, so call
  // layout() before reading where the element lies.
  RectTransform* element(Transform* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
    GameObject* go = world.createObject("E");
    go->transform()->setParent(parent, false);
    auto* r = go->addComponent<RectTransform>();
    r->anchorMin = anchorMin;
    r->anchorMax = anchorMax;
    r->pivot = pivot;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return r;
  }
  Vec2 windowPos(RectTransform* r) {
    Vec3 p = r->transform()->position();
    return {p.x, p.y};
  }
  void layout() { UiSystem::of(world).layout(); }
};

// Compares each axis on its own. A NaN on either side makes it false, so a broken layout cannot
// pass.
bool near(Vec2 a, Vec2 b, float eps = 0.01f) { return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps; }

// The rect's size is the anchors' span of the parent plus sizeDelta, and the pivot sits at the
// anchor point plus the position. The stretched case gives 1080 - 40 by 1920 - 80 units. The one
// moved from the centre lies at (540 + 100, 960 - 200) = (640, 760) units, which is (320, 380)
// pixels.
TEST_F(LayoutTest, AnchorsPivotAndSizePlaceTheRectInWindowPixels) {
  // The 540x960 window is the 1080x1920 reference at half scale.
  struct Case {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    Vec2 rectSize;       // canvas units
    Vec2 pivotOnWindow;  // pixels from the bottom-left
  } cases[] = {
      {"fixed size at the centre",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {400, 200},
       {400, 200},
       {270, 480}},
      {"moved from the centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, -200}, {10, 10}, {10, 10}, {320, 380}},
      {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -80}, {1040, 1840}, {270, 480}},
      {"top-left corner, pivot at its own top-left",
       {0, 1},
       {0, 1},
       {0, 1},
       {20, -20},
       {300, 100},
       {300, 100},
       {10, 950}},
      {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {50, 50}, {50, 50}, {535, 5}},
      {"a bar across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 160}, {1080, 160}, {270, 960}},
  };
  for (const Case& c : cases) {
    RectTransform* r = element(canvasObject->transform(), c.anchorMin, c.anchorMax, c.pivot, c.pos, c.size);
    layout();
    EXPECT_TRUE(near(r->rect().size(), c.rectSize)) << c.what;
    EXPECT_TRUE(near(windowPos(r), c.pivotOnWindow)) << c.what << ": at " << windowPos(r).x << ", " << windowPos(r).y;
    world.destroyImmediate(r->gameObject());
  }
}

TEST_F(LayoutTest, ChildrenAnchorToTheirParentsRectAndScaleAboutItsPivot) {
  RectTransform* panel =
      element(canvasObject->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {800, 600});
  RectTransform* corner = element(panel->transform(), {1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100});
  layout();
  // The panel's 800 x 600 units are 400 x 300 pixels around (270, 480), so its top-right corner is
  // 200 right of and 150 above the centre.
  EXPECT_TRUE(near(windowPos(corner), {270 + 200, 480 + 150}));
  Rect w = corner->worldRect();
  // The corner element hangs inward from its own top-right pivot: 100 units are 50 pixels, so it
  // starts at (470 - 50, 630 - 50).
  EXPECT_TRUE(near(w.min(), {420, 580})) << w.x << ", " << w.y;
  panel->transform()->setLocalScale({0.5f, 0.5f, 1});
  layout();
  EXPECT_TRUE(near(windowPos(corner), {270 + 100, 480 + 75})) << "a punch-scaled panel shrinks about its pivot";
  // Sibling order is draw order; moving one to the end draws it last.
  EXPECT_EQ(panel->transform()->siblingIndex(), 0);
}

// The scale is the smaller of width / 1080 and height / 1920, so the whole reference fits. For 720
// x 1600 that is 2/3 from the width, and the height becomes 1600 / (2/3) = 2400 units. For 1280 x
// 960 the height decides with 0.5, and the width grows to 2560.
TEST_F(LayoutTest, TheScalerFitsTheReferenceAndGivesTheSpareAxisMoreUnits) {
  struct Case {
    Vec2 window;
    float scale;
    Vec2 units;
  } cases[] = {
      {{540, 960}, 0.5f, {1080, 1920}},                                          // the desktop window
      {{1080, 1920}, 1, {1080, 1920}},                                           // 9:16
      {{1080, 2340}, 1, {1080, 2340}},                                           // 9:19.5: more height
      {{1080, 2520}, 1, {1080, 2520}},                                           // 9:21
      {{720, 1600}, 2.0f / 3, {1080, 2400}}, {{1280, 960}, 0.5f, {2560, 1920}},  // a wide window: more width
  };
  for (const Case& c : cases) {
    // The same canvas goes through all the windows, so each layout has to pick up the new size.
    Input::feedScreenSize(c.window);
    layout();
    Canvas* canvas = canvasObject->getComponent<Canvas>();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale) << c.window.x << "x" << c.window.y;
    EXPECT_TRUE(near(canvas->rect().size(), c.units, 0.1f)) << c.window.x << "x" << c.window.y;
    Vec3 centre = canvasObject->transform()->position();
    EXPECT_TRUE(near({centre.x, centre.y}, c.window * 0.5f));
  }
}

TEST_F(LayoutTest, EdgeAnchoredElementsStayClearOfTheSafeAreaInsets) {
  // A 1080x2340 phone with a notch at the top and the home bar at the bottom (device pixels), on
  // its side with the notch on the left, and the desktop's window with none.
  struct Case {
    const char* what;
    Vec2 window;
    // In the order left, top, right, bottom.
    SafeInsets insets;
  } cases[] = {
      {"portrait phone", {1080, 2340}, {0, 141, 0, 102}},
      {"rounded corners on every side", {1179, 2556}, {24, 177, 24, 102}},
      {"notch on the left", {2340, 1080}, {141, 0, 0, 63}},
      {"desktop", {540, 960}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Input::feedScreenSize(c.window);
    // Fed after the window's size, because insets are checked against the window and refused when
    // they do not fit it.
    Input::feedSafeInsets(c.insets);
    RectTransform* topLeft = element(canvasObject->transform(), {0, 1}, {0, 1}, {0, 1}, {0, 0}, {100, 100});
    RectTransform* bottomRight = element(canvasObject->transform(), {1, 0}, {1, 0}, {1, 0}, {0, 0}, {100, 100});
    RectTransform* bar = element(canvasObject->transform(), {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 160});
    layout();
    Rect tl = topLeft->worldRect(), br = bottomRight->worldRect(), b = bar->worldRect();
    // Window pixels count from the bottom-left.
    EXPECT_NEAR(tl.x, c.insets.left, 0.05f);
    // The y axis points up, so the top inset is taken off the window's height: on the portrait
    // phone the upper edge lies at 2340 - 141 = 2199.
    EXPECT_NEAR(tl.y + tl.height, c.window.y - c.insets.top, 0.05f);
    EXPECT_NEAR(br.x + br.width, c.window.x - c.insets.right, 0.05f);
    EXPECT_NEAR(br.y, c.insets.bottom, 0.05f);
    EXPECT_NEAR(b.x, c.insets.left, 0.05f);
    // A stretched bar spans the safe width, not the window's: 1179 - 24 - 24 = 1131 pixels with
    // the rounded corners.
    EXPECT_NEAR(b.x + b.width, c.window.x - c.insets.right, 0.05f);
    // The reference still fits whole in what is left.
    Canvas* canvas = canvasObject->getComponent<Canvas>();
    Vec2 safe{c.window.x - c.insets.left - c.insets.right, c.window.y - c.insets.top - c.insets.bottom};
    // The scale comes from the safe area. With the rounded corners that is 1131 x 2277, where the
    // width decides: 1131 / 1080, about 1.047.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), Canvas::scaleFor(safe));
    for (RectTransform* r : {topLeft, bottomRight, bar}) world.destroyImmediate(r->gameObject());
  }
  // SetUp feeds only the screen size, so insets left here would shift the layouts of later tests.
  Input::feedSafeInsets({});
}

TEST_F(LayoutTest, InsetsThatDoNotFitTheWindowAreRefused) {
  Input::feedScreenSize({1080, 2340});
  // Valid insets go in first, so that a refusal is seen to keep the old values and not to clear
  // them.
  Input::feedSafeInsets({0, 141, 0, 102});
  const float nan = std::nanf("");
  // Negative, NaN and infinite values are refused, and so are pairs that take too much: 300 + 300
  // of 1080 across and 1000 + 300 of 2340 down are each less than the window but more than half of
  // it.
  for (SafeInsets bad : {SafeInsets{-1, 0, 0, 0}, SafeInsets{0, nan, 0, 0}, SafeInsets{300, 0, 300, 0},
                         SafeInsets{0, 1000, 0, 300}, SafeInsets{0, 0, std::numeric_limits<float>::infinity(), 0}}) {
    Input::feedSafeInsets(bad);
    // A bad value refuses the whole set; its good sides are not taken over either.
    EXPECT_EQ(Input::safeInsets(), (SafeInsets{0, 141, 0, 102})) << bad.left << " " << bad.top << " " << bad.right;
  }
  Input::reset();
  EXPECT_EQ(Input::safeInsets(), SafeInsets{}) << "a new world's input starts with none; the window feeds them again";
}

TEST_F(LayoutTest, MovingTheTransformMovesTheAnchoredPositionAndTheSettersMoveTheTransform) {
  RectTransform* coin = element(canvasObject->transform(), {0, 0}, {0, 0}, {0.5f, 0.5f}, {100, 100}, {50, 50});
  layout();
  EXPECT_TRUE(near(windowPos(coin), {50, 50}));
  // A tween flies the coin to a window position: the layout keeps it there.
  coin->transform()->setPosition({200, 300, 0});
  layout();
  EXPECT_TRUE(near(windowPos(coin), {200, 300}));
  // The layout took the moved Transform back into units from the bottom-left anchor: 200 / 0.5 =
  // 400 and 300 / 0.5 = 600.
  EXPECT_TRUE(near(coin->anchoredPosition, {400, 600}));
  // Setting the anchored position from code moves the Transform at once, before any layout.
  coin->setAnchoredPosition({0, 0});
  EXPECT_TRUE(near(windowPos(coin), {0, 0}));
  // Offsets move one corner and keep the other.
  RectTransform* bar = element(canvasObject->transform(), {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 100});
  layout();
  // The bar spans the canvas's 1080 units, so pulling its left edge out by 700 makes it 1780 wide
  // while the right edge stays.
  bar->setOffsetMin({-700, 0});
  EXPECT_TRUE(near(bar->offsetMin(), {-700, 0}));
  EXPECT_TRUE(near(bar->offsetMax(), {0, 100}));
  EXPECT_TRUE(near(bar->rect().size(), {1780, 100}));
}

TEST_F(LayoutTest, TouchTargetsAreWhatTakesTouchesWhereItLiesOnTheWindowCutToItsMask) {
  // The reference is 1080 x 1920 on a 540 x 960 window: half a pixel a unit.
  Transform* root = canvasObject->transform();
  RectTransform* panel = element(root, {0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 400});
  panel->gameObject()->addComponent<ImageView>();
  RectTransform* button = element(panel->transform(), {0, 0}, {0, 0}, {0, 0}, {40, 40}, {100, 60});
  button->gameObject()->addComponent<ImageView>();
  RectTransform* deaf = element(panel->transform(), {0, 0}, {0, 0}, {0, 0}, {200, 40}, {100, 60});
  deaf->gameObject()->addComponent<ImageView>()->raycastTarget = false;
  RectTransform* hidden = element(panel->transform(), {0, 0}, {0, 0}, {0, 0}, {40, 200}, {100, 60});
  hidden->gameObject()->addComponent<ImageView>();
  hidden->gameObject()->setActive(false);
  RectTransform* window = element(root, {0, 0}, {0, 0}, {0, 0}, {600, 100}, {200, 200});
  // This element has a mask and no picture. It cuts its children but is not a touch target itself.
  window->gameObject()->addComponent<Mask>()->showMaskGraphic = false;
  // It covers units 100 to 400 of a window 200 wide, so only its first 100 units are left after
  // the cut.
  RectTransform* page = element(window->transform(), {0, 0}, {0, 0}, {0, 0}, {100, 0}, {300, 200});
  page->gameObject()->addComponent<ImageView>();
  layout();
  auto targets = UiSystem::of(world).touchTargets();
  // Asserted, as the checks below index the list.
  ASSERT_EQ(targets.size(), 3u) << "the panel, its button and the masked page; not the deaf or the hidden one";
  EXPECT_EQ(targets[0].graphic->gameObject(), panel->gameObject()) << "bottom-most first";
  EXPECT_EQ(targets[1].graphic->gameObject(), button->gameObject());
  EXPECT_EQ(targets[2].graphic->gameObject(), page->gameObject());
  const Rect& b = targets[1].bounds;
  // Units add up through the parents and are then halved: (100 + 40) / 2 = 70 pixels, with a size
  // of 100 / 2 by 60 / 2.
  EXPECT_FLOAT_EQ(b.x, 70);
  EXPECT_FLOAT_EQ(b.y, 70);
  EXPECT_FLOAT_EQ(b.width, 50);
  EXPECT_FLOAT_EQ(b.height, 30);
  const Rect& p = targets[2].bounds;
  // (600 + 100) / 2 = 350. Uncut, the page would be 150 pixels wide; the mask ends at (600 + 200)
  // / 2 = 400, which leaves 50.
  EXPECT_FLOAT_EQ(p.x, 350) << "the page starts inside its window";
  EXPECT_FLOAT_EQ(p.width, 50) << "and is cut at the window's edge";
  EXPECT_FLOAT_EQ(p.height, 100);
  Vec2 mid = b.center();
  // The point (95, 85) lies on the panel as well, so this also shows that the top-most graphic
  // takes the touch.
  EXPECT_EQ(UiSystem::of(world).raycast(mid), targets[1].graphic) << "a touch at its middle lands on it";
}

}  // namespace
}  // namespace ax
