// The rich-text label component: defaults from the asset store, re-layout on change,
// templates, placement, and what it looks like through the renderer.
#include <gtest/gtest.h>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/render/render_settings.h"
#include "engine/render/text_label.h"
#include "engine/render/texture.h"
#include "engine/scene/transform.h"
#include "engine/scene/world.h"
#include "tests/engine/render/render_fixture.h"
#include "tests/engine/render/text_fixture.h"

using ax::TextLabel;

namespace {

class TextLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousRoot = ax::AssetStore::root();
    ax::AssetStore::setRoot(AX_ASSETS_DIR);
    world = std::make_unique<ax::World>();
  }
  void TearDown() override {
    world.reset();
    ax::AssetStore::setRoot(previousRoot);
  }
  TextLabel* makeLabel(const std::string& text) {
    auto* label = world->createObject("Label")->addComponent<TextLabel>();
    label->text = text;
    return label;
  }
  std::string previousRoot;
  std::unique_ptr<ax::World> world;
};

TEST_F(TextLabelTest, UsesTheGameFontAndIconSheetByDefault) {
  TextLabel* label = makeLabel("<sprite=14> +437");
  const ax::TextLayout& l = label->layout();
  ASSERT_TRUE(label->usedFont());
  ASSERT_TRUE(label->usedSpriteSheet());
  EXPECT_EQ(label->usedFont()->pixelSize(), TextLabel::kAssetFontPixelSize);
  EXPECT_TRUE(label->usedFont()->hasBoldFace());
  EXPECT_EQ(label->usedSpriteSheet()->indexOf("coin"), 14);
  ASSERT_EQ(axtest::countPage(l, ax::QuadPage::SpriteSheet), 1);
  EXPECT_EQ(l.quads[0].uvMin, label->usedSpriteSheet()->rect(14).uvMin);
  EXPECT_EQ(axtest::countPage(l, ax::QuadPage::FontAtlas), 4);
  // Two labels share the asset store's font, so they share one atlas.
  TextLabel* other = makeLabel("45/70");
  other->layout();
  EXPECT_EQ(other->usedFont(), label->usedFont());
}

TEST_F(TextLabelTest, LaysOutAgainOnlyAfterAChange) {
  TextLabel* label = makeLabel("100");
  label->layout();
  label->layout();
  EXPECT_EQ(label->layoutCount(), 1u);
  label->setText("100");
  label->layout();
  EXPECT_EQ(label->layoutCount(), 1u) << "the same text is not laid out twice";

  const float narrow = label->layout().size.x;
  label->setText("1000");
  EXPECT_GT(label->layout().size.x, narrow);
  EXPECT_EQ(label->layoutCount(), 2u);

  const float wide = label->layout().size.x;
  label->fontSize *= 2;
  EXPECT_NEAR(label->layout().size.x, wide * 2, 1.0f);
  EXPECT_EQ(label->layoutCount(), 3u);
  label->color = ax::Color(1, 0, 0);
  EXPECT_EQ(label->layout().quads[0].color, ax::Color(1, 0, 0));
  label->horizontal = ax::RichTextStyle::Left;
  EXPECT_NEAR(label->layout().quads[0].min.x, 0, label->fontSize * 0.2f);
  EXPECT_EQ(label->layoutCount(), 5u);

  auto mine = axtest::font(32);
  label->font = mine;
  label->layout();
  EXPECT_EQ(label->usedFont(), mine);
  EXPECT_EQ(label->layoutCount(), 6u);
}

TEST_F(TextLabelTest, WithoutAFontItWarnsOnceAndDrawsNothing) {
  ax::AssetStore::setRoot("/nonexistent-assets");
  world.reset();
  world = std::make_unique<ax::World>();
  TextLabel* label = makeLabel("45/70");
  ax::LogCapture capture;
  EXPECT_TRUE(label->layout().quads.empty());
  label->setText("46/70");
  EXPECT_TRUE(label->layout().quads.empty());
  EXPECT_EQ(capture.count(ax::LogLevel::Warning), 1u);
  // Sprite tags without a sheet are literal, so a label given only a font still shows everything.
  label->font = axtest::font(32);
  label->setText("<sprite=12>");
  EXPECT_EQ(axtest::countPage(label->layout(), ax::QuadPage::FontAtlas), 11);
}

