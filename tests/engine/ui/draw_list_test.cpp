// What the widgets hand to the renderer: triangles on the window, in draw order.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/render/sprite_sheet.h"
#include "engine/render/text_label.h"
#include "engine/render/texture.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image_view.h"
#include "engine/ui/label.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/ui/ui_fixture.h"

namespace ax {
namespace {

// Puts graphics on a canvas that matches the window, builds the draw list and measures its
// triangles. A graphic added without a parent is centred on the window at (540, 960), and the
// expected coordinates below follow from that.
class DrawListTest : public ::testing::Test {
 protected:
  void SetUp() override { Input::feedScreenSize({1080, 1920}); }  // one canvas unit per pixel
  World world;
  axtest::UiAssets assets;
  // Uses world in its initializer, so world has to be declared first.
  GameObject* canvas = [this] {
    GameObject* c = world.createObject("Canvas");
    c->addComponent<Canvas>();
    return c;
  }();
  template <class G>
  G* add(Vec2 size, Transform* parent = nullptr) {
    GameObject* go = world.createObject("G");
    go->transform()->setParent(parent ? parent : canvas->transform(), false);
    auto* r = go->addComponent<RectTransform>();
    r->sizeDelta = size;
    return go->addComponent<G>();
  }
  // Hands back a reference, so the tests finish reading one list before they ask for the next.
  const UiDrawList& draw() { return UiSystem::of(world).buildDrawList(); }
  // The area the triangles cover (they never overlap within one graphic).
  static float area(const UiDrawList& l) {
    float a = 0;
    // Half the cross product of two edges is the area of a triangle. fabs makes the winding
    // irrelevant, and an empty list gives 0, which the case with amount 0 relies on.
    for (size_t i = 0; i + 2 < l.vertices().size(); i += 3) {
      Vec2 p = l.vertices()[i].position, q = l.vertices()[i + 1].position, r = l.vertices()[i + 2].position;
      a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
    }
    return a;
  }
  static Rect bounds(const UiDrawList& l) {
    // Starts inside out so that the first vertex sets both corners. An empty list would keep these
    // values and give a negative size, so something must be drawn.
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (const OverlayVertex& v : l.vertices()) {
      lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y)};
      hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  }
};

// Radial fills turn evenly in the rect's unit square, so whole eighths (the square cut by
// its axes and diagonals) cover exactly their share of the area.
TEST_F(DrawListTest, FilledImagesCoverTheirFillAmount) {
  auto* img = add<ImageView>({200, 100});
  img->imageType = ImageType::Filled;
  struct Case {
    FillMethod method;
    FillOrigin origin;
    bool clockwise;
    float amount;
  } cases[] = {
      {FillMethod::Horizontal, FillOrigin::Left, true, 0.3f},
      {FillMethod::Horizontal, FillOrigin::Right, true, 0.8f},
      {FillMethod::Vertical, FillOrigin::Bottom, true, 0.5f},
      {FillMethod::Vertical, FillOrigin::Top, true, 1.0f},
      {FillMethod::Radial360, FillOrigin::Top, true, 0.125f},
      {FillMethod::Radial360, FillOrigin::Bottom, false, 0.625f},
      {FillMethod::Radial360, FillOrigin::Left, true, 0.875f},
      {FillMethod::Radial360, FillOrigin::Right, true, 0.0f},
      {FillMethod::Radial360, FillOrigin::Right, false, 1.0f},
  };
  for (const Case& c : cases) {
    img->fillMethod = c.method;
    img->fillOrigin = c.origin;
    img->fillClockwise = c.clockwise;
    img->setFillAmount(c.amount);
    // For example, 0.625 of the 200 by 100 rect is 12500 square pixels, with 40 allowed either
    // way.
    EXPECT_NEAR(area(draw()), 200 * 100 * c.amount, 200 * 100 * 0.002f)
        << int(c.method) << " from " << int(c.origin) << " at " << c.amount;
  }
  // A quarter of a radial fill from the top, clockwise, is the upper-right quadrant.
  img->fillMethod = FillMethod::Radial360;
  img->fillOrigin = FillOrigin::Top;
  img->fillClockwise = true;
  img->setFillAmount(0.25f);
  Rect b = bounds(draw());
  // The rect spans 440..640 by 910..1010 and y grows upwards, so the upper-right quadrant starts
  // at the centre and measures 100 by 50.
  EXPECT_NEAR(b.x, 540, 0.01f);
  EXPECT_NEAR(b.y, 960, 0.01f);
  EXPECT_NEAR(b.width, 100, 0.01f);
  EXPECT_NEAR(b.height, 50, 0.01f);
  img->setFillAmount(7);
  EXPECT_FLOAT_EQ(img->fillAmount, 1) << "kept within 0..1";
}

TEST_F(DrawListTest, NineSliceKeepsTheBordersAndStretchesTheMiddle) {
  auto* img = add<ImageView>({600, 200});
  std::string why;
  img->sprite = Sprite::fromPath("Textures/UI/button_green", why);
  ASSERT_TRUE(img->sprite) << why;
  img->imageType = ImageType::Sliced;
  const UiDrawList& l = draw();
  // Nine cells of two triangles with three vertices each, 54 in all.
  EXPECT_EQ(l.vertices().size(), 9u * 6u);
  // Sets drop the repeats, so the grid must come down to exactly four columns and four rows. A
  // cell that did not meet its neighbour would add a fifth value.
  std::set<float> xs, ys;
  for (const OverlayVertex& v : l.vertices()) {
    xs.insert(v.position.x);
    ys.insert(v.position.y);
  }
  // Borders are ordered left, bottom, right, top. The image covers 240..840 by 860..1060, and the
  // inner lines lie one border in from each side.
  float left = img->sprite.border(0), bottom = img->sprite.border(1);
  EXPECT_EQ(xs, (std::set<float>{240, 240 + left, 840 - img->sprite.border(2), 840}));
  EXPECT_EQ(ys, (std::set<float>{860, 860 + bottom, 1060 - img->sprite.border(3), 1060}));
  // Smaller than its borders: they shrink together, nothing turns inside out.
  img->gameObject()->getComponent<RectTransform>()->setSizeDelta({48, 40});
  Rect b = bounds(draw());
  EXPECT_NEAR(b.width, 48, 0.01f);
  EXPECT_NEAR(b.height, 40, 0.01f);
  // The bounds alone would miss cells that overlap or fold over; those would push the summed area
  // above 1920.
  EXPECT_NEAR(area(draw()), 48 * 40, 0.5f);
}

TEST_F(DrawListTest, AlphaMultipliesDownTheTreeAndPreservedAspectFits) {
  auto* outer = add<ImageView>({400, 400});
  outer->color = Color(1, 0, 0, 0.5f);
  auto* inner = add<ImageView>({100, 100}, outer->transform());
  outer->gameObject()->addComponent<CanvasGroup>()->alpha = 0.5f;
  const UiDrawList& l = draw();
  ASSERT_EQ(l.vertices().size(), 12u);
  // The image's own 0.5 times the group's 0.5. The child gets only the group's factor, since the
  // colour of a parent image is not passed down.
  EXPECT_FLOAT_EQ(l.vertices()[0].color.a, 0.25f);
  EXPECT_FLOAT_EQ(l.vertices()[6].color.a, 0.5f) << "drawn after its parent, with the group's alpha";
  inner->color.a = 0;
  EXPECT_EQ(draw().vertices().size(), 6u) << "an invisible graphic draws nothing";
  EXPECT_EQ(UiSystem::of(world).raycast({540, 960}), inner) << "but still takes touches";
  inner->texture = Texture::solid(4, 2, Color::white());
  inner->color.a = 1;
  inner->preserveAspect = true;
  Rect b = bounds(draw());
  EXPECT_NEAR(b.width, 400, 0.01f) << "the outer image";
  const UiDrawList& again = draw();
  // Vertices 0 to 5 belong to the outer image, so 6 is the first corner of the inner one and 8 the
  // corner opposite to it. Their difference is its size: 100 wide and, at 2:1, 50 high.
  Rect own{again.vertices()[6].position.x, again.vertices()[6].position.y, 0, 0};
  EXPECT_NEAR(again.vertices()[8].position.x - own.x, 100, 0.01f);
  EXPECT_NEAR(again.vertices()[8].position.y - own.y, 50, 0.01f) << "a 2:1 picture in a square rect";
}

TEST_F(DrawListTest, LabelsSitInsideTheirRectAtTheirAlignmentAndWrapOrFit) {
  auto* label = add<Label>({600, 300});
  label->text = "Coins <sprite=14> 250";
  label->fontSize = 60;
  label->wrap = false;
  // 600 by 300 centred on (540, 960).
  Rect r{240, 810, 600, 300};
  for (int a = 0; a < 9; ++a) {
    label->alignment = TextAnchor(a);
    Rect b = bounds(draw());
    EXPECT_GE(b.x, r.x - 1) << a;
    EXPECT_LE(b.x + b.width, r.x + r.width + 1) << a;
    EXPECT_GE(b.y, r.y - 1) << a;
    EXPECT_LE(b.y + b.height, r.y + r.height + 1) << a;
    // The nine anchors run row by row from the top left: 5, for instance, is column 2 and row 1,
    // so right and middle.
    int col = a % 3, row = a / 3;
    // One distance per column, of which only the one for the current alignment must be near zero:
    // gap at the left, offset of the centres, gap at the right.
    float edge[3] = {b.x - r.x, b.center().x - r.center().x, b.x + b.width - r.x - r.width};
    // The same for rows. The top comes first, and with y growing upwards that is the far end of
    // the rect.
    float vert[3] = {b.y + b.height - r.y - r.height, b.center().y - r.center().y, b.y - r.y};
    EXPECT_NEAR(edge[col], 0, 8) << "alignment " << a;
    EXPECT_NEAR(vert[row], 0, 20) << "alignment " << a;
  }
  const Texture* icons = &TextLabel::sheetTexture(AssetStore::load<SpriteSheet>(TextLabel::kDefaultSpriteSheet));
  bool sprite = false;
  // A batch can use two texture pages, and a slot counts only when it is marked as used.
  for (const UiBatch& batch : draw().batches)
    for (int p = 0; p < 2; ++p) sprite = sprite || (batch.used[p] && batch.page[p] == icons);
  EXPECT_TRUE(sprite) << "the coin tag draws from the icon sheet";

  label->text = "A long line of words that cannot fit on one line of this label";
  label->wrap = true;
  Rect wrapped = bounds(draw());
  EXPECT_LE(wrapped.width, 600 + 1);
  EXPECT_GT(label->layout({0, 0, 600, 300}).lines, 1);

  // With wrapping off the long text must stay on one line, so best fit has to go below the 60 that
  // needed several lines.
  label->wrap = false;
  label->bestFit = true;
  label->minSize = 10;
  label->maxSize = 200;
  Rect fitted = bounds(draw());
  EXPECT_LE(fitted.width, 600 + 1);
  EXPECT_GT(label->shownFontSize(), 10);
  EXPECT_LT(label->shownFontSize(), 60) << "the largest size that fits one line of 600";
  // Keep the fitted size before best fit is switched off, as the last check draws at one size more
  // to show that the fit was not too small.
  float size = label->shownFontSize();
  label->layout({0, 0, 600, 300});
  label->fontSize = size + 1;
  label->bestFit = false;
  EXPECT_GT(bounds(draw()).width, 600) << "one size up would not fit";
}

TEST_F(DrawListTest, FadingALabelDoesNotLayItOutAgain) {
  auto* label = add<Label>({600, 300});
  label->text = "Loading...";
  // The first draw does the initial layout, so the count taken next is a baseline.
  draw();
  uint32_t n = label->layoutCount();
  for (float a : {0.8f, 0.5f, 0.2f}) {
    label->setAlpha(a);
    const UiDrawList& l = draw();
    // The new alpha reaches the vertices although the layout count stays put.
    EXPECT_FLOAT_EQ(l.vertices()[0].color.a, a);
  }
  EXPECT_EQ(label->layoutCount(), n);
  label->setText("Loading");
  draw();
  // Exactly one more: changed text is laid out once by the draw that needs it.
  EXPECT_EQ(label->layoutCount(), n + 1);
}

}  // namespace
}  // namespace ax
