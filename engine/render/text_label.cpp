/*
 * Turns a label's text and look into textured quads for the renderer. draw() asks layout() for the
 * quads, and layout() first has resolveAssets() choose the font and sheet, then lays out again
 * only if one of its inputs changed. The outline and the model matrix are worked out at each draw,
 * so changing them costs no new layout. Each label asks for a default asset at most once, so the
 * asset kinds registered here and the files behind them have to be available before its first
 * layout.
 */
#include "engine/render/text_label.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/render/font.h"
#include "engine/render/image.h"
#include "engine/render/render_init.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_sheet.h"
#include "engine/render/texture.h"
#include "engine/scene/game_object.h"
#include "engine/scene/registry_fields.h"
#include "engine/scene/transform.h"

namespace ax {

AX_REGISTER(TextLabel, text, fontSize, color, horizontal, vertical, lineSpacing, wrapWidth, worldSpace, worldScale,
            font, spriteSheet, outlineColor, outlineWidth)

namespace {

// Fonts are ".ttf" assets; sprite sheets are their ".json" sidecar, which names the PNG beside it.
}  // namespace

void registerTextAssetKinds() {
  AssetStore::registerKind<Font>(".ttf", "",
                                 [](const std::vector<uint8_t>& bytes, const std::string&, std::string& error) {
                                   auto f = Font::fromBytes(bytes, TextLabel::kAssetFontPixelSize);
                                   if (!f) error = "not a readable TrueType font";
                                   return f;
                                 });
  AssetStore::registerKind<SpriteSheet>(
      ".json", "SpriteSheet",
      [](const std::vector<uint8_t>& bytes, const std::string& path, std::string& error) {
        std::string_view json(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        std::string image = SpriteSheet::imageFileOf(json);
        // readFile() gets the extension separately, so "Icons.png" becomes "Icons", and a name
        // without the extension works as well.
        if (image.size() > 4 && image.compare(image.size() - 4, 4, ".png") == 0) image.resize(image.size() - 4);
        if (image.empty()) {
          error = "the sidecar names no \"image\"";
          return std::shared_ptr<SpriteSheet>();
        }
        size_t slash = path.find_last_of('/');
        // The image is looked up beside the sidecar: for the path "Textures/Sprites" and the image
        // "Icons" this gives "Textures/Icons".
        std::string imagePath = slash == std::string::npos ? image : path.substr(0, slash + 1) + image;
        auto png = AssetStore::readFile(imagePath, ".png");
        // fromPng() reads only the size from the header. A file damaged further in still loads
        // here and fails when its pixels are first decoded.
        std::shared_ptr<Texture> picture = png ? Texture::fromPng(std::move(*png)) : nullptr;
        if (!picture) {
          error = "its image \"" + imagePath + ".png\" is missing or unreadable";
          return std::shared_ptr<SpriteSheet>();
        }
        auto sheet = SpriteSheet::fromJson(json, std::move(picture));
        if (!sheet) error = "the sidecar does not describe its image";
        return sheet;
      },
      true);
}

namespace {

// Decides whether a layout can be kept, so a style field that is filled in style() but not
// compared here would change without any effect on the label.
bool sameStyle(const RichTextStyle& a, const RichTextStyle& b) {
  return a.fontSize == b.fontSize && a.color == b.color && a.horizontal == b.horizontal && a.vertical == b.vertical &&
         a.lineSpacing == b.lineSpacing && a.wrapWidth == b.wrapWidth;
}

// One shared empty texture, so that the functions below can return a reference even without a font
// or sheet.
const Texture& blankTexture() {
  static const Texture t;
  return t;
}

}  // namespace

const Texture& TextLabel::atlasTexture(const std::shared_ptr<Font>& f) { return f ? f->atlas() : blankTexture(); }

const Texture& TextLabel::sheetTexture(const std::shared_ptr<SpriteSheet>& sheet) {
  return sheet && sheet->texture() ? *sheet->texture() : blankTexture();
}

RichTextStyle TextLabel::style() const {
  RichTextStyle s;
  s.fontSize = fontSize;
  s.color = color;
  s.horizontal = horizontal;
  s.vertical = vertical;
  s.lineSpacing = lineSpacing;
  s.wrapWidth = wrapWidth;
  return s;
}

// A font or sheet set on the label wins, and clearing it falls back to the default. The tried
// flags are set before loading, so a missing asset is not searched for again at every layout.
void TextLabel::resolveAssets() {
  if (!font && !triedDefaultFont_) {
    triedDefaultFont_ = true;
    defaultFont_ = AssetStore::load<Font>(kDefaultFont);
    if (defaultFont_ && !defaultFont_->hasBoldFace()) {
      if (auto bold = AssetStore::readFile(kDefaultBoldFont, ".ttf")) defaultFont_->setBoldFace(std::move(*bold));
    }
  }
  if (!spriteSheet && !triedDefaultSheet_) {
    triedDefaultSheet_ = true;
    defaultSheet_ = AssetStore::load<SpriteSheet>(kDefaultSpriteSheet);
  }
  usedFont_ = font ? font : defaultFont_;
  usedSheet_ = spriteSheet ? spriteSheet : defaultSheet_;
}

const TextLayout& TextLabel::layout() {
  // resolveAssets() overwrites both members, so the old pointers are kept for the comparison.
  // Holding them also keeps the old objects alive, so a new one cannot appear at the same address
  // and pass for unchanged.
  std::shared_ptr<Font> before = usedFont_;
  std::shared_ptr<SpriteSheet> sheetBefore = usedSheet_;
  resolveAssets();
  RichTextStyle s = style();
  if (laidOut_ && text == laidText_ && sameStyle(s, laidStyle_) && usedFont_ == before && usedSheet_ == sheetBefore) {
    return layout_;
  }
  // Without this flag a new label with empty text could match the initial laidText_. The inputs
  // are recorded before the font check, so a label without a font also returns early next time; a
  // font set later differs from the null one and triggers a layout.
  laidOut_ = true;
  laidText_ = text;
  laidStyle_ = s;
  ++layoutCount_;
  if (!usedFont_) {
    if (!warnedNoFont_) {
      log::warning("TextLabel '" + (gameObject() ? name() : std::string("?")) + "': no font (\"" + kDefaultFont +
                   "\" is not in the asset store); nothing is drawn");
      warnedNoFont_ = true;
    }
    layout_ = TextLayout{};
    return layout_;
  }
  layout_ = layoutRichText(text, s, *usedFont_, usedSheet_.get());
  return layout_;
}

Mat4 TextLabel::modelMatrix() const {
  Transform* t = transform();
  if (worldSpace) {
    Mat4 place = t ? t->localToWorld() : Mat4::identity();
    // The scale stands on the right, so it applies to label units before the object's transform:
    // at 0.01, 36 units become 0.36 world units.
    return place * Mat4::trs(Vec3::zero(), Quat::identity(), Vec3::one() * worldScale);
  }
  Vec3 p = t ? t->position() : Vec3::zero();
  Vec3 s = t ? t->lossyScale() : Vec3::one();
  // Screen labels take only x and y of the position and scale; depth and rotation are dropped.
  return Mat4::trs({p.x, p.y, 0}, Quat::identity(), {s.x, s.y, 1});
}

void TextLabel::draw(Renderer& renderer) {
  const TextLayout& l = layout();
  if (l.quads.empty() || !usedFont_) return;
  const QuadList* quads = &l.quads;
  bool badWidth = !std::isfinite(outlineWidth) || outlineWidth < 0;
  if (badWidth && !warnedOutline_) {
    log::warning("TextLabel '" + (gameObject() ? name() : std::string("?")) +
                 "': outlineWidth must be a number of label units, at least 0; drawn without an outline");
    warnedOutline_ = true;
  }
  if (!badWidth && outlineWidth > 0 && outlineColor.a > 0) {
    // The rim first: blended quads are drawn in order without writing depth, so the text lands on top.
    static constexpr float kDiagonal = 0.70710678f;
    // The diagonals have length 1 like the other directions, so all copies lie equally far out: a
    // width of 2 moves a diagonal copy by about 1.41 on each axis.
    static constexpr Vec2 kDirections[] = {{1, 0},
                                           {-1, 0},
                                           {0, 1},
                                           {0, -1},
                                           {kDiagonal, kDiagonal},
                                           {-kDiagonal, kDiagonal},
                                           {kDiagonal, -kDiagonal},
                                           {-kDiagonal, -kDiagonal}};
    drawn_.clear();
    // Eight shifted copies plus the text itself: 10 quads need room for 90.
    drawn_.reserve(l.quads.size() * 9);
    for (Vec2 d : kDirections)
      for (TexturedQuad q : l.quads) {
        Vec2 shift = d * outlineWidth;
        q.min = q.min + shift;
        q.max = q.max + shift;
        // The rim takes over the quad's own transparency, so it fades with the text: 0.5 for the
        // outline and 0.8 for the quad give 0.4.
        q.color = {outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * q.color.a};
        drawn_.push_back(q);
      }
    drawn_.insert(drawn_.end(), l.quads.begin(), l.quads.end());
    quads = &drawn_;
  }
  renderer.drawQuads(*quads, atlasTexture(usedFont_), sheetTexture(usedSheet_), modelMatrix(), worldSpace);
}

}  // namespace ax