TEST_F(TextLabelTest, ReadsItsFieldsFromATemplate) {
  const std::string json = R"({"kind": "template", "root": {"name": "NeedWood", "position": [0, 2, 5],
    "components": [{"type": "TextLabel", "text": "<sprite=12>\n45/70", "fontSize": 48, "color": "#FFCC00",
                    "vertical": 0, "worldSpace": true, "worldScale": 0.02,
                    "font": "Fonts/DejaVuSans", "spriteSheet": "Textures/Sprites"}]}})";
  std::string error;
  ax::GameObject* templ =
      ax::AssetStore::buildTemplate("Prefabs/VFX/NeedWoodTest", std::vector<uint8_t>(json.begin(), json.end()), error);
  ASSERT_NE(templ, nullptr) << error;
  ax::GameObject* obj = world->instantiate(templ);
  auto* label = obj->getComponent<TextLabel>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "<sprite=12>\n45/70");
  EXPECT_FLOAT_EQ(label->fontSize, 48);
  EXPECT_EQ(label->color, ax::Color::hex(0xFFCC00));
  EXPECT_EQ(label->vertical, ax::RichTextStyle::Top);
  EXPECT_FLOAT_EQ(label->worldScale, 0.02f);
  ASSERT_TRUE(label->font);
  ASSERT_TRUE(label->spriteSheet);
  const ax::TextLayout& l = label->layout();
  EXPECT_EQ(l.lines, 2);
  EXPECT_EQ(axtest::countPage(l, ax::QuadPage::SpriteSheet), 1);
}

TEST_F(TextLabelTest, PlacesWorldAndScreenLabels) {
  TextLabel* label = makeLabel("x");
  label->transform()->setPosition({1, 2, 3});
  label->worldScale = 0.01f;
  // World: 100 label units are one world unit, from the object's position.
  ax::Vec3 p = label->modelMatrix().transformPoint({100, -50, 0});
  EXPECT_TRUE(ax::nearlyEqual(p, {2, 1.5f, 3})) << p.x << "," << p.y << "," << p.z;
  label->transform()->setLocalScale({2, 2, 2});
  p = label->modelMatrix().transformPoint({100, 0, 0});
  EXPECT_TRUE(ax::nearlyEqual(p, {3, 2, 3}));
  // Screen: window pixels from the object's x and y; its scale scales the text.
  label->worldSpace = false;
  label->transform()->setPosition({270, 480, 0});
  label->transform()->setLocalScale({1, 1, 1});
  p = label->modelMatrix().transformPoint({10, 20, 0});
  EXPECT_TRUE(ax::nearlyEqual(p, {280, 500, 0}));
}

TEST_F(TextLabelTest, LabelsDrawFromTheFontsOwnAtlasWithoutACopy) {
  auto f = ax::Font::fromFile(axtest::kRegularFont, 20);
  ASSERT_TRUE(f);
  const ax::Texture& t = TextLabel::atlasTexture(f);
  EXPECT_EQ(&t, &f->atlas()) << "the font's atlas itself";
  EXPECT_EQ(t.format(), ax::TextureFormat::Coverage8);
  EXPECT_EQ(t.width(), f->atlasWidth());
  const uint32_t before = t.version();
  EXPECT_EQ(&TextLabel::atlasTexture(f), &t) << "one texture per font";
  EXPECT_EQ(t.version(), before) << "no new glyphs, no new upload";
  f->glyph(U'Q');
  EXPECT_NE(t.version(), before) << "a new glyph is sent with the next frame";
  EXPECT_EQ(t.pixels().size(), size_t(f->atlasWidth()) * size_t(f->atlasHeight())) << "one byte a pixel";
  EXPECT_EQ(&TextLabel::atlasTexture(nullptr), &TextLabel::atlasTexture(nullptr)) << "a blank for no font";
  EXPECT_TRUE(TextLabel::atlasTexture(nullptr).empty());
}

// Through the real renderer: the coin icon comes out gold and upright, the text white.
class TextLabelDrawTest : public ax::test::RenderFixture {};

TEST_F(TextLabelDrawTest, ScreenLabelShowsTheCoinIconAndText) {
  std::string previousRoot = ax::AssetStore::root();
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  {
    ax::World world;
    auto* label = world.createObject("Coins")->addComponent<TextLabel>();
    label->worldSpace = false;
    label->fontSize = 160;
    label->text = "<sprite=14>I";
    ax::WindowSize w = window->size();
    label->transform()->setPosition({w.width / 2.0f, w.height / 2.0f, 0});

    ax::RenderSettings settings;
    settings.fog = false;
    settings.background = ax::Color::black();
    renderer->beginFrame();
    renderer->setRenderSettings(settings);
    label->draw(*renderer);
    renderer->endFrame();
    ax::Image shot = renderer->readPixels();
    ASSERT_FALSE(shot.empty());

    // Find the icon's quad on screen (label space is y up, the picture is rows from the top).
    const ax::TextLayout& l = label->layout();
    ASSERT_EQ(l.quads.size(), 2u);
    const ax::TexturedQuad& icon = l.quads[0];
    const ax::TexturedQuad& letter = l.quads[1];
    auto toPixel = [&](float lx, float ly) {
      return std::pair<int, int>{static_cast<int>(w.width / 2.0f + lx), static_cast<int>(w.height / 2.0f - ly)};
    };
    auto [cx, cy] =
        toPixel((icon.min.x + icon.max.x) / 2 - (icon.max.x - icon.min.x) * 0.2f, (icon.min.y + icon.max.y) / 2);
    ax::Color face = shot.pixel(cx, cy);
    EXPECT_GT(face.r, 0.8f);
    EXPECT_GT(face.r, face.b + 0.4f) << "gold, not white or black";
    // Top and bottom of the cell are not the same: the shine sits upper left, so upside down would fail.
    auto [tx, ty] =
        toPixel(icon.min.x + (icon.max.x - icon.min.x) * 0.2f, icon.min.y + (icon.max.y - icon.min.y) * 0.78f);
    auto [bx, by] =
        toPixel(icon.min.x + (icon.max.x - icon.min.x) * 0.2f, icon.min.y + (icon.max.y - icon.min.y) * 0.22f);
    ax::Color shine = shot.pixel(tx, ty), lower = shot.pixel(bx, by);
    EXPECT_GT(shine.b, lower.b + 0.1f) << "the white shine is at the top left";
    // The "I" is a white bar in the middle of its quad.
    auto [ix, iy] = toPixel((letter.min.x + letter.max.x) / 2, (letter.min.y + letter.max.y) / 2);
    EXPECT_TRUE(ax::test::colorNear(shot.pixel(ix, iy), ax::Color::white(), 40));
    // Outside the text the frame stays black.
    EXPECT_TRUE(ax::test::colorNear(shot.pixel(5, 5), ax::Color::black(), 10));
  }
  ax::AssetStore::setRoot(previousRoot);
}

// An outline rims every glyph and icon in its colour and leaves the text itself as it was.
TEST_F(TextLabelDrawTest, AnOutlineRimsTheTextAndTheIconInItsColour) {
  std::string previousRoot = ax::AssetStore::root();
  ax::AssetStore::setRoot(AX_ASSETS_DIR);
  {
    ax::World world;
    auto* label = world.createObject("Wood")->addComponent<TextLabel>();
    label->worldSpace = false;
    label->fontSize = 160;
    label->text = "<sprite=12>I";
    ax::WindowSize w = window->size();
    label->transform()->setPosition({w.width / 2.0f, w.height / 2.0f, 0});
    ax::RenderSettings settings;
    settings.fog = false;
    settings.background = ax::Color(0.2f, 0.6f, 1.0f);
    auto draw = [&] {
      renderer->beginFrame();
      renderer->setRenderSettings(settings);
      label->draw(*renderer);
      renderer->endFrame();
      return renderer->readPixels();
    };
    const ax::TextLayout& l = label->layout();
    ASSERT_EQ(l.quads.size(), 2u);
    const ax::TexturedQuad icon = l.quads[0], letter = l.quads[1];
    auto at = [&](const ax::Image& img, float lx, float ly) {
      return img.pixel(static_cast<int>(w.width / 2.0f + lx), static_cast<int>(w.height / 2.0f - ly));
    };
    // In the plain picture, find where the letter's stroke begins along its middle row and where
    // the icon ends along its middle column: the first pixels that are not the background.
    ax::Image plain = draw();
    auto background = [&](float lx, float ly) {
      return ax::test::colorNear(at(plain, lx, ly), settings.background, 8);
    };
    const float midY = (letter.min.y + letter.max.y) / 2;
    float edge = letter.min.x - 10;
    while (edge < letter.max.x && background(edge, midY)) edge += 1;
    ASSERT_LT(edge, letter.max.x) << "the letter was not drawn";
    const float beside = edge - 4;  // a few pixels left of the stroke, on the background
    const float iconMidX = (icon.min.x + icon.max.x) / 2;
    float bottom = icon.min.y - 10;
    while (bottom < icon.max.y && background(iconMidX, bottom)) bottom += 1;
    ASSERT_LT(bottom, icon.max.y) << "the icon was not drawn";
    const float belowIcon = bottom - 4;
    EXPECT_TRUE(background(beside, midY));
    EXPECT_TRUE(background(iconMidX, belowIcon));

    label->outlineColor = ax::Color(0.05f, 0.05f, 0.05f);
    label->outlineWidth = 8;
    ax::Image rimmed = draw();
    EXPECT_TRUE(ax::test::colorNear(at(rimmed, beside, midY), label->outlineColor, 20))
        << "the rim shows beside the stroke";
    EXPECT_TRUE(ax::test::colorNear(at(rimmed, (letter.min.x + letter.max.x) / 2, midY), ax::Color::white(), 40))
        << "the stroke itself stays the text colour";
    EXPECT_TRUE(ax::test::colorNear(at(rimmed, iconMidX, belowIcon), label->outlineColor, 30))
        << "the icon is rimmed too, in the outline colour, not in its own";
    EXPECT_TRUE(ax::test::colorNear(at(rimmed, -w.width / 2.0f + 4, 0), settings.background, 12))
        << "nothing far from the text";

    // A width that is not a number of units draws the plain label, with one warning.
    ax::LogCapture log;
    label->outlineWidth = -3;
    ax::Image refused = draw();
    draw();
    EXPECT_TRUE(ax::test::colorNear(at(refused, beside, midY), settings.background, 12));
    EXPECT_EQ(log.count(ax::LogLevel::Warning), 1u);
  }
  ax::AssetStore::setRoot(previousRoot);
}

}  // namespace
